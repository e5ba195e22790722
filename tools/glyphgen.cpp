// Build-time tool: reads a unifont .hex file and writes a C++ source with
// the glyphs of the Shift-JIS repertoire, so that kazmap needs no font file
// at run time. Half-width glyphs are 8 x 16 (one byte a row), full-width
// glyphs 16 x 16 (two bytes a row, left byte first).
//
// Usage: glyphgen UNIFONT.hex OUTPUT.cpp
//        glyphgen --web UNIFONT.hex OUTPUT.cpp GLYPHS.bin [TEXT...]
// With --web it writes the web page's form instead: the full-width
// bitmaps go to GLYPHS.bin (32 bytes each, in the order of their codes),
// which the page fetches once it runs, and OUTPUT.cpp holds the
// half-width glyphs, the codes that have a full-width glyph as runs, the
// file's size and checksum, and the few full-width glyphs the page needs
// before the file arrives: the symbols and kana (lead bytes 0x81 to 0x84)
// and every character of the TEXT files (UTF-8 sources of the program's
// own texts), so that the program's own screens never wait for the file.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc98/sjis_bytes.h"

namespace {

struct HexGlyph {
  int width = 0;                   // 8 or 16
  std::vector<std::uint8_t> rows;  // 16 rows of width/8 bytes
};

// The code point of a Shift-JIS character (one or two bytes), or -1; a
// longer sequence is no character. iconv wants writable input, hence the copy.
long CodePoint(iconv_t cd, const std::string& sjis) {
  char in[2];
  if (sjis.empty() || sjis.size() > sizeof in) return -1;
  std::copy(sjis.begin(), sjis.end(), in);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[8];
  char* src = in;
  std::size_t left = sjis.size();
  char* dst = out;
  std::size_t room = sizeof out;
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) ||
      left != 0 || dst - out != 4) {
    return -1;
  }
  const auto* u = reinterpret_cast<const unsigned char*>(out);
  return (long(u[0]) << 24) | (long(u[1]) << 16) | (long(u[2]) << 8) | u[3];
}

// The Shift-JIS double-byte codes of the characters of a UTF-8 text.
bool AddTextCodes(const char* path, std::set<int>& codes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    if (length > 1 && i + length <= text.size()) {
      char in_bytes[4];
      std::copy(text.begin() + static_cast<long>(i),
                text.begin() + static_cast<long>(i + length), in_bytes);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char out[4];
      char* src = in_bytes;
      std::size_t left = length;
      char* dst = out;
      std::size_t room = sizeof out;
      if (iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1) &&
          dst - out == 2) {
        codes.insert(static_cast<unsigned char>(out[0]) << 8 |
                     static_cast<unsigned char>(out[1]));
      }
    }
    i += length;
  }
  iconv_close(cd);
  return true;
}

// FNV-1a, 32 bits: the page checks the glyph file it fetched against it.
std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t h = 2166136261u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const bool web = argc >= 2 && std::string(argv[1]) == "--web";
  if (web ? argc < 5 : argc != 3) {
    std::cerr << "usage: glyphgen UNIFONT.hex OUTPUT.cpp\n"
                 "       glyphgen --web UNIFONT.hex OUTPUT.cpp GLYPHS.bin "
                 "[TEXT...]\n";
    return 2;
  }
  if (web) {
    ++argv;
    --argc;
  }
  std::ifstream hex(argv[1]);
  if (!hex) {
    std::cerr << "glyphgen: cannot read " << argv[1]
              << " (install Debian's unifont package)\n";
    return 1;
  }
  std::unordered_map<long, HexGlyph> font;
  std::string line;
  while (std::getline(hex, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const long cp = std::stol(line.substr(0, colon), nullptr, 16);
    const std::string bits = line.substr(colon + 1);
    HexGlyph g;
    if (bits.size() == 32) {
      g.width = 8;
    } else if (bits.size() == 64) {
      g.width = 16;
    } else {
      continue;
    }
    for (std::size_t i = 0; i + 1 < bits.size(); i += 2) {
      g.rows.push_back(
          static_cast<std::uint8_t>(std::stoi(bits.substr(i, 2), nullptr, 16)));
    }
    font[cp] = std::move(g);
  }

  iconv_t cd = iconv_open("UTF-32BE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::cerr << "glyphgen: iconv has no CP932\n";
    return 1;
  }

  // Half-width: every single byte. The PC-98 shows 0x5C as the yen sign.
  std::array<std::array<std::uint8_t, 16>, 256> half{};
  std::array<bool, 256> half_present{};
  for (int b = 0x20; b <= 0xDF; ++b) {
    if (b > 0x7E && b < 0xA1) continue;
    long cp = b == 0x5C ? 0xA5 : CodePoint(cd, std::string(1, char(b)));
    auto it = font.find(cp);
    if (it == font.end() || it->second.width != 8) continue;
    for (int r = 0; r < 16; ++r) half[b][r] = it->second.rows[r];
    half_present[b] = true;
  }

  // Full-width: lead bytes 0x81..0x9F, 0xE0..0xFC; second bytes 0x40..0xFC.
  std::ostringstream full;
  std::ostringstream index;
  std::vector<int> codes;
  std::vector<std::uint8_t> bitmaps;
  int count = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!kazmap::pc98::IsLeadByte(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const long cp = CodePoint(cd, std::string{char(lead), char(trail)});
      if (cp < 0) continue;
      auto it = font.find(cp);
      if (it == font.end()) continue;
      std::array<std::uint8_t, 32> rows{};
      for (int r = 0; r < 16; ++r) {
        if (it->second.width == 16) {
          rows[2 * r] = it->second.rows[2 * r];
          rows[2 * r + 1] = it->second.rows[2 * r + 1];
        } else {
          // A narrow glyph stands centred in the wide cell.
          const unsigned v = unsigned(it->second.rows[r]) << 4;
          rows[2 * r] = static_cast<std::uint8_t>(v >> 8);
          rows[2 * r + 1] = static_cast<std::uint8_t>(v & 0xFF);
        }
      }
      codes.push_back(lead << 8 | trail);
      bitmaps.insert(bitmaps.end(), rows.begin(), rows.end());
      index << "{0x" << std::hex << (lead << 8 | trail) << std::dec << ","
            << count << "},";
      if (count % 4 == 3) index << "\n";
      full << "{";
      for (auto v : rows) full << int(v) << ",";
      full << "},\n";
      ++count;
    }
  }
  iconv_close(cd);

  if (web) {
    std::set<int> core;
    for (int i = 4; i < argc; ++i) {
      if (!AddTextCodes(argv[i], core)) {
        std::cerr << "glyphgen: cannot read " << argv[i] << "\n";
        return 1;
      }
    }
    std::ofstream bin(argv[3], std::ios::binary);
    bin.write(reinterpret_cast<const char*>(bitmaps.data()),
              static_cast<std::streamsize>(bitmaps.size()));
    std::ofstream out(argv[2]);
    out << "// Generated by glyphgen --web from unifont; do not edit.\n"
           "#include \"web/glyph_table_data.h\"\n"
           "namespace kazmap::web::glyph_data {\n";
    out << "const std::uint8_t kHalf[256][16] = {\n";
    for (int b = 0; b < 256; ++b) {
      out << "{";
      for (int r = 0; r < 16; ++r) out << int(half[b][r]) << ",";
      out << "},\n";
    }
    out << "};\nconst bool kHalfPresent[256] = {";
    for (int b = 0; b < 256; ++b) out << (half_present[b] ? "1," : "0,");
    out << "};\nconst FullRun kFullRuns[] = {\n";
    int runs = 0;
    for (std::size_t i = 0; i < codes.size(); ++runs) {
      std::size_t j = i + 1;
      while (j < codes.size() && codes[j] == codes[j - 1] + 1) ++j;
      out << "{0x" << std::hex << codes[i] << std::dec << "," << (j - i) << ","
          << i << "},\n";
      i = j;
    }
    out << "};\nconst int kFullRunCount = " << runs << ";\n";
    out << "const int kFullCount = " << count << ";\n";
    out << "const std::uint32_t kFileChecksum = " << Checksum(bitmaps)
        << "u;\n";
    out << "const CoreGlyph kCore[] = {\n";
    int cores = 0;
    for (int i = 0; i < count; ++i) {
      const int lead = codes[static_cast<std::size_t>(i)] >> 8;
      if (lead > 0x84 && core.count(codes[static_cast<std::size_t>(i)]) == 0) {
        continue;
      }
      out << "{" << i << ",{";
      for (int r = 0; r < 32; ++r) {
        out << int(bitmaps[static_cast<std::size_t>(i) * 32 +
                           static_cast<std::size_t>(r)])
            << ",";
      }
      out << "}},\n";
      ++cores;
    }
    out << "};\nconst int kCoreCount = " << cores << ";\n";
    out << "}  // namespace kazmap::web::glyph_data\n";
    if (!out || !bin) {
      std::cerr << "glyphgen: cannot write " << argv[2] << " or " << argv[3]
                << "\n";
      return 1;
    }
    std::cerr << "glyphgen: " << count << " full-width glyphs, " << cores
              << " of them in the page's module\n";
    return 0;
  }

  std::ofstream out(argv[2]);
  out << "// Generated by glyphgen from unifont; do not edit.\n"
         "#include \"pictures/glyph_data.h\"\n"
         "namespace kazmap::host::glyph_data {\n";
  out << "const std::uint8_t kHalf[256][16] = {\n";
  for (int b = 0; b < 256; ++b) {
    out << "{";
    for (int r = 0; r < 16; ++r) out << int(half[b][r]) << ",";
    out << "},\n";
  }
  out << "};\nconst bool kHalfPresent[256] = {";
  for (int b = 0; b < 256; ++b) out << (half_present[b] ? "true," : "false,");
  out << "};\nconst FullIndex kFullIndex[] = {\n" << index.str() << "};\n";
  out << "const int kFullCount = " << count << ";\n";
  out << "const std::uint8_t kFull[][32] = {\n" << full.str() << "};\n";
  out << "}  // namespace kazmap::host::glyph_data\n";
  if (!out) {
    std::cerr << "glyphgen: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cerr << "glyphgen: " << count << " full-width glyphs\n";
  return 0;
}
