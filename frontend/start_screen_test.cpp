/*
 * Drives StartScreen through its public methods, with the host's folders replaced by Disk, a table
 * in memory. TwoMaps fills the disk; the tests then press keys, type and click, and look at
 * choice() or search the text that Screen makes of the drawn cells. A Disk must outlive the
 * screens made from it, since its list and find callbacks hold its address.
 */
#include "frontend/start_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kazmap::host {
namespace {

using Key = StartScreen::Key;

// Folders in memory: each holds its maps, newest first.
struct Disk {
  std::map<std::string, std::vector<MapEntry>> folders;

  StartFolders Folders() {
    StartFolders f;
    f.list = [this](const std::string& folder,
                    std::string* why) -> std::optional<std::vector<MapEntry>> {
      const auto it = folders.find(folder);
      if (it == folders.end()) {
        *why = "No such file or directory";
        return std::nullopt;
      }
      // A copy goes out, so the screen can move its vector about while the disk keeps its maps.
      return it->second;
    };
    f.find = [this](const std::string& folder, std::string_view name) {
      FoundMap found;
      // Compares checked file names, so "Stage1" becomes STAGE1.KAZ and finds the map whose host
      // name is stage1.kaz.
      const NameCheck check = CheckMapName(name);
      // operator[] gives an unknown folder an empty list, so a name typed for /gone is simply not
      // found.
      for (const MapEntry& m : folders[folder]) {
        if (m.file == check.file) {
          found.found = true;
          found.points = m.points;
          found.trouble = m.trouble;
        }
      }
      return found;
    };
    f.expand = [](const std::string& text) {
      // rfind from position 0 can match only at the very start: "~/other" becomes "/home/u" +
      // "/other".
      return text.rfind("~", 0) == 0 ? "/home/u" + text.substr(1) : text;
    };
    // A fixed text keeps the drawn rows independent of the time zone and of the map's time.
    f.format_time = [](std::int64_t) {
      return std::string("2024-05-01 10:20");
    };
    return f;
  }
};

// The host name must end in a four-character extension, which is cut off: "stage1.kaz" gives the
// name "stage1" and the file STAGE1.KAZ.
MapEntry Map(const char* host_name, int points, const char* trouble = "") {
  MapEntry m;
  m.host_name = host_name;
  m.name = std::string(host_name).substr(0, std::string(host_name).size() - 4);
  m.file = CheckMapName(m.name).file;
  m.points = points;
  m.trouble = trouble;
  return m;
}

// Besides the two maps that can be gone on with, /maps holds one with trouble, put last so that
// End reaches it.
Disk TwoMaps() {
  Disk disk;
  disk.folders["/maps"] = {Map("STAGE2.KAZ", 7), Map("stage1.kaz", 3),
                           Map("BAD.KAZ", 0, "BAD.KAZ:1: not the header")};
  disk.folders["/home/u/other"] = {Map("X.KAZ", 1)};
  return disk;
}

// Joins the rows with line breaks, so a searched text has to stand within one row.
std::string Screen(const StartScreen& s) {
  TextPanel panel(kStartColumns, kStartRows, {0, 0, 0});
  s.Draw(panel);
  std::string text;
  for (int r = 0; r < kStartRows; ++r) text += panel.RowText(r) + "\n";
  return text;
}

TEST(StartScreenTest, GoesOnWithTheChosenMap) {
  struct Case {
    // End selects map 2 and Up map 1. Page Down asks for 0 + 13 and is held at 2, from where Home
    // returns to 0.
    std::vector<Key> keys;
    StartChoice choice;
  } cases[] = {
      {{Key::kReturn}, {"/maps", "STAGE2", true}},  // the newest is chosen
      {{Key::kDown, Key::kReturn}, {"/maps", "stage1", true}},
      {{Key::kEnd, Key::kUp, Key::kReturn}, {"/maps", "stage1", true}},
      {{Key::kPageDown, Key::kHome, Key::kReturn}, {"/maps", "STAGE2", true}},
  };
  for (const Case& c : cases) {
    // Each case needs a new screen, as one with a choice made ignores further keys.
    Disk disk = TwoMaps();
    StartScreen screen("/maps", disk.Folders(), false);
    for (Key k : c.keys) screen.Press(k);
    ASSERT_TRUE(screen.choice());
    EXPECT_EQ(*screen.choice(), c.choice);
  }
}

TEST(StartScreenTest, AMapThatCannotBeGoneOnWithSaysWhy) {
  Disk disk = TwoMaps();
  StartScreen screen("/maps", disk.Folders(), false);
  screen.Press(Key::kEnd);
  screen.Press(Key::kReturn);
  EXPECT_FALSE(screen.done());
  // BAD.KAZ stands twice because the screen puts the host name before a trouble that itself begins
  // with the file's name.
  EXPECT_NE(Screen(screen).find("BAD.KAZ: BAD.KAZ:1: not the header"),
            std::string::npos)
      << Screen(screen);
}

TEST(StartScreenTest, ANewNameIsCheckedAsItIsTyped) {
  Disk disk = TwoMaps();
  StartScreen screen("/maps", disk.Folders(), true);
  EXPECT_NE(Screen(screen).find("type a name for a new map"),
            std::string::npos);
  screen.Type("new.1");
  EXPECT_NE(Screen(screen).find("no dot: .KAZ is put after the name"),
            std::string::npos);
  // Return does nothing with a name the program refuses.
  screen.Press(Key::kReturn);
  EXPECT_FALSE(screen.done());
  // Two presses take the "1" and the dot off "new.1", leaving "new" for the kanji to follow.
  screen.Press(Key::kBackspace);
  screen.Press(Key::kBackspace);
  screen.Type("\u5730\t");  // control characters are left out
  EXPECT_NE(Screen(screen).find("NEW\u5730.KAZ: Return starts it"),
            std::string::npos)
      << Screen(screen);
  screen.Press(Key::kReturn);
  ASSERT_TRUE(screen.choice());
  // The choice carries the name as typed; the capitals belong to the file name alone.
  EXPECT_EQ(*screen.choice(), (StartChoice{"/maps", "new\u5730", false}));
}

TEST(StartScreenTest, StartingAnExistingMapAfreshIsAskedFirst) {
  struct Case {
    // Pressed once the question is up, with the focus on button 0: Right moves to 1, two Tabs to
    // 2.
    std::vector<Key> keys;
    std::optional<StartChoice> choice;
  } cases[] = {
      {{Key::kReturn}, StartChoice{"/maps", "Stage1", true}},  // go on
      {{Key::kRight, Key::kReturn}, StartChoice{"/maps", "Stage1", false}},
      {{Key::kTab, Key::kTab, Key::kReturn}, std::nullopt},  // back
      {{Key::kEscape}, std::nullopt},
  };
  for (const Case& c : cases) {
    Disk disk = TwoMaps();
    StartScreen screen("/maps", disk.Folders(), true);
    screen.Type("Stage1");
    EXPECT_NE(Screen(screen).find("STAGE1.KAZ exists with 3 points"),
              std::string::npos);
    screen.Press(Key::kReturn);
    EXPECT_FALSE(screen.done());
    EXPECT_NE(Screen(screen).find("Starting afresh replaces the file"),
              std::string::npos);
    for (Key k : c.keys) screen.Press(k);
    EXPECT_EQ(screen.choice(), c.choice);
    if (!c.choice) {
      // Back at the name; nothing was started.
      EXPECT_FALSE(screen.done());
      EXPECT_EQ(Screen(screen).find("Starting afresh"), std::string::npos);
    }
  }
  // A map that does not check can only be started afresh.
  Disk disk = TwoMaps();
  StartScreen screen("/maps", disk.Folders(), true);
  screen.Type("bad");
  screen.Press(Key::kReturn);
  screen.Press(Key::kLeft);  // past "Go on with it", which it cannot
  screen.Press(Key::kReturn);
  EXPECT_FALSE(screen.done());  // "Back"
  // Going back kept the typed name, so this Return raises the question again and the next one
  // answers it.
  screen.Press(Key::kReturn);
  screen.Press(Key::kReturn);  // the question starts on "Start afresh"
  ASSERT_TRUE(screen.choice());
  EXPECT_FALSE(screen.choice()->go_on);
}

TEST(StartScreenTest, ChangesTheFolder) {
  Disk disk = TwoMaps();
  StartScreen screen("/maps", disk.Folders(), false);
  screen.Press(Key::kChangeFolder);
  // Five presses empty the field, which opened with "/maps" in it.
  for (int i = 0; i < 5; ++i) screen.Press(Key::kBackspace);
  screen.Type("/nowhere");
  screen.Press(Key::kReturn);
  EXPECT_NE(Screen(screen).find("cannot read /nowhere"), std::string::npos);
  // The failed folder left the field open with its eight characters; the ninth press finds it
  // empty and changes nothing.
  for (int i = 0; i < 9; ++i) screen.Press(Key::kBackspace);
  screen.Type("~/other");
  screen.Press(Key::kReturn);
  EXPECT_EQ(screen.folder(), "/home/u/other");
  EXPECT_NE(Screen(screen).find("X.KAZ"), std::string::npos);
  // With a single map, Down asks for 1 and is held at 0, so X stays selected.
  screen.Press(Key::kDown);
  screen.Press(Key::kReturn);
  ASSERT_TRUE(screen.choice());
  EXPECT_EQ(*screen.choice(), (StartChoice{"/home/u/other", "X", true}));
}

TEST(StartScreenTest, ClicksAndLeaving) {
  Disk disk = TwoMaps();
  StartScreen screen("/maps", disk.Folders(), true);
  // A click on a map chooses it, a second click goes on with it.
  screen.Click(10, StartScreen::kListRow + 1);
  EXPECT_FALSE(screen.done());
  screen.Click(10, StartScreen::kListRow + 1);
  ASSERT_TRUE(screen.choice());
  EXPECT_EQ(screen.choice()->name, "stage1");

  StartScreen other("/maps", disk.Folders(), false);
  other.Click(StartScreen::kChangeColumn + 2, StartScreen::kFolderRow);
  EXPECT_NE(Screen(other).find("Return: show its maps"), std::string::npos);
  other.Press(Key::kEscape);  // keeps the folder
  other.Press(Key::kEscape);  // leaves
  EXPECT_TRUE(other.done());
  // Leaving ends the screen without a choice, which is what tells it apart from a start.
  EXPECT_FALSE(other.choice());

  // A folder that cannot be read says so and lets a name be typed.
  StartScreen missing("/gone", disk.Folders(), false, "");
  EXPECT_NE(Screen(missing).find("cannot read /gone"), std::string::npos);
  missing.Type("A");
  missing.Press(Key::kReturn);
  ASSERT_TRUE(missing.choice());
  EXPECT_EQ(*missing.choice(), (StartChoice{"/gone", "A", false}));
}

}  // namespace
}  // namespace kazmap::host
