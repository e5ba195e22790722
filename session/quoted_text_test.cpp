#include "session/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kazmap::host {
namespace {

// A refused value is quoted short: at most 80 characters of it, control
// characters and bytes that are no UTF-8 escaped, characters kept whole.
TEST(QuotedTest, ShortAndEscaped) {
  struct Case {
    std::string input;
    std::string shown;
  } cases[] = {
      {"plain", "plain"},
      {"a\nb\x1b[2J", "a\\x0Ab\\x1B[2J"},
      {"\x7f", "\\x7F"},
      {std::string(80, 'x'), std::string(80, 'x')},
      {std::string(81, 'x'), std::string(80, 'x') + "..."},
      // 地 is one character of three bytes.
      {std::string(79, 'x') + "\xE5\x9C\xB0\xE5\x9C\xB0",
       std::string(79, 'x') + "\xE5\x9C\xB0..."},
      // A C1 control, a lone continuation byte, a cut sequence, an
      // overlong form.
      {"\xC2\x9B", "\\xC2\\x9B"},
      {"\x80z", "\\x80z"},
      {"\xE5\x9C", "\\xE5\\x9C"},
      {"\xE0\x81\x81", "\\xE0\\x81\\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.input), c.shown);
  }
}

}  // namespace
}  // namespace kazmap::host
