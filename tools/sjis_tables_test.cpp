// The machine's table conversions against the converter the tables were
// taken from: the same bytes for every code both ways, for runs of codes,
// and for broken input of every kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc98/sjis.h"
#include "pc98/utf8.h"
#include "tools/iconv_sjis.h"

namespace kazmap::tools {
namespace {

// The bytes in hexadecimal; past 48 bytes only the first 48 and the
// length.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  constexpr std::size_t kShown = 48;
  std::string s;
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!s.empty()) s += ' ';
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  if (bytes.size() > kShown) {
    s += " ... (" + std::to_string(bytes.size()) + " bytes)";
  }
  return s;
}

std::string Utf8(char32_t u) {
  std::string s;
  pc98::AppendUtf8(s, u);
  return s;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

enum class Direction { kToSjis, kToUtf8 };

std::string ByHost(Direction d, const std::string& in) {
  return d == Direction::kToSjis ? IconvUtf8ToSjis(in) : IconvSjisToUtf8(in);
}

std::string ByTable(Direction d, const std::string& in) {
  return d == Direction::kToSjis ? pc98::Utf8ToSjis(in) : pc98::SjisToUtf8(in);
}

// Compares the two conversions of every input. Inputs are converted in
// batches, joined by `glue` (one call each way); a batch whose results
// differ is compared input by input to name the first input that differs,
// or the batch itself when only the joined text does. A batch size of 0
// converts every input on its own.
void ExpectSame(Direction d, const std::vector<std::string>& inputs,
                const std::string& glue, std::size_t batch) {
  int reported = 0;
  const std::size_t step = batch == 0 ? 1 : batch;
  for (std::size_t first = 0; first < inputs.size() && reported < 5;
       first += step) {
    const std::size_t last = std::min(inputs.size(), first + step);
    std::string joined;
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) joined += glue;
      joined += inputs[i];
    }
    if (ByHost(d, joined) == ByTable(d, joined)) continue;
    ++reported;
    bool named = false;
    for (std::size_t i = first; i < last && !named; ++i) {
      const std::string host = ByHost(d, inputs[i]);
      const std::string table = ByTable(d, inputs[i]);
      if (host != table) {
        ADD_FAILURE() << "input " << Hex(inputs[i]) << ": host converter "
                      << Hex(host) << ", table " << Hex(table);
        named = true;
      }
    }
    if (!named) {
      ADD_FAILURE() << "inputs " << first << ".." << last - 1
                    << " agree one by one but not joined, from "
                    << Hex(inputs[first]);
    }
  }
}

TEST(SjisTablesTest, DecodesEveryByteAndEveryTwoBytesAsTheHostConverter) {
  // Every single byte and every two bytes: all pairs 0x8140..0xFCFC, a lead
  // byte before any byte, a lead byte at the end, bytes without a
  // character before others.
  std::vector<std::string> inputs;
  for (int b = 0; b < 256; ++b) inputs.push_back(Bytes({b}));
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) inputs.push_back(Bytes({a, b}));
  }
  ExpectSame(Direction::kToUtf8, inputs, "", 0);
}

TEST(SjisTablesTest, DecodesRunsOfBytesAsTheHostConverter) {
  // Every lead byte with every second byte back to back, then the same run
  // one byte out of step; and random bytes in runs of 1 to 64.
  std::string pairs;
  for (int a = 0x81; a <= 0xFC; ++a) {
    for (int b = 0; b < 256; ++b) pairs += Bytes({a, b});
  }
  std::vector<std::string> inputs = {pairs, "A" + pairs, pairs + "\x81"};
  std::mt19937 random(932);
  for (int n = 0; n < 20000; ++n) {
    std::string run(1 + random() % 64, '\0');
    for (char& c : run) c = static_cast<char>(random() & 0xFF);
    inputs.push_back(run);
  }
  ExpectSame(Direction::kToUtf8, inputs, "", 64);
}

TEST(SjisTablesTest, EncodesEveryCharacterAsTheHostConverter) {
  // Each character of the first plane on its own; the other planes, where
  // no character has a Shift-JIS form, in batches.
  std::vector<std::string> bmp, others;
  for (char32_t u = 0; u <= 0x10FFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    (u <= 0xFFFF ? bmp : others).push_back(Utf8(u));
  }
  ExpectSame(Direction::kToSjis, bmp, "", 0);
  ExpectSame(Direction::kToSjis, others, "", 16);
}

TEST(SjisTablesTest, EncodesBrokenUtf8AsTheHostConverter) {
  // Every two bytes on their own: stray continuation bytes, overlong and
  // cut-short forms, bytes that never begin a character.
  std::vector<std::string> two;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) two.push_back(Bytes({a, b}));
  }
  ExpectSame(Direction::kToSjis, two, "", 0);
  // Three-byte leads with a continuation byte and any third byte, and
  // four-byte (and longer) leads with two continuation bytes of the edges
  // and any fourth byte: overlong forms, surrogates, values past U+10FFFF,
  // forms cut short. "A" between them always begins a character.
  std::vector<std::string> longer;
  for (int a = 0xE0; a <= 0xEF; ++a) {
    for (int b = 0x80; b <= 0xBF; ++b) {
      for (int c = 0; c < 256; ++c) longer.push_back(Bytes({a, b, c}));
    }
  }
  for (int a = 0xF0; a <= 0xFF; ++a) {
    for (int b = 0x80; b <= 0xBF; ++b) {
      for (int c : {0x80, 0xBF}) {
        for (int d = 0; d < 256; ++d) longer.push_back(Bytes({a, b, c, d}));
      }
    }
  }
  ExpectSame(Direction::kToSjis, longer, "A", 1024);
  // Random bytes, and random characters mixed with broken bytes.
  std::mt19937 random(65001);
  std::vector<std::string> runs;
  for (int n = 0; n < 20000; ++n) {
    std::string run;
    const int length = 1 + static_cast<int>(random() % 16);
    for (int i = 0; i < length; ++i) {
      if (random() % 2 == 0) {
        run += static_cast<char>(random() & 0xFF);
      } else {
        char32_t u = static_cast<char32_t>(random() % 0x110000);
        if (u >= 0xD800 && u <= 0xDFFF) u -= 0x800;
        run += Utf8(random() % 4 == 0 ? u : u % 0x10000);
      }
    }
    runs.push_back(run);
  }
  ExpectSame(Direction::kToSjis, runs, "", 32);
}

// What the host's converter does with the cases that a simpler table would
// get wrong; both conversions must give it.
TEST(SjisTablesTest, KeepsTheHostConvertersNotableForms) {
  struct Case {
    const char* what;
    Direction direction;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"backslash stays a backslash", Direction::kToUtf8, "\x5C", "\x5C"},
      {"yen sign becomes the backslash byte", Direction::kToSjis, "\xC2\xA5",
       "\x5C"},
      {"wave dash 0x8160 is the fullwidth tilde", Direction::kToUtf8,
       "\x81\x60", "\xEF\xBD\x9E"},
      {"wave dash U+301C still encodes", Direction::kToSjis, "\xE3\x80\x9C",
       "\x81\x60"},
      {"circled one of the NEC row 13", Direction::kToUtf8, "\x87\x40",
       "\xE2\x91\xA0"},
      {"user-defined area is private use", Direction::kToUtf8, "\xF0\x40",
       "\xEE\x80\x80"},
      {"a bad pair swallows its second byte", Direction::kToUtf8, "\x81\x20",
       "\xEF\xBF\xBD"},
      {"a lead byte at the end", Direction::kToUtf8, "A\x81", "A\xEF\xBF\xBD"},
      {"0xA0 has no character", Direction::kToUtf8,
       "\xA0"
       "A",
       "\xEF\xBF\xBD"
       "A"},
      {"overlong slash is one replacement", Direction::kToSjis, "\xC0\xAF/",
       "?/"},
      {"a cut-short form stops at the next character", Direction::kToSjis,
       "\xE3\x81"
       "A",
       "?A"},
      {"a surrogate is one replacement", Direction::kToSjis, "\xED\xA0\x80",
       "?"},
      {"language tags vanish", Direction::kToSjis,
       "a\xF3\xA0\x80\x81"
       "b",
       "ab"},
      {"a character beyond the first plane", Direction::kToSjis,
       "\xF0\x9F\x98\x80", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(ByHost(c.direction, c.in)), Hex(c.out)) << c.what;
    EXPECT_EQ(Hex(ByTable(c.direction, c.in)), Hex(c.out)) << c.what;
  }
}

}  // namespace
}  // namespace kazmap::tools
