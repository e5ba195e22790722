/*
 * Makes text fit to show on a terminal by writing control characters as \xNN. OneLine replaces
 * ASCII controls only and passes other bytes through, while Quoted and Escaped go through Escape,
 * which also replaces whatever is not valid UTF-8.
 */
#include "session/quoted_text.h"

namespace kazmap::host {

namespace {

void AppendHex(std::string* out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[b >> 4];
  *out += kHex[b & 15];
}

bool Continuation(std::string_view s, std::size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// The length of the UTF-8 character at s[i] that a terminal shows as a
// character (no control character, C1 included); 0 for anything else.
std::size_t ShownCharacter(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b < 0x80) return 1;
  // Zero stands for a missing byte; Continuation still rejects the character then.
  const auto second =
      i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
  if (b >= 0xC2 && b <= 0xDF) {
    // U+0080 to U+009F are controls.
    return Continuation(s, i + 1) && !(b == 0xC2 && second < 0xA0) ? 2 : 0;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    // After E0 a lower second byte would be an overlong form, and after ED a higher one a
    // surrogate.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F)) return 0;
    return Continuation(s, i + 1) && Continuation(s, i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // Likewise overlong forms after F0, and values past U+10FFFF after F4.
    if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) return 0;
    return Continuation(s, i + 1) && Continuation(s, i + 2) &&
                   Continuation(s, i + 3)
               ? 4
               : 0;
  }
  return 0;
}

}  // namespace

std::string OneLine(const std::string& message) {
  std::string out;
  for (char c : message) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      AppendHex(&out, b);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::string Escape(std::string_view input, std::size_t most) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < input.size(); ++characters) {
    // Tested only while input is left, so a text of exactly `most` characters gets no dots. An
    // escaped byte counts as one character.
    if (characters == most) {
      out += "...";
      break;
    }
    const std::size_t n = ShownCharacter(input, i);
    if (n == 0) {
      AppendHex(&out, static_cast<unsigned char>(input[i]));
      // Skips one byte only, so a valid character right after a broken one is still shown.
      ++i;
    } else if (input.substr(i, n) == kByteOrderMark) {
      out += "<byte-order mark>";
      i += n;
    } else {
      out.append(input.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string Quoted(std::string_view input) {
  return Escape(input, kQuotedCharacters);
}

std::string Escaped(std::string_view input) {
  // The count cannot reach npos, so nothing is cut.
  return Escape(input, std::string_view::npos);
}

}  // namespace kazmap::host
