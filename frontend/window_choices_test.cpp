/*
 * Checks the window's title, close and result decisions on plain values and a text panel, without
 * opening a window. The close question is driven through its whole cycle: Raise puts it up, Press
 * or Click either leaves it up or gives an answer that puts it away, and it must be raised again
 * before it can answer again. Drawing and clicking are checked against the same button constants,
 * so the labels and the cells that react cannot drift apart.
 */
#include "frontend/window_choices.h"

#include <gtest/gtest.h>

#include <string>

#include "session/command_tail.h"

namespace kazmap::host {
namespace {

// The words pass through TargetNameFor first, so joining them with a space and upper-casing are
// checked together with the title.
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
    EXPECT_EQ(WindowTitle(TargetNameFor(c.words)), c.title) << c.title;
  }
  EXPECT_EQ(SavedTitle("KAZMAP \u2014 A.KAZ", "kazmap-20240101-120000.png"),
            "KAZMAP \u2014 A.KAZ \u2014 saved kazmap-20240101-120000.png");
}

// The key prompt outranks the answer: kKeepEditing delivers the close at the prompt but drops it
// while editing.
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
    // A scoped enum has no stream output of its own, hence the cast; a failure shows the answer's
    // number, such as 1 for kKeepEditing.
    EXPECT_EQ(DecideClose(c.awaiting_key, c.answer), c.step)
        << c.awaiting_key << " " << static_cast<int>(c.answer);
  }
}

TEST(PlainTitleTest, LegibleInEveryLocale) {
  EXPECT_EQ(PlainTitle("KAZMAP \u2014 STAGE1.KAZ"), "KAZMAP - STAGE1.KAZ");
  // Replacement goes by character, not byte: the two ideographs take six bytes in UTF-8 and give
  // two question marks.
  EXPECT_EQ(PlainTitle("KAZMAP \u2014 \u5730\u56f3.KAZ"), "KAZMAP - ??.KAZ");
  // A control character and a byte that can never occur in UTF-8 each become one question mark.
  EXPECT_EQ(PlainTitle("a\tb\xff"), "a?b?");
  EXPECT_EQ(PlainTitle(StartTitle()), "KAZMAP - choose a map");
}

TEST(CloseQuestionTest, NoKeyAloneBreaks) {
  using Key = CloseQuestion::Key;
  struct Case {
    std::vector<Key> keys;
    CloseAnswer answer;
  } cases[] = {
      {{Key::kReturn}, CloseAnswer::kKeepEditing},
      {{Key::kEscape}, CloseAnswer::kKeepEditing},
      {{Key::kTab, Key::kReturn}, CloseAnswer::kBreak},
      {{Key::kRight, Key::kLeft, Key::kReturn}, CloseAnswer::kKeepEditing},
      {{Key::kTab, Key::kEscape}, CloseAnswer::kKeepEditing},
  };
  for (const Case& c : cases) {
    CloseQuestion q;
    q.Raise();
    CloseAnswer answer = CloseAnswer::kNotAsked;
    for (Key k : c.keys) {
      // Fails if a key before the last one already answered: moving the focus must leave the
      // question up.
      ASSERT_TRUE(q.up());
      answer = q.Press(k);
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(q.up());
  }
  // Asked again while up: the same question, its focus kept.
  CloseQuestion q;
  q.Raise();
  q.Press(Key::kTab);
  // Had this reset the focus to 0, the Return below would keep editing instead of breaking.
  q.Raise();
  EXPECT_EQ(q.focus(), 1);
  EXPECT_EQ(q.Press(Key::kReturn), CloseAnswer::kBreak);
  EXPECT_EQ(q.Press(Key::kReturn), CloseAnswer::kNotAsked);  // put away
}

TEST(CloseQuestionTest, TheButtonsWhereTheyAreDrawn) {
  TextPanel panel(CloseQuestion::kColumns, CloseQuestion::kRows, {0, 0, 0});
  CloseQuestion q;
  q.Raise();
  q.Draw(panel, "STAGE1.KAZ");
  EXPECT_NE(panel.RowText(0).find("STAGE1.KAZ \u2014 not saved"),
            std::string::npos);
  const std::string buttons = panel.RowText(CloseQuestion::kButtonRow);
  const int keep = CloseQuestion::kButtons[0].column;
  const int stop = CloseQuestion::kButtons[1].column;
  // substr counts bytes while the button's column counts cells, so this relies on one byte per
  // cell in the row up to here.
  EXPECT_EQ(buttons.substr(static_cast<std::size_t>(keep), 16),
            "[ Keep editing ]");
  EXPECT_EQ(buttons.substr(static_cast<std::size_t>(stop), 24),
            "[ Break without saving ]");
  // Clicks use the grid's cells, not the box's, so the box's origin is added: row 8 + 5 = 13.
  const int row = CloseQuestion::kRow + CloseQuestion::kButtonRow;
  // One cell left of the first button, which starts at 12 + 6 = 18; a miss leaves the question up.
  EXPECT_EQ(q.Click(CloseQuestion::kColumn + keep - 1, row),
            CloseAnswer::kNotAsked);
  EXPECT_EQ(q.Click(CloseQuestion::kColumn + stop, row - 1),
            CloseAnswer::kNotAsked);
  // The last cell of the second button: it starts at 12 + 29 = 41 and is 24 wide, so it ends at
  // 64.
  EXPECT_EQ(q.Click(CloseQuestion::kColumn + stop + 23, row),
            CloseAnswer::kBreak);
  // The break answer put the question away, so it must be raised before another click can count.
  q.Raise();
  EXPECT_EQ(q.Click(CloseQuestion::kColumn + keep, row),
            CloseAnswer::kKeepEditing);
}

TEST(ResultLinesTest, WhatHappenedThenHowToEnd) {
  RunResult saved;
  saved.saved = true;
  saved.file = "STAGE1.KAZ";
  saved.folder = "~/Documents/kazmap";
  saved.points = 3;
  EXPECT_EQ(ResultLines(saved, 80),
            (std::vector<std::string>{
                "Saved STAGE1.KAZ with 3 points in ~/Documents/kazmap.",
                "Press a key or close the window to end."}));
  EXPECT_EQ(ResultTitle("KAZMAP \u2014 STAGE1.KAZ", saved),
            "KAZMAP \u2014 STAGE1.KAZ \u2014 saved");
  saved.points = 1;
  EXPECT_EQ(ResultLines(saved, 80)[0],
            "Saved STAGE1.KAZ with 1 point in ~/Documents/kazmap.");

  RunResult error;
  error.line =
      "the program ended with run-time error 76: a folder in the path of "
      "X\\Y.KAZ does not exist";
  EXPECT_EQ(ResultLines(error, 40),
            (std::vector<std::string>{
                "The program ended with run-time error",
                "76: a folder in the path of X\\Y.KAZ does", "not exist.",
                "Press a key or close the window to end."}));
  EXPECT_EQ(ResultTitle("KAZMAP \u2014 X.KAZ", error),
            "KAZMAP \u2014 X.KAZ \u2014 ended");
}

}  // namespace
}  // namespace kazmap::host
