// The header name of an imported file, taken from the path it is written
// at, and the names the program could not have written.
#include "kaztool/output_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pc98/sjis.h"
#include "tests/support/case_name.h"

namespace kazmap::kaztool {
namespace {

struct NameCase {
  const char* path;
  std::string header_name;  // Shift-JIS; empty when refused
  const char* fault;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path; }

class HeaderNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HeaderNameTest, AsTheProgramSpellsItOrRefused) {
  const NameCase& c = GetParam();
  const OutputName name = HeaderNameForPath(c.path);
  EXPECT_EQ(name.file_name, c.header_name);
  EXPECT_EQ(name.fault, c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HeaderNameTest,
    ::testing::Values(
        NameCase{"STAGE1.KAZ", "STAGE1.KAZ", ""},
        NameCase{"maps/stage1.kaz", "STAGE1.KAZ", ""},
        NameCase{"/tmp/x/My Map.Kaz", "MY MAP.KAZ", ""},
        NameCase{"12345678.KAZ", "12345678.KAZ", ""},
        // Shift-JIS bytes count: four double-byte characters fill 8 bytes;
        // ヂ's second byte is the letter a and stays as it is.
        NameCase{"ヂaヂa.kaz", pc98::Utf8ToSjis("ヂAヂA.KAZ"), ""},
        NameCase{"飛行空間.KAZ", pc98::Utf8ToSjis("飛行空間.KAZ"), ""},
        NameCase{"ｶｽﾞ.KAZ", pc98::Utf8ToSjis("ｶｽﾞ.KAZ"), ""},
        NameCase{"STAGE1.TXT", "", "the file name must end in .KAZ"},
        NameCase{"maps/KAZ", "", "the file name must end in .KAZ"},
        NameCase{"maps/.KAZ", "", "there is no name before .KAZ"},
        NameCase{"123456789.KAZ", "",
                 "the name before .KAZ has 9 bytes in Shift-JIS; the program "
                 "takes at most 8"},
        NameCase{"飛行空間X.KAZ", "",
                 "the name before .KAZ has 9 bytes in Shift-JIS; the program "
                 "takes at most 8"},
        NameCase{"MAP.A.KAZ", "", "the name before .KAZ has a dot of its own"},
        NameCase{" MAP.KAZ", "",
                 "the name begins with a blank, which the program's command "
                 "line drops"},
        NameCase{"A\tB.KAZ", "", "the name has a control character"},
        NameCase{"A\x7F.KAZ", "", "the name has a control character"},
        NameCase{"A+B.KAZ", "",
                 "the name has '+', which a DOS file name cannot hold"},
        NameCase{"A*.KAZ", "",
                 "the name has '*', which a DOS file name cannot hold"},
        NameCase{"A?.KAZ", "",
                 "the name has '?', which a DOS file name cannot hold"},
        NameCase{"A\\B.KAZ", "",
                 "the name has '\\', which a DOS file name cannot hold"},
        NameCase{"A|B.KAZ", "",
                 "the name has '|', which a DOS file name cannot hold"},
        NameCase{"€.KAZ", "",
                 "the name has a character without a Shift-JIS form"}),
    ::kazmap::testing::NamedAfterValue());

TEST(HeaderNameBytesTest, ARefusedByteAsASecondByteBelongsToItsCharacter) {
  // ポ is 0x83 0x7C, its second byte the refused "|"; 表 is 0x95 0x5C.
  const OutputName name = HeaderNameForPath("ポ表.KAZ");
  EXPECT_EQ(name.fault, "");
  EXPECT_EQ(name.file_name, "\x83\x7C\x95\x5C.KAZ");
}

}  // namespace
}  // namespace kazmap::kaztool
