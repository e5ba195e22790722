// The start screen of a run from the launcher, apart from SDL: the maps of
// a folder, newest first with their points, to go on with; a field for a
// new map's name, checked with the program's own name rules as it is
// typed; a way to change the folder; and a question before an existing
// map is started afresh, so that nothing saved is cut unasked. It is drawn
// as a panel of 80 x 25 cells (pictures/host_text.h) and takes the keys, the
// text and the clicks the window hands it. The machine knows nothing of
// it: the program starts once a map is chosen.
#ifndef KAZMAP_FRONTEND_START_SCREEN_H_
#define KAZMAP_FRONTEND_START_SCREEN_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/map_names.h"
#include "pictures/host_text.h"

namespace kazmap::host {

inline constexpr int kStartColumns = 80;
inline constexpr int kStartRows = 25;

// What the screen asks of the host's folders; tests give their own.
struct StartFolders {
  // The maps of a folder, or nothing with the reason (ListMaps).
  std::function<std::optional<std::vector<MapEntry>>(const std::string&,
                                                     std::string*)>
      list;
  // The map the program would go on with for a name (FindMap).
  std::function<FoundMap(const std::string&, std::string_view)> find;
  // "~" and a relative folder typed in, as a full path.
  std::function<std::string(const std::string&)> expand;
  // A date and time for a listed map's time.
  std::function<std::string(std::int64_t)> format_time;
};

// What was chosen: the program runs NAME on a drive A that is FOLDER,
// going on with NAME.KAZ or starting afresh.
struct StartChoice {
  std::string folder;
  std::string name;
  bool go_on = false;
  bool operator==(const StartChoice&) const = default;
};

class StartScreen {
 public:
  enum class Key : std::uint8_t {
    kReturn,
    kEscape,
    kBackspace,
    kTab,
    kUp,
    kDown,
    kLeft,
    kRight,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kChangeFolder,  // F2
  };

  // Shows `folder`'s maps; with `name_first` (or when it holds none) the
  // name field has the keys, else the newest map is chosen. `message`
  // (when not empty) stands on the screen from the start: why a map
  // asked for could not be gone on with.
  StartScreen(std::string folder, StartFolders folders, bool name_first,
              std::string message = "");

  void Press(Key key);
  // Text typed (UTF-8); control characters are left out.
  void Type(std::string_view utf8);
  // A left click on the cell at (column, row), counted from 0.
  void Click(int column, int row);

  // The screen is done: a map chosen, or the user left it (Escape, or the
  // window closed: Leave).
  bool done() const { return choice_.has_value() || left_; }
  void Leave() { left_ = true; }
  const std::optional<StartChoice>& choice() const { return choice_; }
  const std::string& folder() const { return folder_; }

  // The 80 x 25 cells of the screen as it stands.
  void Draw(TextPanel& panel) const;

  // Where things stand on the screen (rows and columns from 0).
  static constexpr int kFolderRow = 2;
  static constexpr int kChangeColumn = 61;  // "[F2 Change folder]"
  static constexpr int kChangeWidth = 18;
  static constexpr int kNameRow = 4;
  static constexpr int kFieldColumn = 11;
  static constexpr int kFieldWidth = 30;
  static constexpr int kCheckRow = 5;
  static constexpr int kListTitleRow = 7;
  static constexpr int kListRow = 8;
  static constexpr int kListRows = 13;
  static constexpr int kMessageRow = 22;
  static constexpr int kHelpRow = 24;
  // The question before starting an existing map afresh: its box and its
  // three buttons on the button row.
  static constexpr int kAskRow = 9, kAskColumn = 8, kAskWidth = 64,
                       kAskHeight = 8;
  static constexpr int kAskButtonRow = kAskRow + 5;
  struct Button {
    int column;
    int width;
  };
  static constexpr Button kAskButtons[3] = {
      {12, 17}, {32, 16}, {51, 8}};  // Go on with it, Start afresh, Back

 private:
  enum class Mode : std::uint8_t { kMaps, kFolder, kAsk };
  enum class Focus : std::uint8_t { kName, kList };

  void Load(const std::string& folder);
  void Check();
  void StartNamed();
  void GoOnWithSelected();
  void Answer(int button);
  void Select(int index);
  void ApplyFolder();

  std::string folder_;
  StartFolders folders_;
  Mode mode_ = Mode::kMaps;
  Focus focus_ = Focus::kName;
  std::vector<MapEntry> maps_;
  int selected_ = 0;
  int first_shown_ = 0;
  std::string name_;
  NameCheck check_;
  FoundMap existing_;  // the typed name's map, as Check found it
  std::string folder_field_;
  int ask_focus_ = 0;
  std::string message_;
  std::optional<StartChoice> choice_;
  bool left_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_START_SCREEN_H_
