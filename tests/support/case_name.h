// Names for the cases of parameterised tests, so that each case reads as
// what it holds ("Words/UsageTest.Status/2_check_needs_a_FILE") in the test
// list rather than as a number or the bytes of its value.
#ifndef KAZMAP_TESTS_SUPPORT_CASE_NAME_H_
#define KAZMAP_TESTS_SUPPORT_CASE_NAME_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kazmap::testing {

// The letters and digits of text, every run of other bytes one '_', cut
// after 48 characters; empty when text has none.
inline std::string NameWords(std::string_view text) {
  constexpr std::size_t kMost = 48;
  std::string name;
  bool gap = false;
  for (char c : text) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9');
    if (!word) {
      gap = !name.empty();
      continue;
    }
    if (name.size() + (gap ? 1 : 0) >= kMost) break;
    if (gap) name += '_';
    name += c;
    gap = false;
  }
  return name;
}

// The name generator that names each case by its index and its printed
// value (its PrintTo): INSTANTIATE_TEST_SUITE_P(..., NamedAfterValue())
// gives "3_KAZMAP_LINES_25"; the index keeps apart values that differ
// only in what a name cannot hold (blanks, punctuation, a cut tail).
struct NamedAfterValue {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    const std::string words = NameWords(::testing::PrintToString(info.param));
    const std::string index = std::to_string(info.index);
    return words.empty() ? index : index + "_" + words;
  }
};

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_CASE_NAME_H_
