/*
 * Counts calls by kind and answers the planned kind's error by that count.
 */
#include "drives/fault_file_system.h"

namespace kazmap::pc98 {

void FaultFileSystem::FailAt(Call call, int err, int nth) {
  call_ = call;
  err_ = err;
  nth_ = nth;
  from_on_ = false;
  failed_ = false;
  for (int& n : counts_) n = 0;
}

void FaultFileSystem::FailFrom(Call call, int err, int nth) {
  // Must come first, since it clears from_on_.
  FailAt(call, err, nth);
  from_on_ = true;
}

int FaultFileSystem::Intercept(Call call) {
  const int n = ++counts_[static_cast<std::size_t>(call)];
  if (call != call_ || call_ == Call::kNone) return 0;
  // With nth_ 2, call 3 passes unless from_on_ is set.
  if (n == nth_ || (from_on_ && n > nth_)) {
    failed_ = true;
    return err_;
  }
  return 0;
}

}  // namespace kazmap::pc98
