#include "pc98/dos_errors.h"

#include <cerrno>

namespace kazmap::pc98 {

std::string_view CauseName(DosCause cause) {
  switch (cause) {
    case DosCause::kNone:
      return "none";
    case DosCause::kBadName:
      return "bad name";
    case DosCause::kNoDrive:
      return "no drive";
    case DosCause::kPathNotFound:
      return "path not found";
    case DosCause::kAccessDenied:
      return "access denied";
    case DosCause::kReadOnly:
      return "read-only file";
    case DosCause::kSharing:
      return "sharing violation";
    case DosCause::kWriteProtected:
      return "write-protected";
    case DosCause::kNotReady:
      return "not ready";
    case DosCause::kWriteFault:
      return "write fault";
    case DosCause::kUnknownUnit:
      return "unknown unit";
    case DosCause::kUnknownMedia:
      return "unknown media";
    case DosCause::kCriticalOther:
      return "critical error";
    case DosCause::kDirectoryFull:
      return "directory full";
    case DosCause::kCreateRefused:
      return "create refused";
    case DosCause::kNoHandle:
      return "no handle";
    case DosCause::kNoMemory:
      return "no memory";
    case DosCause::kDiskFull:
      return "disk full";
    case DosCause::kWriteOther:
      return "write failed";
  }
  return "unknown";
}

// Host failures as the DOS file system would have answered them. Most
// errno values mean the same whatever the call; "no space" is a full
// folder when creating and a full disk when writing, and what is left
// over is "no handle" for an open or create and a plain write failure for
// a write.
DosCause CauseFromErrno(HostOp op, int err) {
  switch (err) {
    case 0:
      return DosCause::kNone;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return op == HostOp::kWrite ? DosCause::kWriteOther
                                  : DosCause::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return op == HostOp::kOpen     ? DosCause::kAccessDenied
             : op == HostOp::kCreate ? DosCause::kCreateRefused
                                     : DosCause::kWriteOther;
    case EROFS:
      return DosCause::kWriteProtected;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lock held by another program
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return DosCause::kSharing;
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:  // a network or FUSE mount that went away
      return DosCause::kNotReady;
    case ENXIO:
    case ENODEV:
      return DosCause::kUnknownUnit;
    case EMEDIUMTYPE:
      return DosCause::kUnknownMedia;
    case EIO:
      return DosCause::kWriteFault;
    case EUCLEAN:  // the file system needs repair
    case EREMOTEIO:
      return DosCause::kCriticalOther;
    case ENOMEM:
      return DosCause::kNoMemory;
    case EMFILE:
    case ENFILE:
      return DosCause::kNoHandle;
    case ENOSPC:
    case EDQUOT:
      return op == HostOp::kCreate  ? DosCause::kDirectoryFull
             : op == HostOp::kWrite ? DosCause::kDiskFull
                                    : DosCause::kNoHandle;
    case EMLINK:
      return op == HostOp::kCreate  ? DosCause::kDirectoryFull
             : op == HostOp::kWrite ? DosCause::kWriteOther
                                    : DosCause::kNoHandle;
    case EFBIG:  // past the process's file size limit
      return op == HostOp::kWrite ? DosCause::kDiskFull : DosCause::kNoHandle;
    default:
      return op == HostOp::kWrite ? DosCause::kWriteOther : DosCause::kNoHandle;
  }
}

}  // namespace kazmap::pc98
