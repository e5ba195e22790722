/*
 * Tests the map listing, the lookup of one map, the splitting of a path and the making of folders
 * against temporary folders on the real disk. Each test lays out its own files and then compares
 * what the functions return or which message they leave. Valid map contents come from the editor's
 * own format code. File times are set by hand, because the listing's order depends on them.
 */
#include "hostfs/map_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

using kazmap::testing::TempFolder;
using kazmap::testing::WriteAll;

// The points lie on the diagonal, (0, 0), (1, 1) and so on; the tests here look only at how many
// there are.
std::string MapFile(const std::string& file, int points) {
  std::vector<editor::Point> list;
  for (std::int16_t i = 0; i < points; ++i) list.push_back({i, i});
  return editor::ComposeFlightSpaceFile(pc98::Utf8ToSjis(file), list);
}

void SetTime(const kazmap::testing::fs::path& path, long seconds) {
  const utimbuf times{seconds, seconds};
  ::utime(path.c_str(), &times);
}

TEST(ListMapsTest, NewestFirstWithTheirPointsOrTheirTrouble) {
  TempFolder folder;
  const auto& at = folder.path();
  WriteAll(at / "old.kaz", MapFile("OLD.KAZ", 2));
  WriteAll(at / "NEW.KAZ", MapFile("NEW.KAZ", 5));
  WriteAll(at / "bad.KAZ", "not a map\r\n");
  WriteAll(at / "too long name.kaz", MapFile("X.KAZ", 1));
  // This file and the folder below must be left out of the list: one has another extension, the
  // other has the right one but is no file.
  WriteAll(at / "notes.txt", "x");
  ::mkdir((at / "dir.kaz").c_str(), 0755);
  // Set after all the writing, since a write would put the current time back. Two files share
  // 2000, and the expected list has bad.KAZ before the other.
  SetTime(at / "old.kaz", 1000);
  SetTime(at / "NEW.KAZ", 3000);
  SetTime(at / "bad.KAZ", 2000);
  SetTime(at / "too long name.kaz", 2000);
  std::string error;
  const auto maps = ListMaps(at.string(), &error);
  ASSERT_TRUE(maps) << error;
  std::vector<std::string> names;
  for (const MapEntry& m : *maps) names.push_back(m.host_name);
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.KAZ", "bad.KAZ",
                                             "too long name.kaz", "old.kaz"}));
  EXPECT_EQ((*maps)[0].points, 5);
  EXPECT_EQ((*maps)[0].name, "NEW");
  EXPECT_EQ((*maps)[0].trouble, "");
  // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
  // message is left free.
  EXPECT_EQ((*maps)[1].trouble.rfind("BAD.KAZ:1: ", 0), 0u)
      << (*maps)[1].trouble;
  EXPECT_EQ((*maps)[2].trouble.rfind("the program cannot take this name", 0),
            0u);
  EXPECT_EQ((*maps)[3].points, 2);
  EXPECT_EQ((*maps)[3].file, "OLD.KAZ");

  // The typed name finds its map as the program does, in any case.
  const FoundMap found = FindMap(at.string(), "Old");
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.points, 2);
  EXPECT_FALSE(FindMap(at.string(), "none").found);

  EXPECT_FALSE(ListMaps((at / "missing").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(SplitMapPathTest, TheFolderIsDriveAAndTheNameComesFromTheFile) {
  TempFolder folder;
  const std::string at = folder.path().string();
  ::mkdir((folder.path() / "maps").c_str(), 0755);
  std::string error;
  EXPECT_EQ(SplitMapPath(at + "/maps/stage1.kaz", "/elsewhere", &error),
            (MapPath{at + "/maps", "stage1"}));
  EXPECT_EQ(SplitMapPath("maps/STAGE1.KAZ", at, &error),
            (MapPath{at + "/maps", "STAGE1"}));
  // A file straight under the root keeps "/" as its folder, not an empty string.
  EXPECT_EQ(SplitMapPath("/x.KAZ", at, &error), (MapPath{"/", "x"}));
  // In turn: a wrong extension, nothing before the extension, no file part, an empty path, and a
  // folder that does not exist.
  for (const char* bad :
       {"maps/stage1.txt", "maps/.kaz", "maps/", "", "nowhere/stage1.kaz"}) {
    // Emptied each round, or the message of the round before would satisfy the check below.
    error.clear();
    EXPECT_FALSE(SplitMapPath(bad, at, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(MakeFoldersTest, MakesEveryFolderOnTheWay) {
  TempFolder folder;
  const std::string deep = (folder.path() / "a" / "b" / "c").string();
  std::string error;
  EXPECT_TRUE(MakeFolders(deep, &error)) << error;
  EXPECT_TRUE(IsFolder(deep));
  EXPECT_TRUE(MakeFolders(deep, &error));
  // A plain file in the place of a folder on the way must make the call fail.
  WriteAll(folder.path() / "file", "x");
  EXPECT_FALSE(MakeFolders((folder.path() / "file" / "x").string(), &error));
}

}  // namespace
}  // namespace kazmap::host
