// DOS file services over the host's folders. Each drive letter stands for
// a host folder; names are built and checked as DOS builds them
// (pc98/dos_names.h) before any folder is touched, then matched against the
// host folders' names without regard to case, each folder found beneath
// the drive's own so that no name leads out of it. Files are written
// safely, by the file system's save (pc98/dos_file.h). Every host call
// goes through the FileSystem the machine was given.
#ifndef KAZMAP_PC98_DOS_FILES_H_
#define KAZMAP_PC98_DOS_FILES_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drives/file_system.h"
#include "pc98/dos_errors.h"
#include "pc98/dos_file.h"
#include "pc98/dos_names.h"

namespace kazmap::pc98 {

// The drives, the current drive and each drive's current directory, and the
// file operations on names.
class DosFiles {
 public:
  // The host calls go through fs, which must outlive this object and every
  // file it opens.
  explicit DosFiles(FileSystem& fs) : fs_(&fs) {}
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Makes the drive A..Z (either case) the host folder; an empty folder
  // removes the drive. Its current directory becomes its root.
  void SetDrive(char letter, std::string host_folder);
  bool HasDrive(char letter) const;
  // The current drive, and a drive's current directory without the drive
  // ("\" or e.g. "\MAPS").
  char current_drive() const { return current_drive_; }
  std::string CurrentDirectory(char letter) const;
  // Makes the drive current; kNoDrive when it does not exist.
  DosCause SetCurrentDrive(char letter);
  // Makes sjis_dir ("\MAPS", or a path relative to the drive's current
  // directory) the drive's current directory. The folder must exist:
  // kNoDrive, kBadName, kPathNotFound or a host cause otherwise.
  DosCause SetCurrentDirectory(char letter, std::string_view sjis_dir);

  // Builds the full path of a Shift-JIS name, making every check on the
  // name; touches no host file. kBadName or kNoDrive when refused.
  DosCause BuildFullPath(std::string_view sjis_name, DosPath* path) const;

  // Whether OpenForWriting would accept the name, by the same checks and
  // the same host answers, without creating or changing anything: the
  // drive and folders exist, and an existing file is writable and not
  // read-only, or the folder accepts a new file. It asks no more than the
  // save needs: an existing file that cannot be replaced is written in
  // place (drives/file_save.h).
  DosCause CheckWritable(std::string_view sjis_name) const;

  // Reads the existing file of that name, found as OpenForWriting finds it
  // (links followed within the drive), at most `limit` bytes of it: *found
  // is false when there is no such file (the name itself passing its
  // checks). A folder or another entry that is no regular file is
  // kAccessDenied.
  DosCause ReadFile(std::string_view sjis_name, std::size_t limit, bool* found,
                    std::string* bytes) const;

  // Opens the file for writing from empty: an existing file is replaced
  // (or rewritten in place) at Commit, a missing one created. On success
  // *file holds the open file.
  DosCause OpenForWriting(std::string_view sjis_name,
                          std::unique_ptr<DosFile>* file);

 private:
  // Where a built path lands on the host: the folder that holds (or will
  // hold) the file, the file's host name in it and what is there, whether
  // the folder may take a new entry (found by Admit); and the folder's
  // own entry.
  struct Target {
    SaveTarget file;
    EntryInfo folder_info;
  };
  DriveContext Context() const;
  DosCause OpenDrive(char drive, HandleGuard* root) const;
  DosCause FindFolder(const DosPath& path, std::size_t count,
                      const HandleGuard& root, HandleGuard* folder,
                      std::string* host_path) const;
  DosCause Locate(std::string_view sjis_name, Target* target) const;
  DosCause Admit(Target* target) const;
  DosCause FindEntry(FsHandle folder, const std::string& component,
                     std::string* host_name, bool* found) const;

  FileSystem* fs_;
  std::array<std::string, 26> folders_;
  std::array<std::vector<std::string>, 26> current_dirs_;
  char current_drive_ = 'A';
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_FILES_H_
