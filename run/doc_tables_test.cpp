// The tables of the docs against the tables in the code that --help comes
// from (run/options_test.cpp holds --help to them): the settings in the
// README and in the manual page, the keys in doc/window.md and in the
// manual page. A row added, changed or dropped in the code and not in a
// doc, or the other way round, fails here with the rows the doc should
// hold.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/key_table.h"
#include "session/setting_table.h"

namespace kazmap::host {
namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(KAZMAP_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Replaced(std::string text, std::string_view from,
                     std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The table of a Markdown page that begins with `header`: its lines up to
// the first that is no table row.
std::string MarkdownTable(const std::string& page, const std::string& header) {
  const std::vector<std::string> lines = Lines(page);
  std::string table;
  bool in_table = false;
  for (const std::string& line : lines) {
    if (!in_table && line != header) continue;
    if (in_table && !line.starts_with("|")) break;
    in_table = true;
    table += line + "\n";
  }
  return table;
}

// A cell's text in Markdown: a pipe would end the cell.
std::string Cell(std::string_view text) {
  return Replaced(std::string(text), "|", "\\|");
}

// Text as the manual page writes it.
std::string Roff(std::string_view text) {
  std::string out = Replaced(std::string(text), "\\", "\\e");
  out = Replaced(out, "-", "\\-");
  return Replaced(out, "…", "..");
}

// The lines of one section of the manual page (.SH NAME to the next .SH).
std::vector<std::string> ManSection(const std::string& page,
                                    const std::string& name) {
  std::vector<std::string> section;
  bool in_section = false;
  for (const std::string& line : Lines(page)) {
    if (line.starts_with(".SH ")) {
      if (in_section) break;
      in_section = line == ".SH " + name;
      continue;
    }
    if (in_section) section.push_back(line);
  }
  EXPECT_FALSE(section.empty()) << "no section " << name;
  return section;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::string kSettingsHeader =
    "| option | variable | default | what it does |";

TEST(DocTablesTest, TheReadmesSettingsAreTheSettingTable) {
  std::string expected = kSettingsHeader + "\n|---|---|---|---|\n";
  for (const SettingSpec& decl : SettingTable()) {
    const std::string variable = decl.per_drive
                                     ? "`KAZMAP_DRIVE_A` … `KAZMAP_DRIVE_Z`"
                                     : "`" + std::string(decl.variable) + "`";
    expected += "| `" + Cell(decl.Synopsis()) + "` | " + variable + " | " +
                Cell(decl.default_value) + " | " + Cell(decl.help) + " |\n";
  }
  EXPECT_EQ(MarkdownTable(ReadSource("README.md"), kSettingsHeader), expected);
}

TEST(DocTablesTest, TheManualPagesSettingsAreTheSettingTable) {
  const std::string page = ReadSource("doc/kazmap.1");
  const std::vector<SettingSpec>& table = SettingTable();

  // ENVIRONMENT: a tag of each variable with what it takes, in order.
  std::vector<std::string> expected_tags;
  for (const SettingSpec& decl : table) {
    const std::string variable(decl.variable);
    if (decl.per_drive) {
      expected_tags.push_back(".BR " + variable + "A \" .. \" " + variable +
                              "Z");
      continue;
    }
    switch (decl.form) {
      case SettingSpec::Form::kChoice: {
        std::string values;
        for (std::string_view v : decl.NamedChoices()) {
          values += (values.empty() ? "" : " | ") + std::string(v);
        }
        expected_tags.push_back(".BR " + variable + "= " + values);
        break;
      }
      case SettingSpec::Form::kNumber:
        expected_tags.push_back(".BR " + variable + "= " +
                                std::to_string(decl.least) + " .. " +
                                std::to_string(decl.most));
        break;
      case SettingSpec::Form::kPath:
      case SettingSpec::Form::kCustom:
        expected_tags.push_back(".BI " + variable + "= " +
                                Roff(decl.value_name));
        break;
    }
  }
  std::vector<std::string> tags;
  const std::vector<std::string> environment = ManSection(page, "ENVIRONMENT");
  for (std::size_t i = 0; i + 1 < environment.size(); ++i) {
    const std::string& tag = environment[i + 1];
    if (environment[i] == ".TP" && tag.find("KAZMAP_") != std::string::npos) {
      tags.push_back(tag);
    }
  }
  EXPECT_EQ(Joined(tags), Joined(expected_tags));

  // OPTIONS: the long option of each variable, in order, and the
  // switches that alone mean yes.
  std::vector<std::string> expected_options;
  std::vector<std::string> switches;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SettingSpec& decl = table[i];
    const std::string option = Roff("--" + std::string(decl.option));
    const std::string variable(decl.variable);
    const char* end = i + 1 == table.size()   ? ")."
                      : i + 2 == table.size() ? ") and"
                                              : "),";
    if (decl.per_drive) {
      expected_options.push_back(".BR " + option + "a \" .. \" " + option +
                                 "z");
      expected_options.push_back("(" + variable + "A .. " + variable + "Z" +
                                 end);
    } else {
      expected_options.push_back(".B " + option);
      expected_options.push_back("(" + variable + end);
    }
    if (decl.is_switch) switches.push_back(option);
  }
  for (std::size_t i = 0; i < switches.size(); ++i) {
    if (i + 2 < switches.size()) {
      expected_options.push_back(".BR " + switches[i] + " ,");
    } else {
      expected_options.push_back(".B " + switches[i]);
      if (i + 2 == switches.size()) expected_options.push_back("and");
    }
  }
  expected_options.push_back("alone mean yes.");
  const std::string options = Joined(ManSection(page, "OPTIONS"));
  EXPECT_NE(options.find(Joined(expected_options)), std::string::npos)
      << "OPTIONS should list the settings' options so:\n"
      << Joined(expected_options);
}

TEST(DocTablesTest, TheWindowPagesKeysAreTheKeyTable) {
  const std::string page = ReadSource("doc/window.md");
  std::string pc_keys = "| PC key | PC-98 key |\n|---|---|\n";
  for (const PcKeyRow& row : PcKeyTable()) {
    pc_keys += "| " + Cell(row.pc_keys) + " | " + Cell(row.pc98_keys) + " |\n";
  }
  EXPECT_EQ(MarkdownTable(page, "| PC key | PC-98 key |"), pc_keys);
  std::string window_keys = "| key | does |\n|---|---|\n";
  for (const WindowKeyRow& row : WindowKeyTable()) {
    window_keys += "| " + Cell(row.keys) + " | " + Cell(row.does) + " |\n";
  }
  EXPECT_EQ(MarkdownTable(page, "| key | does |"), window_keys);
}

TEST(DocTablesTest, TheManualPagesKeysAreTheKeyTable) {
  const std::vector<std::string> keys =
      ManSection(ReadSource("doc/kazmap.1"), "KEYS");
  std::vector<std::string> table;
  for (const std::string& line : keys) {
    if (line == ".TS") table.clear();
    table.push_back(line);
    if (line == ".TE") break;
  }
  std::string expected = ".TS\nl l.\nPC key\tPC-98 key\n_\n";
  for (const PcKeyRow& row : PcKeyTable()) {
    expected += Roff(row.pc_keys) + "\t" + Roff(row.pc98_keys) + "\n";
  }
  expected += ".TE\n";
  EXPECT_EQ(Joined(table), expected);

  // The window's own keys, named in one sentence.
  const std::vector<WindowKeyRow>& window_keys = WindowKeyTable();
  std::string named;
  for (std::size_t i = 0; i < window_keys.size(); ++i) {
    named += (i == 0                        ? ""
              : i + 1 == window_keys.size() ? " and "
                                            : ", ") +
             Roff(window_keys[i].keys);
  }
  // The sentence may be wrapped anywhere between its words.
  const std::string sentence = named + " belong to the window";
  EXPECT_NE(Replaced(Joined(keys), "\n", " ").find(sentence), std::string::npos)
      << "KEYS should say: " << sentence;
}

}  // namespace
}  // namespace kazmap::host
