#include "host/window_choices.h"

#include <gtest/gtest.h>

#include <string>

#include "host/command_tail.h"

namespace kazmap::host {
namespace {

TEST(WindowTitleTest, TheFileAsTheProgramWillWriteIt) {
  struct Case {
    std::vector<std::string> words;
    std::string title;
  };
  const Case cases[] = {
      {{"stage1"}, "KAZMAP \u2014 STAGE1.KAZ"},
      // The whole tail, as the program reads it.
      {{"Stage1", "extra"}, "KAZMAP \u2014 STAGE1 EXTRA.KAZ"},
      {{"maps\\st2"}, "KAZMAP \u2014 MAPS\\ST2.KAZ"},
      {{"飛行空間"}, "KAZMAP \u2014 飛行空間.KAZ"},  // Shift-JIS kept as it is
      {{"ｶｻﾞ"}, "KAZMAP \u2014 ｶｻﾞ.KAZ"},
      {{}, "KAZMAP"},
      {{""}, "KAZMAP"},
  };
  for (const Case& c : cases) {
    pc98::Machine m;
    m.dos.SetCommandTail(FormCommandTail(c.words));
    EXPECT_EQ(WindowTitle(m), c.title) << c.title;
  }
  EXPECT_EQ(SavedTitle("KAZMAP \u2014 A.KAZ", "kazmap-20240101-120000.png"),
            "KAZMAP \u2014 A.KAZ \u2014 saved kazmap-20240101-120000.png");
}

TEST(DecideCloseTest, AsksWhileEditingAndBreaksOnlyWhenToldTo) {
  struct Case {
    bool awaiting_key;
    CloseAnswer answer;
    CloseStep step;
  };
  const Case cases[] = {
      // At the key prompt closing is the keystroke, without a question.
      {true, CloseAnswer::kNotAsked, CloseStep::kDeliver},
      {true, CloseAnswer::kKeepEditing, CloseStep::kDeliver},
      // While editing (or paused): ask first.
      {false, CloseAnswer::kNotAsked, CloseStep::kAsk},
      {false, CloseAnswer::kKeepEditing, CloseStep::kDrop},
      {false, CloseAnswer::kBreak, CloseStep::kDeliver},
      // No question could be shown: the close breaks, as it did without.
      {false, CloseAnswer::kNoQuestion, CloseStep::kDeliver},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideClose(c.awaiting_key, c.answer), c.step)
        << c.awaiting_key << " " << static_cast<int>(c.answer);
  }
}

}  // namespace
}  // namespace kazmap::host
