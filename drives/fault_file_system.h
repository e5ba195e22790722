// A file system that makes one call fail on purpose, over any other: the
// way tests and the fuzz targets force each host failure through the DOS
// file layer and everything above it. It is the forwarding wrapper with
// its one hook (drives/file_system_wrapper.h) answering from a plan.
#ifndef KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_
#define KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_

#include <cstddef>

#include "drives/file_system_wrapper.h"

namespace kazmap::pc98 {

class FaultFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  // The nth call (from 1) of that kind from now on fails with err (the
  // counts start again); every later one works again. A failed call is
  // not made (drives/file_system_wrapper.h); a close made to fail still
  // gives the handle back.
  void FailAt(Call call, int err, int nth = 1);
  // Every call of that kind from the nth on fails with err.
  void FailFrom(Call call, int err, int nth = 1);
  // How many calls of that kind were made since the last FailAt.
  int count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  // Whether the planned failure has happened.
  bool failed() const { return failed_; }

 protected:
  // Counts the call; the error it must fail with, or 0.
  int Intercept(Call call) override;

 private:
  Call call_ = Call::kNone;
  int err_ = 0;
  int nth_ = 1;
  bool from_on_ = false;
  bool failed_ = false;
  int counts_[static_cast<std::size_t>(Call::kCount)] = {};
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_
