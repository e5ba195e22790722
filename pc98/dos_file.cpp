/*
 * Wraps a successfully opened FileSave in a DosFile, or translates its error to a DOS cause.
 */
#include "pc98/dos_file.h"

#include <utility>

namespace kazmap::pc98 {

DosCause DosFile::Open(FileSystem& fs, SaveTarget target,
                       std::unique_ptr<DosFile>* file) {
  std::unique_ptr<FileSave> save;
  const SaveError error = FileSave::Open(fs, std::move(target), &save);
  if (error.err != 0) return CauseOf(error);
  // A refusal leaves *file untouched; make_unique could not reach the private constructor.
  file->reset(new DosFile(std::move(save)));
  return DosCause::kNone;
}

}  // namespace kazmap::pc98
