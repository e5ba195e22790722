#include "session/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/dos_system.h"
#include "pc98/sjis.h"

namespace kazmap::host {
namespace {

std::string Sjis(std::string_view utf8) { return pc98::Utf8ToSjis(utf8); }

TEST(CommandTailTest, WordsJoinedAfterABlankInShiftJis) {
  EXPECT_EQ(FormCommandTail({}), "");
  EXPECT_EQ(FormCommandTail({"name"}), " name");
  EXPECT_EQ(FormCommandTail({"a", "b c", ""}), " a b c ");
  EXPECT_EQ(FormCommandTail({"飛行", "ｶﾅ"}), Sjis(" 飛行 ｶﾅ"));
  // No Shift-JIS form: one "?" for the character.
  EXPECT_EQ(FormCommandTail({"x\xf0\x9f\x98\x80y"}), " x?y");
}

// The name as the program takes it from the tail the words make: blanks
// before it skipped, a-z upper-cased (Shift-JIS stays), the tail's cut
// kept, and the file it writes.
TEST(TargetNameTest, TheProgramsNameAndFileForTheWords) {
  const struct {
    std::vector<std::string> words;
    std::string base;  // UTF-8
    std::string file;
  } cases[] = {
      {{}, "", ".KAZ"},
      {{""}, "", ".KAZ"},
      {{"stage1"}, "STAGE1", "STAGE1.KAZ"},
      {{"", "map"}, "MAP", "MAP.KAZ"},
      {{"a", "b"}, "A B", "A B.KAZ"},
      {{"飛行ｶﾅx"}, "飛行ｶﾅX", "飛行ｶﾅX.KAZ"},
      {{std::string(200, 'n')},
       std::string(125, 'N'),
       std::string(125, 'N') + ".KAZ"},
  };
  for (const auto& c : cases) {
    const TargetName name = TargetNameFor(c.words);
    EXPECT_EQ(name.base, Sjis(c.base)) << c.file;
    EXPECT_EQ(name.sjis_file, Sjis(c.file));
    EXPECT_EQ(name.file, c.file);
  }
}

TEST(CommandTailTest, CutTo126BytesNeverInsideACharacter) {
  EXPECT_EQ(FormCommandTail({std::string(200, 'n')}),
            " " + std::string(125, 'n'));
  // 1 + 2 x 63 = 127 bytes: the last character does not fit whole.
  std::string kana;
  for (int i = 0; i < 63; ++i) kana += "あ";
  const std::string tail = FormCommandTail({kana});
  EXPECT_EQ(tail.size(), 125u);
  EXPECT_EQ(tail, Sjis(std::string(" ").append(kana, 0, 62 * 3)));
  // With one single-byte character more the pairs end exactly at 126.
  EXPECT_EQ(FormCommandTail({"x" + kana}).size(), 126u);
}

TEST(CommandTailTest, ProgramSegmentPrefixHoldsLengthBytesAndReturn) {
  pc98::DosSystem dos;
  EXPECT_EQ(dos.psp()[0x80], 0);
  EXPECT_EQ(dos.psp()[0x81], 0x0D);
  const std::string tail = FormCommandTail({"map", "飛"});
  dos.SetCommandTail(tail);
  const auto& psp = dos.psp();
  ASSERT_EQ(psp[0x80], tail.size());
  EXPECT_EQ(std::string(psp.begin() + 0x81, psp.begin() + 0x81 + psp[0x80]),
            tail);
  EXPECT_EQ(psp[0x81 + tail.size()], 0x0D);
  // A longer tail than the prefix holds keeps 126 bytes and its return.
  dos.SetCommandTail(std::string(300, 'z'));
  EXPECT_EQ(dos.psp()[0x80], 126);
  EXPECT_EQ(dos.psp()[0x81 + 126], 0x0D);
  EXPECT_EQ(dos.psp()[0x81 + 125], 'z');
}

}  // namespace
}  // namespace kazmap::host
