/*
 * Checks the option and configuration parsers, the file paths, the precedence of the sources and
 * the help text, mostly by comparing whole results and whole messages. Many checks run over tables
 * of cases, each with its arguments and what must come back. Environments are maps behind a small
 * function and configuration files are string literals, so nothing depends on the machine's own
 * settings. The lookup test feeds the parsers' real output into SettingLookup, which ties the
 * recorded sources to the messages made from them.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/key_table.h"
#include "session/setting_table.h"

namespace kazmap::host {
namespace {

using Args = std::vector<std::string>;

// Compares the complete map and word list, so a setting or word too many fails as surely as one
// missing. Where a value came from is left to SettingLookupTest.
TEST(ParseCommandLineTest, OptionsBeforeTheWords) {
  struct Case {
    Args args;
    bool help, version;
    // Keyed by variable name, as ParseCommandLine stores them, not by the option typed.
    std::map<std::string, std::string> settings;
    Args words;
  } cases[] = {
      {{}, false, false, {}, {}},
      {{"STAGE1"}, false, false, {}, {"STAGE1"}},
      {{"-h"}, true, false, {}, {}},
      {{"--help", "STAGE1"}, true, false, {}, {"STAGE1"}},
      {{"--version"}, false, true, {}, {}},
      {{"--lines", "20", "A"}, false, false, {{"KAZMAP_LINES", "20"}}, {"A"}},
      {{"--lines=20", "A"}, false, false, {{"KAZMAP_LINES", "20"}}, {"A"}},
      {{"--scale", "3", "--dump", "out", "A", "B"},
       false,
       false,
       {{"KAZMAP_SCALE", "3"}, {"KAZMAP_DUMP", "out"}},
       {"A", "B"}},
      {{"--drive-b", "/tmp", "--curdir=B:\\"},
       false,
       false,
       {{"KAZMAP_DRIVE_B", "/tmp"}, {"KAZMAP_CURDIR", "B:\\"}},
       {}},
      // A switch takes no value of its own unless given with "=".
      {{"--continue", "STAGE1"},
       false,
       false,
       {{"KAZMAP_CONTINUE", "yes"}},
       {"STAGE1"}},
      {{"--path", "--filter", "sharp", "--roll-keys=swap", "A"},
       false,
       false,
       {{"KAZMAP_PATH", "yes"},
        {"KAZMAP_FILTER", "sharp"},
        {"KAZMAP_ROLL_KEYS", "swap"}},
       {"A"}},
      {{"--underlay", "map.png", "--underlay-opacity", "40", "A"},
       false,
       false,
       {{"KAZMAP_UNDERLAY", "map.png"}, {"KAZMAP_UNDERLAY_OPACITY", "40"}},
       {"A"}},
      {{"--fullscreen=no", "A"},
       false,
       false,
       {{"KAZMAP_FULLSCREEN", "no"}},
       {"A"}},
      // "--" ends the options; so does the first word that is no option.
      {{"--", "--help"}, false, false, {}, {"--help"}},
      {{"--lines", "20", "--", "-x", "y"},
       false,
       false,
       {{"KAZMAP_LINES", "20"}},
       {"-x", "y"}},
      {{"MAP", "--help", "-x"}, false, false, {}, {"MAP", "--help", "-x"}},
      {{"--", "-"}, false, false, {}, {"-"}},
      // A value that looks like an option is the option's value.
      {{"--script", "--", "A"}, false, false, {{"KAZMAP_SCRIPT", "--"}}, {"A"}},
      // The latest of two wins.
      {{"--lines", "20", "--lines", "25"},
       false,
       false,
       {{"KAZMAP_LINES", "25"}},
       {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Joins the arguments so that a failure shows which case it belongs to.
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    std::string error;
    const auto line = ParseCommandLine(c.args, &error);
    // Ends the test at a refused case, since the lines below read through the optional; the
    // parser's message is printed with it.
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->help, c.help);
    EXPECT_EQ(line->version, c.version);
    std::map<std::string, std::string> got;
    // Keeps the value and drops the source, so the cases can be written as plain pairs.
    for (const auto& [name, v] : line->settings) got[name] = v.value;
    EXPECT_EQ(got, c.settings);
    EXPECT_EQ(line->words, c.words);
  }
}

// The messages are compared to the letter, including the hint that names the word again after
// "--". A line end inside a word has to come out as \x0A in both places, or the message would no
// longer be one line.
TEST(ParseCommandLineTest, RefusedOptionsAreOneLine) {
  struct Case {
    Args args;
    const char* error;
  } cases[] = {
      {{"-x"},
       "unknown option '-x' (kazmap --help lists the options; kazmap -- -x "
       "edits a file of that name)"},
      {{"--nothing", "A"},
       "unknown option '--nothing' (kazmap --help lists the options; kazmap "
       "-- --nothing edits a file of that name)"},
      // The variable's own name is no option.
      {{"--KAZMAP_LINES=20"},
       "unknown option '--KAZMAP_LINES=20' (kazmap --help lists the options; "
       "kazmap -- --KAZMAP_LINES=20 edits a file of that name)"},
      {{"--lines"}, "--lines takes a value"},
      // As kaztool refuses them: a long option with one dash, an
      // abbreviation, a value for --help, a lone "-" before the name.
      {{"-lines", "20", "A"},
       "unknown option '-lines' (kazmap --help lists the options; kazmap -- "
       "-lines edits a file of that name)"},
      {{"--lin", "20", "A"},
       "unknown option '--lin' (kazmap --help lists the options; kazmap -- "
       "--lin edits a file of that name)"},
      {{"--help=x"}, "--help takes no value"},
      // A value its setting does not take, even where a later option
      // overrides it.
      {{"--lines", "24", "--lines", "20"}, "--lines: takes 25 or 20, not '24'"},
      {{"--path=maybe"}, "--path: takes yes or no, not 'maybe'"},
      {{"-", "A"},
       "unknown option '-' (kazmap --help lists the options; kazmap -- - "
       "edits a file of that name)"},
      {{"-\n"},
       "unknown option '-\\x0A' (kazmap --help lists the options; kazmap -- "
       "-\\x0A edits a file of that name)"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left from the case before cannot make this one pass.
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The first table covers the ways to start, the second the refusals that belong to --choose and
// --open alone.
TEST(ParseCommandLineTest, TheLaunchersOptions) {
  using Launch = CommandLine::Launch;
  struct Case {
    Args args;
    Launch launch;
    // Expected to be empty except where launch is kOpen.
    std::string path;
    Args words;
  } cases[] = {
      {{"--choose"}, Launch::kChoose, "", {}},
      {{"--choose=new"}, Launch::kChooseNew, "", {}},
      {{"--scale", "2", "--choose=last"}, Launch::kChooseLast, "", {}},
      // The desktop entry's %f: a path, or nothing at all.
      {{"--choose", "/m/STAGE1.KAZ"}, Launch::kOpen, "/m/STAGE1.KAZ", {}},
      {{"--open", "a b.kaz"}, Launch::kOpen, "a b.kaz", {}},
      {{"--open=x.KAZ"}, Launch::kOpen, "x.KAZ", {}},
      {{"STAGE1"}, Launch::kNone, "", {"STAGE1"}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.args, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->launch, c.launch);
    EXPECT_EQ(line->open_path, c.path);
    // For "--choose /m/STAGE1.KAZ" this must be empty: the path moves from the words to open_path,
    // which makes the result the same as with --open.
    EXPECT_EQ(line->words, c.words);
  }
  // One word after "--open a.KAZ" is already too many, as the option has taken its path. --choose
  // finds its path among the words, so it takes a second word to be refused; the message names the
  // last one.
  struct Refused {
    Args args;
    const char* error;
  } refused[] = {
      {{"--choose=all"}, "--choose takes new or last, not 'all'"},
      {{"--open"}, "--open takes a value"},
      {{"--open", "a.KAZ", "B"},
       "--open takes no name after it, only the path of one map ('B' is one "
       "too many)"},
      {{"--choose", "a.KAZ", "b.KAZ"},
       "--choose takes no name after it, only the path of one map ('b.KAZ' "
       "is one too many)"},
  };
  for (const Refused& r : refused) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(r.args, &error));
    EXPECT_EQ(error, r.error);
  }
}

TEST(ParseConfigFileTest, NameValueLinesAndTheirRefusals) {
  std::string error;
  // The comment and the blank line are there to be counted: "lines = 20" stands third, which the
  // source checked below must say.
  const auto ok = ParseConfigFile(
      "# kazmap settings\n"
      "\n"
      "lines = 20\n"
      "  KAZMAP_SCALE=2  \r\n"
      "curdir = B:\\MAPS\n"
      "printer = lp.txt\n",
      "/home/u/.config/kazmap/kazmap.conf", &error);
  ASSERT_TRUE(ok) << error;
  // Four entries from six lines: the comment and the blank line set nothing. It is an ASSERT
  // because at() would throw on a missing name.
  ASSERT_EQ(ok->size(), 4u);
  EXPECT_EQ(ok->at("KAZMAP_LINES").value, "20");
  EXPECT_EQ(ok->at("KAZMAP_LINES").source.where,
            "/home/u/.config/kazmap/kazmap.conf:3");
  // This line has blanks at both ends, none around the "=", and a '\r' before the line end; none
  // of it may reach the value.
  EXPECT_EQ(ok->at("KAZMAP_SCALE").value, "2");
  EXPECT_EQ(ok->at("KAZMAP_CURDIR").value, "B:\\MAPS");
  EXPECT_EQ(ok->at("KAZMAP_PRINTER").value, "lp.txt");

  // The good first line does not save the text; one bad line refuses it all.
  EXPECT_FALSE(ParseConfigFile("lines = 20\nscale 2\n", "k.conf", &error));
  EXPECT_EQ(error,
            "k.conf:2: not a 'name = value' line (kazmap --help lists the "
            "settings)");
  EXPECT_FALSE(ParseConfigFile("\n\ncolour = 8\n", "k.conf", &error));
  EXPECT_EQ(error,
            "k.conf:3: no setting named 'colour' (kazmap --help lists the "
            "settings)");
  // A value its setting does not take, even where a later line overrides
  // it; a folder that is not there is the run's to find.
  EXPECT_FALSE(ParseConfigFile("lines = 24\nlines = 20\n", "k.conf", &error));
  EXPECT_EQ(error, "k.conf:1: lines: takes 25 or 20, not '24'");
  // An empty value is a refused value, not a malformed line. The line gives the variable's name,
  // yet the message must say "dump".
  EXPECT_FALSE(ParseConfigFile("KAZMAP_DUMP =\n", "k.conf", &error));
  // rfind with position 0 matches only at the start, so this tests the beginning of the message
  // and leaves its further wording free.
  EXPECT_EQ(error.rfind("k.conf:1: dump: takes the path of a folder", 0), 0u)
      << error;
  // A folder without a drive is refused by its form alone, unlike the well-formed paths below.
  EXPECT_FALSE(ParseConfigFile("curdir = MAPS\n", "k.conf", &error));
  EXPECT_EQ(error.rfind("k.conf:1: curdir: takes a drive", 0), 0u) << error;
  EXPECT_TRUE(
      ParseConfigFile("drive-b = /no/such\ncurdir = Q:\\\n", "k.conf", &error))
      << error;
}

TEST(ConfigFilePathTest, XdgConfigHomeElseHome) {
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  // With both set, HOME plays no part, and no "/.config" is put in between.
  EXPECT_EQ(
      UserConfigFilePath(env({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
      "/c/kazmap/kazmap.conf");
  EXPECT_EQ(UserConfigFilePath(env({{"HOME", "/h"}})),
            "/h/.config/kazmap/kazmap.conf");
  // A relative XDG_CONFIG_HOME is to be ignored.
  EXPECT_EQ(UserConfigFilePath(env({{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}})),
            "/h/.config/kazmap/kazmap.conf");
  // With neither set there is no path at all; ConfigFilePaths relies on the empty string to leave
  // the user's file out.
  EXPECT_EQ(UserConfigFilePath(env({})), "");
}

// The order is what counts: a setting in a later file wins, so the user's path has to come last.
TEST(ConfigFilePathTest, TheSystemsFoldersFirstTheUsersLast) {
  auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  using Paths = std::vector<std::string>;
  EXPECT_EQ(
      ConfigFilePaths(env({{"HOME", "/h"}})),
      (Paths{"/etc/xdg/kazmap/kazmap.conf", "/h/.config/kazmap/kazmap.conf"}));
  // An empty list means the default just as an unset one does. Without HOME or XDG_CONFIG_HOME no
  // user's path follows.
  EXPECT_EQ(ConfigFilePaths(env({{"XDG_CONFIG_DIRS", ""}})),
            (Paths{"/etc/xdg/kazmap/kazmap.conf"}));
  // "rel" and the empty piece between the colons drop out, and "/b/" comes before "/a" because the
  // list is walked from its end. The folder's own slash is kept, hence the double one in
  // "/b//kazmap".
  EXPECT_EQ(ConfigFilePaths(env({{"XDG_CONFIG_DIRS", "/a:rel::/b/"},
                                 {"XDG_CONFIG_HOME", "/c"}})),
            (Paths{"/b//kazmap/kazmap.conf", "/a/kazmap/kazmap.conf",
                   "/c/kazmap/kazmap.conf"}));
}

// Sets each variable in a different mix of sources: colors in all three, lines by option and file,
// mouse by environment and file, scale and drive-b in the file alone.
TEST(SettingLookupTest, OptionsOverEnvironmentOverFile) {
  std::string error;
  const auto line =
      ParseCommandLine({"--lines", "20", "--colors=8", "A"}, &error);
  ASSERT_TRUE(line);
  const auto file = ParseConfigFile(
      "lines = 25\nmouse = none\nscale = 2\ncolors = 16\ndrive-b = /no\n",
      "k.conf", &error);
  ASSERT_TRUE(file);
  const std::map<std::string, std::string> environment = {
      {"KAZMAP_MOUSE", "present"}, {"KAZMAP_COLORS", "16"}};
  // The lambda holds the environment map by reference, so the map must be declared before the
  // lookup and outlive it.
  const SettingLookup lookup(
      line->settings,
      [&environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
      },
      *file);
  EXPECT_STREQ(lookup.Get("KAZMAP_LINES"), "20");       // option over file
  EXPECT_STREQ(lookup.Get("KAZMAP_COLORS"), "8");       // option over all
  EXPECT_STREQ(lookup.Get("KAZMAP_MOUSE"), "present");  // environment
  EXPECT_STREQ(lookup.Get("KAZMAP_SCALE"), "2");        // file alone
  // Set by no source, so the answer is nullptr and not an empty string.
  EXPECT_EQ(lookup.Get("KAZMAP_DUMP"), nullptr);

  // A refusal names the source of the value.
  EXPECT_EQ(lookup.Explain("KAZMAP_DRIVE_B: takes an existing host folder, "
                           "not '/no'"),
            "k.conf:5: drive-b: takes an existing host folder, not '/no'");
  // 20 is a value lines does take; Explain never judges it, it only swaps the name before the
  // colon for the source.
  EXPECT_EQ(lookup.Explain("KAZMAP_LINES: takes 25 or 20, not '20'"),
            "--lines: takes 25 or 20, not '20'");
  // The environment's refusals already name what the user set, so the text must come back
  // unchanged.
  EXPECT_EQ(lookup.Explain("KAZMAP_MOUSE: takes present or none, not 'x'"),
            "KAZMAP_MOUSE: takes present or none, not 'x'");
  // A value as its source gave it.
  EXPECT_EQ(lookup.Describe("KAZMAP_LINES"), "--lines 20");
  EXPECT_EQ(lookup.Describe("KAZMAP_MOUSE"), "KAZMAP_MOUSE=present");
  EXPECT_EQ(lookup.Describe("KAZMAP_SCALE"), "scale = 2 at k.conf:3");
  // Unset gives an empty text, although SourceOf alone would report the environment.
  EXPECT_EQ(lookup.Describe("KAZMAP_DUMP"), "");
}

// Walks the same tables HelpText is built from, so a new setting or window key is covered without
// a change here.
TEST(HelpTextTest, NamesEveryOptionAndWindowKey) {
  const std::string help = HelpText();
  for (const SettingName& n : SettingNames()) {
    // Settings kept once per drive are not looked for name by name; the check for --drive-a below
    // speaks for them.
    if (n.decl->per_drive) continue;
    EXPECT_NE(help.find("--" + n.option), std::string::npos) << n.option;
    EXPECT_NE(help.find(n.variable), std::string::npos) << n.variable;
  }
  for (const WindowKeyRow& row : WindowKeyTable()) {
    // The line end and two blanks in front and the two blanks behind make sure the keys stand as
    // an entry of their own, not inside a sentence. With the words starting at column 19, this
    // asks for keys of at most 15 characters.
    EXPECT_NE(help.find("\n  " + std::string(row.keys) + "  "),
              std::string::npos)
        << row.keys;
  }
  EXPECT_NE(help.find("--drive-a"), std::string::npos);
  EXPECT_NE(help.find("--choose[=new|last]"), std::string::npos);
  EXPECT_NE(help.find("--open FILE.KAZ"), std::string::npos);
  EXPECT_NE(help.find("man kazmap"), std::string::npos);
  // Only the program's name is checked, as the version after it depends on the build.
  EXPECT_EQ(VersionText().rfind("kazmap ", 0), 0u);
}

}  // namespace
}  // namespace kazmap::host
