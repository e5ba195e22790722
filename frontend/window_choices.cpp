/*
 * Makes the texts for the window's title and for the end of a run, and settles what a wish to
 * close the window leads to. DecideClose turns that wish and an answer into a step. CloseQuestion
 * holds the question's state from Raise on, and Press and Click return the same kind of answer
 * that DecideClose takes.
 */
#include "frontend/window_choices.h"

#include "pc98/utf8.h"

namespace kazmap::host {

namespace {

constexpr const char* kName = "KAZMAP";
constexpr const char* kDash = " \u2014 ";

}  // namespace

std::string WindowTitle(const TargetName& target) {
  if (target.base.empty()) return kName;
  return std::string(kName) + kDash + target.file;
}

std::string SavedTitle(const std::string& title, const std::string& file) {
  return title + kDash + "saved " + file;
}

std::string StartTitle() { return std::string(kName) + kDash + "choose a map"; }

std::string PlainTitle(const std::string& utf8_title) {
  std::string plain;
  for (std::string_view c : pc98::Utf8Characters(utf8_title)) {
    const auto b = static_cast<unsigned char>(c[0]);
    if (c == "\u2014" || c == "\u2013") {
      plain += '-';
    } else if (c.size() == 1 && b >= 0x20 && b < 0x7F) {
      plain += c;
    } else {
      plain += '?';
    }
  }
  return plain;
}

// A program waiting for a key outranks the answer: the close is delivered without a question.
CloseStep DecideClose(bool awaiting_key, CloseAnswer answer) {
  if (awaiting_key) return CloseStep::kDeliver;
  switch (answer) {
    case CloseAnswer::kNotAsked:
      return CloseStep::kAsk;
    case CloseAnswer::kKeepEditing:
      return CloseStep::kDrop;
    case CloseAnswer::kBreak:
    case CloseAnswer::kNoQuestion:
      return CloseStep::kDeliver;
  }
  return CloseStep::kDeliver;
}

namespace {

constexpr pc98::Rgb kBoxBack{0, 0, 128};
constexpr pc98::Rgb kBoxTitle{0, 204, 204};
constexpr pc98::Rgb kBoxText{255, 255, 255};
constexpr pc98::Rgb kBoxDim{170, 170, 170};

}  // namespace

// Raising it again while it is up keeps the focus where the user moved it. A new question starts
// on "Keep editing", so a bare Return does not break the program.
void CloseQuestion::Raise() {
  if (up_) return;
  up_ = true;
  focus_ = 0;
}

CloseAnswer CloseQuestion::Press(Key key) {
  if (!up_) return CloseAnswer::kNotAsked;
  switch (key) {
    case Key::kReturn:
      return Put(focus_ == 1 ? CloseAnswer::kBreak : CloseAnswer::kKeepEditing);
    case Key::kEscape:
      return Put(CloseAnswer::kKeepEditing);
    case Key::kTab:
    case Key::kLeft:
    case Key::kRight:
      focus_ = 1 - focus_;
      break;
  }
  // Moving the focus is no answer yet, and the question stays up.
  return CloseAnswer::kNotAsked;
}

// Clicks come in the cells of the screen, while the buttons count from the box's corner; hence
// kRow and kColumn are added here but not in Draw, whose panel is the box alone.
CloseAnswer CloseQuestion::Click(int column, int row) {
  if (!up_ || row != kRow + kButtonRow) return CloseAnswer::kNotAsked;
  for (int i = 0; i < 2; ++i) {
    const int x = kColumn + kButtons[i].column;
    if (column >= x && column < x + kButtons[i].width) {
      return Put(i == 1 ? CloseAnswer::kBreak : CloseAnswer::kKeepEditing);
    }
  }
  return CloseAnswer::kNotAsked;
}

void CloseQuestion::Draw(TextPanel& panel, const std::string& file) const {
  panel.Fill(0, 0, kColumns, kRows, kBoxBack);
  panel.Fill(0, 0, kColumns, 1, kBoxTitle);
  panel.Write(1, 0, FitText(file + " \u2014 not saved", kColumns - 2), kBoxBack,
              kBoxTitle);
  panel.Write(2, 2, "The points are written only when the space key ends",
              kBoxText, kBoxBack);
  panel.Write(2, 3, "the editing. Break the program now, without saving?",
              kBoxText, kBoxBack);
  const char* labels[2] = {"[ Keep editing ]", "[ Break without saving ]"};
  for (int i = 0; i < 2; ++i) {
    const bool focused = i == focus_;
    panel.Write(kButtons[i].column, kButtonRow, labels[i],
                focused ? kBoxBack : kBoxText, focused ? kBoxTitle : kBoxBack);
  }
  panel.Write(2, 7, "Return or Esc: keep editing   Tab: the other button",
              kBoxDim, kBoxBack);
}

std::vector<std::string> ResultLines(const RunResult& result, int columns) {
  std::string what;
  if (result.saved) {
    what = "Saved " + result.file + " with " + std::to_string(result.points) +
           (result.points == 1 ? " point" : " points") + " in " +
           result.folder + ".";
  } else if (result.line.empty()) {
    what = "The program has ended.";
  } else {
    what = result.line;
    // The line is not empty in this branch, so its first and last characters exist. Only a to z
    // are raised, by 32: 'e' (101) becomes 'E' (69).
    if (what[0] >= 'a' && what[0] <= 'z')
      what[0] = static_cast<char>(what[0] - 32);
    if (what.back() != '.') what += '.';
  }
  std::vector<std::string> lines = WrapText(what, columns);
  lines.push_back("Press a key or close the window to end.");
  return lines;
}

std::string ResultTitle(const std::string& title, const RunResult& result) {
  if (result.saved) return title + kDash + "saved";
  return title + kDash + "ended";
}

}  // namespace kazmap::host
