/*
 * Checks the path rules against made-up environments and file texts, so the results do not depend
 * on the user's real settings. Two tests run tables of cases, one on the parser alone and one on
 * the whole lookup with its fallbacks. The others check shortened paths, screenshot names and the
 * launch memory directly. Lambdas over maps, sets and fixed strings stand in for the environment
 * and the disk.
 */
#include "hostfs/user_dirs.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace kazmap::host {
namespace {

TEST(UserDirsTest, ReadsTheFileAsXdgUserDirDoes) {
  struct Case {
    const char* text;
    // Holds nullopt where the text must yield no folder, which differs from an empty path.
    std::optional<std::string> pictures;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# written by xdg-user-dirs-update\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
       "XDG_PICTURES_DIR=\"/data/pics\"\n",
       "/data/pics"},
      // The last line wins, as when the file is sourced.
      {"XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", "/b"},
      // The home folder itself; quotes and backslashes escaped.
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/u/My \"Pics\""},
      // Not set, unquoted, relative or another variable: nothing.
      {"", std::nullopt},
      {"XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEX/Pictures\"\n", std::nullopt},
      {"XDG_PICTURES_DIRX=\"/a\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // The text is printed on failure, as the cases have no names.
    EXPECT_EQ(ParseUserDirs(c.text, "PICTURES", "/home/u"), c.pictures)
        << c.text;
  }
}

// Runs both folder functions on the same environment and files, so a case can show one key found
// while the other falls back: with only XDG_PICTURES_DIR in the file, pictures is /p but maps is
// /home/u/kazmap.
TEST(UserDirsTest, PicturesAndMapsFolders) {
  struct Case {
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> files;
    std::string pictures;
    std::string maps;
  } cases[] = {
      // The file under ~/.config, or $XDG_CONFIG_HOME.
      {{{"HOME", "/home/u"}},
       {{"/home/u/.config/user-dirs.dirs",
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"}},
       "/home/u/Bilder",
       "/home/u/Dokumente/kazmap"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/etc/u"}},
       {{"/etc/u/user-dirs.dirs", "XDG_PICTURES_DIR=\"/p\"\n"}},
       "/p",
       "/home/u/kazmap"},
      // The variable when the file sets none; the working folder and
      // ~/kazmap when nothing does.
      {{{"HOME", "/home/u"}, {"XDG_PICTURES_DIR", "/v"}},
       {},
       "/v",
       "/home/u/kazmap"},
      {{{"HOME", "/home/u"}}, {}, "/work", "/home/u/kazmap"},
      {{}, {}, "/work", ""},
  };
  for (const Case& c : cases) {
    // Gives null for an unset name, as getenv does. The pointer leads into the case's own map,
    // which outlives the calls below.
    const GetEnv env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const auto read = [&c](const std::string& path, std::string* text) {
      const auto it = c.files.find(path);
      // A path not in the map acts as an unreadable file, which sends the lookup on to the
      // variable.
      if (it == c.files.end()) return false;
      *text = it->second;
      return true;
    };
    EXPECT_EQ(PicturesFolder(env, read, "/work"), c.pictures);
    EXPECT_EQ(DefaultMapsFolder(env, read), c.maps);
  }
}

TEST(UserDirsTest, ShortPathsAndScreenshotNames) {
  const GetEnv env = [](const char* name) -> const char* {
    return std::string(name) == "HOME" ? "/home/u" : nullptr;
  };
  EXPECT_EQ(ShortPath("/home/u/Pictures/a.png", env), "~/Pictures/a.png");
  EXPECT_EQ(ShortPath("/home/u", env), "~");
  // The home folder's name is only a prefix of this one, so no "~" may appear.
  EXPECT_EQ(ShortPath("/home/user/a.png", env), "/home/user/a.png");
  EXPECT_EQ(ShortPath("/tmp/a.png", env), "/tmp/a.png");

  std::set<std::string> taken;
  // Captures the set by reference, so filling it later changes what the same lambda answers.
  const auto exists = [&taken](const std::string& p) {
    return taken.count(p) != 0;
  };
  EXPECT_EQ(ScreenshotPath("/p", "20240501-102030", exists),
            "/p/kazmap-20240501-102030.png");
  taken = {"/p/kazmap-20240501-102030.png", "/p/kazmap-20240501-102030-2.png"};
  // The plain name and -2 are taken, so -3 is next; the folder's trailing slash must not be
  // doubled.
  EXPECT_EQ(ScreenshotPath("/p/", "20240501-102030", exists),
            "/p/kazmap-20240501-102030-3.png");
}

TEST(UserDirsTest, LaunchMemoryKeepsTheFolderAndTheMap) {
  const LaunchMemory memory{"/home/u/maps", "/home/u/maps/STAGE1.KAZ"};
  EXPECT_EQ(FormatLaunchMemory(memory),
            "folder=/home/u/maps\nmap=/home/u/maps/STAGE1.KAZ\n");
  // Writing and reading back must give equal fields, compared by the defaulted operator.
  EXPECT_EQ(ParseLaunchMemory(FormatLaunchMemory(memory)), memory);
  // An unknown line is passed over, the last line needs no line end, and the folder that was not
  // given stays empty.
  EXPECT_EQ(ParseLaunchMemory("junk\nmap=/m.KAZ"),
            (LaunchMemory{"", "/m.KAZ"}));
  // Any other name, HOME included, answers /home/u, so this shows the state folder winning over
  // the home folder.
  const GetEnv state = [](const char* name) -> const char* {
    return std::string(name) == "XDG_STATE_HOME" ? "/s" : "/home/u";
  };
  EXPECT_EQ(LaunchMemoryPath(state), "/s/kazmap/launch");
  // Only HOME is set here, which forces the path under .local/state.
  const GetEnv home = [](const char* name) -> const char* {
    return std::string(name) == "HOME" ? "/home/u" : nullptr;
  };
  EXPECT_EQ(LaunchMemoryPath(home), "/home/u/.local/state/kazmap/launch");
}

}  // namespace
}  // namespace kazmap::host
