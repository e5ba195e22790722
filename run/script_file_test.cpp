#include "run/script_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/registers.h"
#include "session/front_end.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

// What a mouse reading (function 3) gives: buttons, x, y.
struct Reading {
  int buttons, x, y;
  bool operator==(const Reading&) const = default;
};

Reading ReadMouse(pc98::Machine& m) {
  pc98::Registers r;
  r.ax = 3;
  m.Interrupt(0x33, r);
  return {r.bx, static_cast<std::int16_t>(r.cx),
          static_cast<std::int16_t>(r.dx)};
}

// --- The script file, read a line at a time --------------------------------

std::vector<ScriptCommand> AllOf(ScriptSource& source, std::string* error) {
  std::vector<ScriptCommand> out;
  ScriptCommand c;
  while (source.Next(&c, error)) out.push_back(c);
  return out;
}

bool SameCommands(const std::vector<ScriptCommand>& a,
                  const std::vector<ScriptCommand>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].line != b[i].line || a[i].x != b[i].x ||
        a[i].y != b[i].y || a[i].count != b[i].count ||
        a[i].keys != b[i].keys || a[i].button != b[i].button) {
      return false;
    }
  }
  return true;
}

TEST(ScriptFileTest, ReadsTheCommandsParseScriptReads) {
  kazmap::testing::TempFolder dir;
  // Lines across the read blocks, CR LF ends, no end after the last.
  std::string text = "# a run\r\n\nmove 240 173\r\n";
  for (int i = 0; i < 5000; ++i) {
    text += "move " + std::to_string(i % 500) + " 7\nclick left\n";
  }
  text += "type  a b\nkey space";
  const auto path = dir.path() / "script.txt";
  kazmap::testing::WriteAll(path, text);
  std::string error;
  auto file = ScriptFile::Open(path.string(), &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->CheckAll(&error)) << error;
  const auto read = AllOf(*file, &error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(SameCommands(read, *ParseScript(text, &error)));
  EXPECT_EQ(read.size(), 10003u);
}

TEST(ScriptFileTest, ARegularFileIsCheckedBeforeTheRun) {
  kazmap::testing::TempFolder dir;
  const auto path = dir.path() / "bad.txt";
  kazmap::testing::WriteAll(path, "# ok\nmove 1 2\njump 3\nclose\n");
  std::string error;
  auto file = ScriptFile::Open(path.string(), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->CheckAll(&error));
  EXPECT_EQ(error, "line 3: jump 3");
  // A line past the limit, found before the rest is read.
  kazmap::testing::WriteAll(path, std::string("wait 1\n").append(100000, 'z'));
  file = ScriptFile::Open(path.string(), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->CheckAll(&error));
  EXPECT_EQ(error, std::string("line 2: longer than 4096 bytes: ")
                       .append(80, 'z')
                       .append("..."));
  // A folder is no script.
  EXPECT_EQ(ScriptFile::Open(dir.path().string(), &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ScriptFile::Open((dir.path() / "none").string(), &error), nullptr);
}

// A pipe or a device is read once, as the steps come: a bad line stops
// the run when it is reached.
TEST(ScriptFileTest, APipeIsCheckedAsItIsRead) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string text = "move 1 2\nwait 1\nbad line\nclose\n";
  ASSERT_EQ(::write(ends[1], text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
  ::close(ends[1]);
  std::string error;
  auto file =
      ScriptFile::Open("/proc/self/fd/" + std::to_string(ends[0]), &error);
  ::close(ends[0]);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->CheckAll(&error));
  pc98::Machine m;
  ScriptFrontEnd host(*file);
  m.SetFrontEnd(&host);
  EXPECT_EQ(ReadMouse(m), (Reading{0, 1, 2}));
  ReadMouse(m);
  try {
    ReadMouse(m);
    ADD_FAILURE() << "the bad line did not stop the run";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.reason, HostStop::Reason::kScriptRefused);
    EXPECT_EQ(stop.message, "KAZMAP_SCRIPT: line 3: bad line");
  }
}

// An endless file of no line ends is refused at its first line's limit.
TEST(ScriptFileTest, AnEndlessLineIsRefusedAtTheLimit) {
  std::string error;
  auto file = ScriptFile::Open("/dev/zero", &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->CheckAll(&error));
  ScriptCommand c;
  EXPECT_FALSE(file->Next(&c, &error));
  EXPECT_EQ(error.rfind("line 1: longer than 4096 bytes: \\x00\\x00", 0), 0u)
      << error;
  // And stays ended.
  EXPECT_FALSE(file->Next(&c, &error));
}

}  // namespace
}  // namespace kazmap::host
