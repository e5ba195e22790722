// Why a DOS file operation failed, and the one translation of host errors
// (errno values, as the file system reports them) into those causes.
#ifndef KAZMAP_PC98_DOS_ERRORS_H_
#define KAZMAP_PC98_DOS_ERRORS_H_

#include <cstdint>
#include <string_view>

#include "drives/file_system.h"

namespace kazmap::pc98 {

// Why a file operation failed, in the terms of the DOS file system.
enum class DosCause : std::uint8_t {
  kNone,            // it worked
  kBadName,         // a check of the name failed
  kNoDrive,         // the current directory of the name's drive cannot be
                    // read: no such drive
  kPathNotFound,    // a folder of the path does not exist
  kAccessDenied,    // the existing file cannot be opened for writing
  kReadOnly,        // the existing file is marked read-only
  kSharing,         // another program holds the file
  kWriteProtected,  // the disk is write-protected
  kNotReady,        // the drive is not ready
  kWriteFault,      // the drive reports a write fault
  kUnknownUnit,     // the drive reports an unknown unit
  kUnknownMedia,    // the disk's media type is unknown
  kCriticalOther,   // any other critical disk error
  kDirectoryFull,   // the folder has no room for a new entry
  kCreateRefused,   // creating the file is refused
  kNoHandle,        // no file handle is free, or another open failure
  kNoMemory,        // no memory for the file
  kDiskFull,        // a write stored fewer bytes than asked
  kWriteOther,      // any other failure of a write
};

// A short English name of the cause, for messages and test output.
std::string_view CauseName(DosCause cause);

// The one translation of host errors: the errno value of a failed host call
// of that kind (drives/file_system.h) to its DOS cause.
DosCause CauseFromErrno(HostOp op, int err);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_ERRORS_H_
