// The run-time error numbers and the message table: one text per number
// the table holds, each ending in "(ERR=n)", and one text for every number
// it does not hold.
#ifndef KAZMAP_PLATFORM_ERRORS_H_
#define KAZMAP_PLATFORM_ERRORS_H_

#include <string>

namespace kazmap::platform {

// The numbers the program and the run-time services raise (every number of the
// table has a text; these are the ones raised by name).
enum class ErrorNumber : int {
  kArgumentOutOfRange = 5,  // a cursor place off the screen; a bad number
  kOverflow = 6,            // a counter that fits no 16-bit index
  kOutOfMemory = 7,         // no memory for a file's buffer
  kIndexOutOfRange = 9,     // a point-list index outside 0..500
  kDeviceTimeout = 24,      // the printer does not answer
  kDeviceFault = 25,        // a write fault of a drive or the printer
  kOutOfPaper = 27,         // the printer has no paper
  kBadFileNumber = 52,      // printing to a file that is not open
  kBadFileMode = 54,        // printing to a file opened for input
  kFileAlreadyOpen = 55,    // opening a channel already open
  kDeviceIoError = 57,      // any other critical device error
  kDiskFull = 61,           // a write stored fewer bytes than asked
  kBadFileName = 64,        // a name the file system refuses
  kTooManyFiles = 67,       // no directory entry or no file handle
  kDeviceUnavailable = 68,  // no mouse driver; no such drive or unit
  kWriteProtected = 70,     // a write-protected disk, a sharing violation
  kDiskNotReady = 71,       // the drive is not ready
  kDiskMediaError = 72,     // a disk of an unknown media type
  kPathAccessError = 75,    // the file cannot be opened or written
  kPathNotFound = 76,       // a folder of the path does not exist
};

constexpr int Number(ErrorNumber n) { return static_cast<int>(n); }

// The message-table text of n in Shift-JIS, or the text for a number that
// the table does not hold.
std::string MessageText(int n);

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_ERRORS_H_
