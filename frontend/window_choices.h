// The window's small decisions, apart from SDL: the title it shows and
// what closing it means.
#ifndef KAZMAP_FRONTEND_WINDOW_CHOICES_H_
#define KAZMAP_FRONTEND_WINDOW_CHOICES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/host_text.h"
#include "session/command_tail.h"

namespace kazmap::host {

// "KAZMAP — NAME.KAZ": the file the program will write for the name it
// takes from its command tail (the base name as the program reads and
// upper-cases it, and ".KAZ"), in UTF-8; plain "KAZMAP" when the tail
// holds no name.
std::string WindowTitle(const TargetName& target);
// The title for a moment after a screenshot: the title and the file saved.
std::string SavedTitle(const std::string& title, const std::string& file);
// The title while the start screen shows.
std::string StartTitle();
// The title in the old text property (WM_NAME), which window managers and
// tools read in the locale's own encoding or as Latin-1: printable ASCII
// in every locale, the dash as "-" and each other character as "?".
std::string PlainTitle(const std::string& utf8_title);

// Closing the window. At the key prompt it is the keystroke the prompt
// waits for; otherwise the program is still editing and its points are not
// written, so the user is asked first, and only a break asked for breaks.
enum class CloseAnswer : std::uint8_t {
  kNotAsked,     // the question has not been put yet
  kKeepEditing,  // "Keep editing", or the question put away unanswered
  kBreak,        // "Break without saving"
  kNoQuestion,   // the question could not be shown: close as without it
};
enum class CloseStep : std::uint8_t {
  kAsk,      // put the question, then decide again with its answer
  kDeliver,  // hand the machine the close (STOP, or the prompt's key)
  kDrop,     // nothing happens
};
CloseStep DecideClose(bool awaiting_key, CloseAnswer answer);

// The close question, which the window draws over its picture (never into
// the machine's planes) while it goes on answering its events: a box on
// the grid over the picture with two buttons, "Keep editing" first.
// Return and Escape keep editing, so that no key press alone loses the
// points; Tab and the arrows move between the buttons.
class CloseQuestion {
 public:
  enum class Key : std::uint8_t { kReturn, kEscape, kTab, kLeft, kRight };

  bool up() const { return up_; }
  // Puts the question up; asked again while it is up, it stays as it is.
  void Raise();
  // A key or a left click on a cell of the grid while the question is up:
  // the answer (the question then goes), or kNotAsked while it stays.
  CloseAnswer Press(Key key);
  CloseAnswer Click(int column, int row);
  int focus() const { return focus_; }

  // The box, on a panel of kColumns x kRows cells; `file` names what is
  // not saved.
  void Draw(TextPanel& panel, const std::string& file) const;

  static constexpr int kColumn = 12, kRow = 8, kColumns = 56, kRows = 8;
  // The buttons, in the box's cells: "Keep editing", "Break without
  // saving".
  static constexpr int kButtonRow = 5;
  struct Button {
    int column;
    int width;
  };
  static constexpr Button kButtons[2] = {{6, 16}, {29, 24}};

 private:
  CloseAnswer Put(CloseAnswer answer) {
    up_ = false;
    return answer;
  }
  bool up_ = false;
  int focus_ = 0;
};

// What the strip under the last screen says after a run from the
// launcher, until a key or a close: what happened, in English, then how
// to end; lines of at most `columns` cells.
struct RunResult {
  // The program's normal end saved `file` (UTF-8, as it names it) with
  // `points` points in `folder`; otherwise `line` says what happened (the
  // English line of the error or the break, or why the host stopped).
  bool saved = false;
  std::string file;
  std::string folder;
  int points = 0;
  std::string line;
};
std::vector<std::string> ResultLines(const RunResult& result, int columns);
// The title while the result shows.
std::string ResultTitle(const std::string& title, const RunResult& result);

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_WINDOW_CHOICES_H_
