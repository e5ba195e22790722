// Build-time tool: writes a C++ source with the Shift-JIS (code page 932)
// conversion tables that the machine converts with (pc98/sjis.cpp), taken
// from the build machine's iconv (tools/iconv_sjis.h), so that every build
// converts exactly as that converter does, also one whose C library has no
// such converter (the web page's).
//
// Each table entry is what that converter gives for one unit on its own:
//   - a single byte that is no lead byte: its character, or U+FFFD;
//   - a lead byte (0x81..0x9F, 0xE0..0xFC) with any second byte: the pair's
//     character, or U+FFFD (the converter skips both bytes); a lead byte at
//     the end of the text: U+FFFD;
//   - a Unicode character: its one or two Shift-JIS bytes; characters
//     without a form ("?") are left out; characters that the converter
//     drops without a trace (the language tags U+E0000..U+E007F) are kept
//     as ranges.
// The tool fails when the converter gives anything the tables cannot hold
// (more than one character for a unit, a character beyond U+FFFF, more than
// two bytes for a character), so that a host whose converter behaves
// otherwise is noticed at build time.
//
// Usage: sjisgen OUTPUT.cpp
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "pc98/sjis_data.h"
#include "pc98/utf8.h"
#include "tools/iconv_sjis.h"

namespace {

bool IsLead(int b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::string Utf8(char32_t u) {
  std::string s;
  kazmap::pc98::AppendUtf8(s, u);
  return s;
}

// The one character below U+10000 that the UTF-8 text holds, or -1.
long SingleBmpCharacter(const std::string& utf8) {
  if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) {
    return static_cast<unsigned char>(utf8[0]);
  }
  if (utf8.size() == 2) {
    const auto a = static_cast<unsigned char>(utf8[0]);
    const auto b = static_cast<unsigned char>(utf8[1]);
    if ((a & 0xE0) == 0xC0 && (b & 0xC0) == 0x80) {
      return ((a & 0x1F) << 6) | (b & 0x3F);
    }
  }
  if (utf8.size() == 3) {
    const auto a = static_cast<unsigned char>(utf8[0]);
    const auto b = static_cast<unsigned char>(utf8[1]);
    const auto c = static_cast<unsigned char>(utf8[2]);
    if ((a & 0xF0) == 0xE0 && (b & 0xC0) == 0x80 && (c & 0xC0) == 0x80) {
      return ((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (c & 0x3F);
    }
  }
  return -1;
}

// v in hexadecimal, at least `digits` digits, without a prefix.
std::string Hex(unsigned long v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  while (v != 0 || digits > 0) {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
    --digits;
  }
  return s;
}

std::string Hex4(unsigned v) {
  std::string s = "0x";
  s += Hex(v, 4);
  return s;
}

void WriteArray(std::ostream& out, const char* declaration,
                const std::vector<std::uint16_t>& values) {
  out << declaration << " = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % 10 == 0 ? "\n    " : " ") << Hex4(values[i]) << ",";
  }
  out << "\n};\n";
}

bool Fail(const std::string& what) {
  std::cerr << "sjisgen: " << what << "\n";
  return false;
}

bool Decode(const std::string& sjis, std::uint16_t* out) {
  const long c = SingleBmpCharacter(kazmap::tools::IconvSjisToUtf8(sjis));
  if (c < 0) {
    std::string hex;
    for (char b : sjis) {
      hex += ' ';
      hex += Hex(static_cast<unsigned char>(b), 2);
    }
    return Fail(
        "the converter gives more or other than one character below "
        "U+10000 for" +
        hex);
  }
  *out = static_cast<std::uint16_t>(c);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sjisgen OUTPUT.cpp\n";
    return 2;
  }
  std::vector<std::uint16_t> single(256);
  std::vector<std::uint16_t> pairs;
  pairs.reserve(60 * 256);
  for (int b = 0; b < 256; ++b) {
    if (!Decode(std::string(1, static_cast<char>(b)), &single[b])) return 1;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (int trail = 0; trail < 256; ++trail) {
      std::string s;
      s += static_cast<char>(lead);
      s += static_cast<char>(trail);
      pairs.push_back(0);
      if (!Decode(s, &pairs.back())) return 1;
    }
  }
  // Each character's form, by the character (kNoForm: none).
  std::vector<std::uint16_t> forms(0x10000, kazmap::pc98::sjis_data::kNoForm);
  std::vector<std::pair<char32_t, char32_t>> dropped;
  for (char32_t u = 0; u <= 0x10FFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::string sjis = kazmap::tools::IconvUtf8ToSjis(Utf8(u));
    if (sjis == "?") continue;
    if (sjis.empty()) {
      if (!dropped.empty() && dropped.back().second + 1 == u) {
        dropped.back().second = u;
      } else {
        dropped.emplace_back(u, u);
      }
      continue;
    }
    const auto a = static_cast<unsigned char>(sjis[0]);
    const bool one = sjis.size() == 1 && !IsLead(a);
    const bool two = sjis.size() == 2 && IsLead(a);
    if (u > 0xFFFF || (!one && !two)) {
      return Fail("the converter gives an unexpected form for U+" + Hex(u, 4));
    }
    forms[u] = static_cast<std::uint16_t>(
        one ? a : (a << 8) | static_cast<unsigned char>(sjis[1]));
  }
  // The blocks of 256 characters that hold a form, each once.
  std::vector<std::uint16_t> page_of(256, kazmap::pc98::sjis_data::kNoPage);
  std::vector<std::uint16_t> pages;
  for (int block = 0; block < 256; ++block) {
    const auto first = forms.begin() + block * 256;
    if (std::all_of(first, first + 256, [](std::uint16_t f) {
          return f == kazmap::pc98::sjis_data::kNoForm;
        })) {
      continue;
    }
    page_of[block] = static_cast<std::uint16_t>(pages.size() / 256);
    pages.insert(pages.end(), first, first + 256);
  }
  if (pages.size() / 256 >= kazmap::pc98::sjis_data::kNoPage) {
    return Fail("the converter's forms fill too many blocks of characters");
  }

  std::ofstream out(argv[1]);
  out << "// Generated by sjisgen from the build machine's code page 932 "
         "converter; "
         "do not edit.\n"
         "#include \"pc98/sjis_data.h\"\n\n"
         "namespace kazmap::pc98::sjis_data {\n\n";
  WriteArray(out, "const std::uint16_t kSingle[256]", single);
  WriteArray(out, "const std::uint16_t kPairs[kLeadCount * 256]", pairs);
  WriteArray(out, "const std::uint16_t kEncodePage[256]", page_of);
  WriteArray(out, "const std::uint16_t kEncodeForms[]", pages);
  out << "const int kDroppedCount = " << dropped.size() << ";\n"
      << "const DroppedRange kDropped[] = {\n";
  for (const auto& [first, last] : dropped) {
    out << "    {0x" << Hex(first, 4) << ", 0x" << Hex(last, 4) << "},\n";
  }
  if (dropped.empty()) out << "    {1, 0},  // none\n";
  out << "};\n";
  out << "\n}  // namespace kazmap::pc98::sjis_data\n";
  out.close();
  if (!out) {
    std::cerr << "sjisgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
