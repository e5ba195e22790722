cmake_minimum_required(VERSION 3.22)
# Fails when the archive ARCHIVE calls a host file or process function, or
# the host's character converter: the emulated machine reaches the host
# only through the FileSystem it is given, and the file systems beneath it
# (drives/) do without the host. Run by the build after the machine's
# library and theirs are made.
execute_process(COMMAND ${NM} -u --format=just-symbols ${ARCHIVE}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols of ${ARCHIVE}")
endif()
set(forbidden
    open open64 openat openat64 creat fopen fopen64 freopen fdopen
    close read write pread pwrite lseek fsync fdatasync ftruncate truncate
    stat stat64 lstat lstat64 fstat fstat64 fstatat fstatat64 statx
    __xstat __lxstat __fxstat __fxstatat
    opendir fdopendir readdir readdir64 closedir scandir
    access faccessat mkdir mkdirat rmdir unlink unlinkat rename renameat
    renameat2 link linkat symlink readlink readlinkat realpath chmod fchmod
    chown fchown getcwd chdir dup dup2 mkstemp mkdtemp tmpfile
    getpid getppid getuid geteuid getgid getegid fork execve system popen
    syscall
    # The host's character converters: the machine converts with its own
    # tables.
    iconv_open iconv iconv_close)
string(REPLACE "\n" ";" symbols "${undefined}")
set(found)
foreach(symbol ${symbols})
  string(REGEX REPLACE "@.*$" "" symbol "${symbol}")
  if(symbol IN_LIST forbidden)
    list(APPEND found ${symbol})
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${ARCHIVE} calls host functions itself: ${found}")
endif()
