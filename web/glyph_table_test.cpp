// The page's glyph table against the native one (pictures/glyphs.h), every
// code: what it holds before the glyph file arrives, which files it takes,
// and that with the file loaded every glyph is the native one.
#include "web/glyph_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/texts.h"
#include "pc98/sjis_bytes.h"
#include "pictures/glyphs.h"
#include "platform/errors.h"

namespace kazmap::web {
namespace {

constexpr int kFullBytes = 32;

std::vector<std::uint8_t> GlyphFile() {
  std::ifstream in(KAZMAP_GLYPH_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SameFull(const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, kFullBytes) == 0;
}

bool IsBlank(const std::uint8_t* g) {
  for (int i = 0; i < kFullBytes; ++i) {
    if (g[i] != 0) return false;
  }
  return true;
}

TEST(WebGlyphTable, HalfWidthGlyphsAndTheCodesAreTheNativeOnes) {
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    EXPECT_EQ(TableHasHalfGlyph(code), host::HasHalfGlyph(code)) << c;
    EXPECT_EQ(std::memcmp(TableHalfGlyph(code), host::HalfGlyph(code), 16), 0)
        << c;
  }
  EXPECT_EQ(std::memcmp(TableMissingHalfGlyph(), host::MissingHalfGlyph(), 16),
            0);
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const auto l = static_cast<std::uint8_t>(lead);
      const auto t = static_cast<std::uint8_t>(trail);
      ASSERT_EQ(TableHasFullGlyph(l, t), host::HasFullGlyph(l, t))
          << lead << " " << trail;
    }
  }
}

TEST(WebGlyphTable, BeforeTheFileOnlyItsOwnGlyphsShowAndTheRestAreAskedFor) {
  int held = 0, waiting = 0;
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const auto l = static_cast<std::uint8_t>(lead);
      const auto t = static_cast<std::uint8_t>(trail);
      const std::uint8_t* g = TableFullGlyph(l, t);
      const bool wanted = TakeGlyphFileWanted();
      if (!host::HasFullGlyph(l, t)) {
        // No glyph at all: the box, as natively, and nothing to wait for.
        ASSERT_TRUE(SameFull(g, host::FullGlyph(l, t))) << lead << " " << trail;
        ASSERT_FALSE(wanted) << lead << " " << trail;
      } else if (wanted) {
        ASSERT_TRUE(IsBlank(g)) << lead << " " << trail;
        ++waiting;
      } else {
        ASSERT_TRUE(SameFull(g, host::FullGlyph(l, t))) << lead << " " << trail;
        ++held;
      }
    }
  }
  // The symbols and kana (lead bytes 0x81 to 0x84) are held at least.
  EXPECT_GT(held, 500);
  EXPECT_GT(waiting, 6000);
  EXPECT_FALSE(GlyphFileLoaded());
}

// The program's own screens and messages show at once, never waiting for
// the file.
TEST(WebGlyphTable, TheProgramsOwnTextsNeedNoFile) {
  const editor::Texts& t = editor::GetTexts();
  std::vector<std::string> texts = {
      t.usage_title, t.usage_command, t.title,     t.edition,
      t.left_button, t.right_button,  t.space_key, t.file_title,
      t.file_note,   t.closing,       t.marker};
  for (int n = 0; n < 256; ++n) texts.push_back(platform::MessageText(n));
  for (const std::string& text : texts) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto lead = static_cast<std::uint8_t>(text[i]);
      if (!pc98::IsLeadByte(lead) || i + 1 >= text.size()) continue;
      const auto trail = static_cast<std::uint8_t>(text[++i]);
      const std::uint8_t* g = TableFullGlyph(lead, trail);
      EXPECT_FALSE(TakeGlyphFileWanted())
          << std::hex << int(lead) << int(trail);
      EXPECT_TRUE(SameFull(g, host::FullGlyph(lead, trail)));
    }
  }
}

TEST(WebGlyphTable, TakesOnlyThisBuildsFileAndThenShowsEveryNativeGlyph) {
  std::vector<std::uint8_t> file = GlyphFile();
  ASSERT_EQ(file.size(), GlyphFileSize());
  // A glyph only the file holds, and where it stands.
  const std::uint8_t* kanji = TableFullGlyph(0xE9, 0x40);
  ASSERT_TRUE(TakeGlyphFileWanted());
  ASSERT_TRUE(IsBlank(kanji));

  std::vector<std::uint8_t> shorter(file.begin(), file.end() - 1);
  EXPECT_FALSE(LoadGlyphFile(shorter.data(), shorter.size()));
  std::vector<std::uint8_t> altered = file;
  altered[altered.size() / 2] ^= 0x10;
  EXPECT_FALSE(LoadGlyphFile(altered.data(), altered.size()));
  EXPECT_FALSE(GlyphFileLoaded());
  EXPECT_TRUE(IsBlank(kanji));

  ASSERT_TRUE(LoadGlyphFile(file.data(), file.size()));
  EXPECT_TRUE(GlyphFileLoaded());
  // The same place now holds the glyph (a cell that kept the pointer shows
  // it at its next drawing).
  EXPECT_TRUE(SameFull(kanji, host::FullGlyph(0xE9, 0x40)));
  EXPECT_EQ(TableFullGlyph(0xE9, 0x40), kanji);
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const auto l = static_cast<std::uint8_t>(lead);
      const auto t = static_cast<std::uint8_t>(trail);
      ASSERT_TRUE(SameFull(TableFullGlyph(l, t), host::FullGlyph(l, t)))
          << lead << " " << trail;
    }
  }
  EXPECT_FALSE(TakeGlyphFileWanted());
}

}  // namespace
}  // namespace kazmap::web
