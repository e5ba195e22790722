/*
 * Runs the mouse module over an emulated machine and compares the register words that reach its
 * driver, and those that come back, with expected log lines. A table drives most of it: each row
 * has a function that makes the calls, the complete traffic, both flags afterwards and the way the
 * run ends. Rows for the nine guarded routines without a driver are added in a loop. The remaining
 * tests read the console record to check the error 68 report and the location it gives. Each row
 * or run gets its own bench, because the module remembers a driver it has found.
 */
#include "mouse/mouse_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "mouse/call_sites.h"
#include "pc98/machine.h"
#include "pc98/mouse_driver.h"
#include "pc98/sjis.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/services_test_support.h"

namespace kazmap::mouse {
namespace {

using platform::Ending;

using platform::services_testing::KeyEveryStep;

pc98::MachineConfig Config(bool mouse_present) {
  pc98::MachineConfig c;
  c.mouse_present = mouse_present;
  return c;
}

// One machine with the module over it, the register traffic logged.
struct Bench {
  // The members are built in the order they are declared, not the order written here: the machine
  // before the services that use it, and those before the mouse module.
  explicit Bench(bool mouse_present)
      : machine(Config(mouse_present)), services(machine), mouse(services) {
    machine.SetFrontEnd(&host);
    // Logging is switched on before any flow runs, so the first presence test is recorded too.
    machine.mouse.EnableLog(true);
  }

  Ending Run(const std::function<void()>& flow) { return services.Run(flow); }

  std::vector<std::string> Traffic() const {
    std::vector<std::string> lines;
    for (const pc98::MouseLogEntry& e : machine.mouse.log()) {
      lines.push_back(pc98::FormatLogEntry(e));
    }
    return lines;
  }

  // Declared first, so it is destroyed last and outlives the machine that was given its address.
  KeyEveryStep host;
  pc98::Machine machine;
  platform::Services services;
  MouseModule mouse;
};

using Int16 = std::int16_t;

// Two groups of four uppercase hexadecimal digits joined by ":".
bool IsLocation(const std::string& s) {
  // The length is tested first, which makes reading s[4] valid.
  if (s.size() != 9 || s[4] != ':') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 4) continue;
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

const Ending kNormal{};
// The second value is the run-time error number that a missing driver raises.
const Ending kError68{Ending::Kind::kError, 68};

// Presence test and reset as the driver answers them.
const char kFound[] = "0 0 0 0 -> -1 2 0 0";
// A log line gives AX, BX, CX and DX going in and, after the arrow, coming back. AX tells the two
// answers apart: 0 means no driver.
const char kNotFound[] = "0 0 0 0 -> 0 0 0 0";

struct TrafficCase {
  const char* name;
  // Whether the machine is set up with a mouse driver.
  bool driver;
  // The calls; they may check the outputs they get.
  std::function<void(MouseModule&, pc98::Machine&)> calls;
  // Compared as a whole, so an extra call fails a row just as a missing one does.
  std::vector<std::string> traffic;  // the whole int33 log
  Int16 shown_after, present_after;
  // Rows that end normally leave this out; the ones without a driver set it to error 68.
  Ending ending = kNormal;
};

// The nine guarded routines, each called once with plain arguments.
void CallGuarded(MouseModule& mod, int which) {
  // The values matter little, since without a driver none of them reaches it. They are variables
  // because the routines take references.
  Int16 a = 1, b = 2, c = 3, d = 4, e = 5;
  // The numbers follow the order of the names in kGuarded below; the two must be changed together.
  switch (which) {
    case 0:
      mod.MouseReset();
      break;
    case 1:
      mod.MouseShow();
      break;
    case 2:
      mod.MouseHide();
      break;
    case 3:
      mod.MouseStatus(a, b, c, d);
      break;
    case 4:
      mod.MouseSetPos(a, b);
      break;
    case 5:
      mod.MouseRange(a, b, c, d);
      break;
    case 6:
      mod.MousePressInfo(a, b, c, d, e);
      break;
    case 7:
      mod.MouseReleaseInfo(a, b, c, d, e);
      break;
    case 8:
      mod.MouseTextCursor(a);
      break;
  }
}

std::vector<TrafficCase> TrafficCases() {
  std::vector<TrafficCase> cases = {
      {"editor start-up, then one reading",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         // Two identical lines open this row's traffic: the presence test made by the first
         // guarded call, then the reset itself.
         mod.MouseReset();
         Int16 vmin = 0, hmin = 0, vmax = 383, hmax = 511;
         mod.MouseRange(vmin, hmin, vmax, hmax);
         Int16 v = 173, h = 240;
         mod.MouseSetPos(v, h);
         mod.MouseShow();
         // 5 is neither 0 nor -1, so the checks below show that both outputs were really written.
         Int16 left = 5, right = 5;
         mod.MouseStatus(v, h, left, right);
         EXPECT_EQ(v, 173);
         EXPECT_EQ(h, 240);
         EXPECT_EQ(left, 0);
         EXPECT_EQ(right, 0);
       },
       {kFound, kFound, "7 0 0 511 -> 7 0 0 511", "8 0 0 383 -> 8 0 0 383",
        "4 0 240 173 -> 4 0 240 173", "1 0 0 0 -> 1 0 0 0",
        "3 0 0 0 -> 3 0 240 173"},
       -1,
       -1},
      {"show twice",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         mod.MouseShow();
         mod.MouseShow();
       },
       {kFound, "1 0 0 0 -> 1 0 0 0"},
       -1,
       -1},
      {"hide before show",
       true,
       [](MouseModule& mod, pc98::Machine&) { mod.MouseHide(); },
       {kFound},
       0,
       -1},
      {"hide twice",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         mod.MouseShow();
         mod.MouseHide();
         mod.MouseHide();
         // The second hide sends nothing, but this show does, because the first hide has cleared
         // the flag.
         mod.MouseShow();
       },
       {kFound, "1 0 0 0 -> 1 0 0 0", "2 0 0 0 -> 2 0 0 0",
        "1 0 0 0 -> 1 0 0 0"},
       -1,
       -1},
      {"button word 3: both buttons",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         // Buttons 0 and 1 give the bits 1 and 2, together the word 3. The position read is the
         // one the driver holds when nothing has moved the pointer.
         m.mouse.Press(0);
         m.mouse.Press(1);
         Int16 v = 0, h = 0, left = 0, right = 0;
         mod.MouseStatus(v, h, left, right);
         EXPECT_EQ(left, -1);
         EXPECT_EQ(right, -1);
         EXPECT_EQ(v, 200);
         EXPECT_EQ(h, 320);
       },
       {kFound, "3 0 0 0 -> 3 3 320 200"},
       0,
       -1},
      {"button word 4: neither left nor right",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         m.mouse.Press(2);
         // Both start at -1, so the zeros expected below must come from the routine.
         Int16 v = 0, h = 0, left = -1, right = -1;
         mod.MouseStatus(v, h, left, right);
         EXPECT_EQ(left, 0);
         EXPECT_EQ(right, 0);
       },
       {kFound, "3 0 0 0 -> 3 4 320 200"},
       0,
       -1},
      {"no driver: every presence test asks again",
       false,
       [](MouseModule& mod, pc98::Machine&) {
         // Three tests give three log lines, since a negative answer is not kept.
         for (int i = 0; i < 3; ++i) EXPECT_EQ(mod.MouseExists(), 0);
       },
       {kNotFound, kNotFound, kNotFound},
       0,
       0},
      {"a found driver is asked once",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         for (int i = 0; i < 3; ++i) EXPECT_EQ(mod.MouseExists(), -1);
         // The second line of the traffic is this reset; the three tests before it account for
         // only one.
         mod.MouseReset();
       },
       {kFound, kFound},
       0,
       -1},
      {"text pointer mode 0 while shown",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         mod.MouseShow();
         Int16 mode = 0;
         // The order in the log matters: function 2 hides the pointer before function 0 resets the
         // driver.
         mod.MouseTextCursor(mode);
       },
       {kFound, "1 0 0 0 -> 1 0 0 0", "2 0 0 0 -> 2 0 0 0", kFound},
       0,
       -1},
      {"text pointer mode 1 while shown clears the screen",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         mod.MouseShow();
         // A dot and a letter are put on the screen first, so the checks below can see that both
         // graphics and text were cleared.
         m.graphics.Set(5, 5, 3);
         m.text.WriteSingle(2, 2, 'A', 7);
         Int16 mode = 1;
         mod.MouseTextCursor(mode);
         EXPECT_EQ(m.graphics.Get(5, 5), 0);
         EXPECT_EQ(m.text.at(2, 2).code, ' ');
         EXPECT_FALSE(m.mouse.shown());
       },
       {kFound, "1 0 0 0 -> 1 0 0 0", "2 0 0 0 -> 2 0 0 0",
        "10 0 28927 1280 -> 10 0 28927 1280"},
       0,
       -1},
      {"text pointer mode 1 while hidden",
       true,
       [](MouseModule& mod, pc98::Machine&) {
         Int16 mode = 1;
         mod.MouseTextCursor(mode);
       },
       {kFound, "10 0 28927 1280 -> 10 0 28927 1280"},
       0,
       -1},
      {"MouseCall ax=3: raw words, no presence test",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         m.mouse.Move(100, 50);
         m.mouse.Press(0);
         // Buttons 0 and 2 give 1 + 4 = 5, the raw word that MouseCall hands back without turning
         // it into flags.
         m.mouse.Press(2);
         Int16 ax = 3, bx = 0, cx = 0, dx = 0;
         mod.MouseCall(ax, bx, cx, dx);
         EXPECT_EQ(ax, 3);
         EXPECT_EQ(bx, 5);
         EXPECT_EQ(cx, 100);
         EXPECT_EQ(dx, 50);
       },
       {"3 0 0 0 -> 3 5 100 50"},
       0,
       0},
      {"MouseCall leaves MouseShown alone",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         mod.MouseShow();
         Int16 ax = 2, bx = 0, cx = 0, dx = 0;
         mod.MouseCall(ax, bx, cx, dx);
         EXPECT_FALSE(m.mouse.shown());
         // The raw call hid the pointer behind the module's back. The flag is still -1, so this
         // show sends nothing and the log ends with function 2.
         mod.MouseShow();  // the module still counts it as shown
       },
       {kFound, "1 0 0 0 -> 1 0 0 0", "2 0 0 0 -> 2 0 0 0"},
       -1,
       -1},
      {"range and position go unchanged, vertical first",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         // Both pairs have the larger limit first, and one limit is negative, to show that the
         // module neither sorts nor corrects them.
         Int16 vmin = 383, hmin = 511, vmax = -7, hmax = 0;
         mod.MouseRange(vmin, hmin, vmax, hmax);
         // The driver's CX and DX land in the caller's variables.
         EXPECT_EQ(vmin, 383);
         EXPECT_EQ(hmin, 511);
         EXPECT_EQ(vmax, -7);
         EXPECT_EQ(hmax, 0);
         Int16 v = 900, h = -900;
         mod.MouseSetPos(v, h);
         EXPECT_EQ(v, 900);
         EXPECT_EQ(h, -900);
         // The driver itself holds the pointer inside the limits: -900 across ends at 0 and 900
         // down at 383. The caller's variables still keep the values sent.
         EXPECT_EQ(m.mouse.x(), 0);
         EXPECT_EQ(m.mouse.y(), 383);
       },
       {kFound, "7 0 511 0 -> 7 0 511 0", "8 0 383 -7 -> 8 0 383 -7",
        "4 0 -900 900 -> 4 0 -900 900"},
       0,
       -1},
      {"press and release information",
       true,
       [](MouseModule& mod, pc98::Machine& m) {
         // The presence test resets the driver, so it is made before the presses; otherwise it
         // would fall between them and the reading of their counts.
         EXPECT_EQ(mod.MouseExists(), -1);
         m.mouse.Move(10, 20);
         m.mouse.Press(0);
         m.mouse.Release(0);
         m.mouse.Move(30, 40);
         m.mouse.Press(0);
         m.mouse.Press(1);
         Int16 button = 0, v = 0, h = 0, left = 0, right = 0;
         mod.MousePressInfo(button, v, h, left, right);
         // Button 0 was pressed twice, the last time at (30, 40). Both buttons are down by now, so
         // AX comes back as 3.
         EXPECT_EQ(button, 2);
         EXPECT_EQ(v, 40);
         EXPECT_EQ(h, 30);
         EXPECT_EQ(left, -1);
         EXPECT_EQ(right, -1);
         // The press count has replaced the button number in this variable, so it is set again
         // before the next question.
         button = 0;
         mod.MouseReleaseInfo(button, v, h, left, right);
         EXPECT_EQ(button, 1);
         EXPECT_EQ(v, 20);
         EXPECT_EQ(h, 10);
         // Button 1 has never been released, so its count is 0. Button 0 is let go just before the
         // call, which leaves only the right one held and AX at 2.
         button = 1;
         m.mouse.Release(0);
         mod.MouseReleaseInfo(button, v, h, left, right);
         EXPECT_EQ(button, 0);
         EXPECT_EQ(left, 0);
         EXPECT_EQ(right, -1);
       },
       {kFound, "5 0 0 0 -> 3 2 30 40", "6 0 0 0 -> 3 1 10 20",
        "6 1 0 0 -> 2 0 0 0"},
       0,
       -1},
  };

  // The names stand in the order of the cases in CallGuarded, and the index of the loop serves
  // both.
  const char* const kGuarded[] = {
      "MouseReset",     "MouseShow",        "MouseHide",
      "MouseStatus",    "MouseSetPos",      "MouseRange",
      "MousePressInfo", "MouseReleaseInfo", "MouseTextCursor"};
  for (int which = 0; which < 9; ++which) {
    cases.push_back({kGuarded[which],
                     false,
                     [which](MouseModule& mod, pc98::Machine&) {
                       CallGuarded(mod, which);
                       // Reached only if the routine returns, so it catches a guard that reports
                       // the error but lets the call go on.
                       ADD_FAILURE() << "returned without a driver";
                     },
                     {kNotFound},  // the presence test, then nothing of its own
                     0,
                     0,
                     kError68});
  }
  return cases;
}

TEST(MouseModuleTest, RegisterTraffic) {
  for (const TrafficCase& c : TrafficCases()) {
    SCOPED_TRACE(c.name);
    // A new bench for every row, so neither flag nor any log line carries over from the row
    // before.
    Bench bench(c.driver);
    const Ending ending =
        bench.Run([&] { c.calls(bench.mouse, bench.machine); });
    EXPECT_EQ(ending, c.ending);
    EXPECT_EQ(bench.Traffic(), c.traffic);
    EXPECT_EQ(bench.mouse.mouse_shown(), c.shown_after);
    EXPECT_EQ(bench.mouse.mouse_present(), c.present_after);
  }
}

TEST(MouseModuleTest, NoDriverReportsError68FromTheMouseModule) {
  Bench bench(false);
  std::size_t before = 0;
  const Ending ending = bench.Run([&] {
    // Output written before the flow began is left out of the check by remembering where the
    // record stood.
    before = bench.machine.console.output_record().size();
    bench.mouse.MouseReset();
  });
  EXPECT_EQ(ending, kError68);

  const std::vector<std::uint8_t>& record =
      bench.machine.console.output_record();
  const std::string out(record.begin() + static_cast<std::ptrdiff_t>(before),
                        record.end());
  const std::string head =
      "\r\n" + pc98::Utf8ToSjis("デバイスが準備されていません(ERR=68)") +
      "\r\nmodule=mouse    at address ";
  // The 11 are the nine characters of the location and the line end after it. Asserting the length
  // also keeps the substr calls below from starting past the end, which would throw.
  ASSERT_GE(out.size(), head.size() + 11);
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_TRUE(IsLocation(out.substr(head.size(), 9)))
      << out.substr(head.size(), 9);
  // The report line ends, and the key prompt follows on its own line.
  const std::string tail =
      "\r\n\r\n" + pc98::Utf8ToSjis("何かキーを押してください") + "\r\n";
  EXPECT_EQ(out.substr(head.size() + 9, tail.size()), tail);
  // The mouse part is declared without the line field, so no such text may appear.
  EXPECT_EQ(out.find("line="), std::string::npos);
  EXPECT_EQ(bench.Traffic(), std::vector<std::string>{kNotFound});
}

// The module's place in the reports, the same for every build, build folder
// and compiler, as long as a routine keeps its name.
TEST(MouseModuleTest, EachRoutineHasItsFixedLocation) {
  const struct {
    platform::CallSite site;
    const char* location;
  } cases[] = {
      {kMouseResetSite, "0002:3C93"},
      {kMouseTextCursorSite, "0002:4214"},
  };
  for (const auto& c : cases) {
    // Four digits, a colon, four digits and the closing zero need 10 characters, so 16 are enough.
    char shown[16];
    std::snprintf(shown, sizeof shown, "%04X:%04X", unsigned{c.site.segment()},
                  unsigned{c.site.offset()});
    EXPECT_EQ(std::string(shown), c.location);
    // The addresses are compared, not the contents: a site must refer to the one shared part, not
    // to a copy of it.
    EXPECT_EQ(&c.site.part(), &kMouseModulePart) << c.location;
  }
  EXPECT_EQ(kMouseModulePart.report_name, "mouse   ");
  EXPECT_FALSE(kMouseModulePart.reports_line);
}

TEST(MouseModuleTest, ErrorLocationNamesTheGuardedRoutine) {
  // Each guarded routine reports its own location, the same from run to run.
  std::vector<std::string> locations;
  for (int run = 0; run < 2; ++run) {
    // 0 is MouseReset and 3 is MouseStatus, so the list fills as reset, status, reset, status over
    // the two runs.
    for (int which : {0, 3}) {
      Bench bench(false);
      bench.Run([&] { CallGuarded(bench.mouse, which); });
      const std::vector<std::uint8_t>& r =
          bench.machine.console.output_record();
      const std::string out(r.begin(), r.end());
      const std::size_t at = out.find(" at address ");
      // Leaving the test here also protects the indexing after the loops, which needs all four
      // locations.
      ASSERT_NE(at, std::string::npos);
      // " at address " is 12 characters long, and the location after it takes 9.
      locations.push_back(out.substr(at + 12, 9));
    }
  }
  // Neighbours come from different routines and must differ; entries two apart come from the same
  // routine in separate runs and must agree.
  EXPECT_NE(locations[0], locations[1]);
  EXPECT_EQ(locations[0], locations[2]);
  EXPECT_EQ(locations[1], locations[3]);
}

}  // namespace
}  // namespace kazmap::mouse
