/*
 * Turns keys, typed text and clicks into one StartChoice, or into leaving without one, and draws
 * the screen from the same state. Press, Type and Click act by mode_: the maps with the name
 * field, the folder field, or the question. A change of name_ or folder_ is followed by Check, and
 * StartNamed, Answer and Draw rely on the check_ and existing_ it left without asking the host
 * again. The choice is made in StartNamed, GoOnWithSelected or Answer; once done() holds, further
 * input is ignored.
 */
#include "frontend/start_screen.h"

#include <algorithm>

#include "pc98/utf8.h"

namespace kazmap::host {

namespace {

constexpr pc98::Rgb kBack{0, 0, 0};
constexpr pc98::Rgb kText{230, 230, 230};
constexpr pc98::Rgb kDim{140, 140, 140};
constexpr pc98::Rgb kTitleBack{0, 0, 170};
constexpr pc98::Rgb kWhite{255, 255, 255};
constexpr pc98::Rgb kAccent{0, 204, 204};
constexpr pc98::Rgb kFieldBack{48, 48, 48};
constexpr pc98::Rgb kGood{96, 224, 96};
constexpr pc98::Rgb kBad{255, 112, 112};
constexpr pc98::Rgb kNote{255, 224, 0};
constexpr pc98::Rgb kBoxBack{0, 0, 128};

// Goes by whole UTF-8 characters and drops one-byte ones below 0x20 and 0x7F, so a longer
// character keeps all its bytes.
std::string WithoutControls(std::string_view utf8) {
  std::string out;
  for (std::string_view c : pc98::Utf8Characters(utf8)) {
    const auto b = static_cast<unsigned char>(c[0]);
    if (c.size() == 1 && (b < 0x20 || b == 0x7F)) continue;
    out += c;
  }
  return out;
}

// Cuts as many bytes as the last character holds: a kanji goes with its 3 bytes at one press. An
// empty text stays as it is.
void DropLastCharacter(std::string& text) {
  const std::vector<std::string_view> chars = pc98::Utf8Characters(text);
  if (!chars.empty()) text.resize(text.size() - chars.back().size());
}

std::string Points(int n) {
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

}  // namespace

// A message handed in outranks the reason why the folder could not be read. A failed listing
// leaves maps_ empty, which puts the focus on the name field even without name_first.
StartScreen::StartScreen(std::string folder, StartFolders folders,
                         bool name_first, std::string message)
    : folders_(std::move(folders)), message_(std::move(message)) {
  folder_ = folder;
  std::string why;
  // The parameter `folders` has been moved from by now, so the listing must go through the member.
  if (auto maps = folders_.list(folder_, &why)) {
    maps_ = std::move(*maps);
  } else if (message_.empty()) {
    message_ = "cannot read " + folder_ + ": " + why;
  }
  focus_ = name_first || maps_.empty() ? Focus::kName : Focus::kList;
  Check();
}

// Must run after each change of name_ or folder_. A refused name is not looked up and gets an
// empty FoundMap, so that what was found for an earlier name does not linger.
void StartScreen::Check() {
  check_ = CheckMapName(name_);
  existing_ = check_.ok ? folders_.find(folder_, name_) : FoundMap{};
}

// Accepts an index past either end and clamps it, which lets the page keys add or take a full page
// without a check. The view then scrolls just far enough: with 13 rows and first_shown_ at 0,
// selecting 13 gives 13 - 13 + 1 = 1, so maps 1 to 13 show. An empty list has to leave first, as
// clamp needs an upper bound not below the lower one.
void StartScreen::Select(int index) {
  if (maps_.empty()) return;
  selected_ = std::clamp(index, 0, static_cast<int>(maps_.size()) - 1);
  if (selected_ < first_shown_) first_shown_ = selected_;
  if (selected_ >= first_shown_ + kListRows) {
    first_shown_ = selected_ - kListRows + 1;
  }
}

void StartScreen::StartNamed() {
  if (!check_.ok) {
    message_ = check_.reason;
    return;
  }
  // Trouble alone is enough to ask, even if the map does not count as found.
  if (existing_.found || !existing_.trouble.empty()) {
    mode_ = Mode::kAsk;
    // "Go on with it" is off for a map with trouble, so the focus starts on "Start afresh" there.
    ask_focus_ = existing_.trouble.empty() ? 0 : 1;
    return;
  }
  choice_ = StartChoice{folder_, name_, false};
}

// Asks nothing, since going on replaces no map. One with trouble is not chosen; its reason goes to
// the message row and the screen stays.
void StartScreen::GoOnWithSelected() {
  if (maps_.empty()) return;
  const MapEntry& map = maps_[static_cast<std::size_t>(selected_)];
  if (!map.trouble.empty()) {
    message_ = map.host_name + ": " + map.trouble;
    return;
  }
  choice_ = StartChoice{folder_, map.name, true};
}

// Buttons count from 0 in the order of kAskButtons. Button 0 does nothing while the map has
// trouble, and the question stays up. Going back keeps name_ and existing_, so Return can raise
// the same question again.
void StartScreen::Answer(int button) {
  switch (button) {
    case 0:
      if (existing_.trouble.empty())
        choice_ = StartChoice{folder_, name_, true};
      break;
    case 1:
      choice_ = StartChoice{folder_, name_, false};
      break;
    default:
      mode_ = Mode::kMaps;
      break;
  }
}

// Lists the new folder before touching folder_ or maps_: after a failure the old maps still stand,
// and the mode stays kFolder with the typed text there to be corrected.
void StartScreen::ApplyFolder() {
  const std::string folder = folders_.expand(folder_field_);
  std::string why;
  auto maps = folders_.list(folder, &why);
  if (!maps) {
    message_ = "cannot read " + folder + ": " + why;
    return;
  }
  folder_ = folder;
  maps_ = std::move(*maps);
  // The old positions could lie past the end of a shorter list.
  selected_ = 0;
  first_shown_ = 0;
  mode_ = Mode::kMaps;
  message_.clear();
  if (maps_.empty()) focus_ = Focus::kName;
  // The typed name is looked up again, as it may exist in one folder and not in the other.
  Check();
}

void StartScreen::Press(Key key) {
  if (done()) return;
  if (mode_ == Mode::kAsk) {
    switch (key) {
      case Key::kLeft:
        // Adding 2 modulo 3 is one step back without going negative. Where button 0 is off, the
        // step skips it: left from 1 lands on 2, and right from 2 lands on 1.
        ask_focus_ = (ask_focus_ + 2) % 3;
        if (ask_focus_ == 0 && !existing_.trouble.empty()) ask_focus_ = 2;
        break;
      case Key::kRight:
      case Key::kTab:
        ask_focus_ = (ask_focus_ + 1) % 3;
        if (ask_focus_ == 0 && !existing_.trouble.empty()) ask_focus_ = 1;
        break;
      case Key::kReturn:
        Answer(ask_focus_);
        break;
      case Key::kEscape:
        Answer(2);
        break;
      default:
        break;
    }
    return;
  }
  if (mode_ == Mode::kFolder) {
    switch (key) {
      case Key::kReturn:
        ApplyFolder();
        break;
      case Key::kEscape:
        mode_ = Mode::kMaps;
        message_.clear();
        break;
      case Key::kBackspace:
        DropLastCharacter(folder_field_);
        break;
      default:
        break;
    }
    return;
  }
  // An empty list does not count as focused, so Return then goes to the typed name.
  const bool in_list = focus_ == Focus::kList && !maps_.empty();
  switch (key) {
    case Key::kReturn:
      if (in_list) {
        GoOnWithSelected();
      } else {
        StartNamed();
      }
      break;
    case Key::kEscape:
      left_ = true;
      break;
    case Key::kBackspace:
      focus_ = Focus::kName;
      DropLastCharacter(name_);
      message_.clear();
      Check();
      break;
    case Key::kTab:
      focus_ = in_list || maps_.empty() ? Focus::kName : Focus::kList;
      break;
    case Key::kUp:
      // Up from the first map climbs to the name field; Down from there returns to the list with
      // the selection unmoved.
      if (in_list && selected_ == 0) {
        focus_ = Focus::kName;
      } else if (in_list) {
        Select(selected_ - 1);
      }
      break;
    case Key::kDown:
      if (!maps_.empty() && !in_list) {
        focus_ = Focus::kList;
      } else if (in_list) {
        Select(selected_ + 1);
      }
      break;
    case Key::kPageUp:
      if (in_list) Select(selected_ - kListRows);
      break;
    case Key::kPageDown:
      if (in_list) Select(selected_ + kListRows);
      break;
    case Key::kHome:
      if (in_list) Select(0);
      break;
    case Key::kEnd:
      if (in_list) Select(static_cast<int>(maps_.size()) - 1);
      break;
    case Key::kChangeFolder:
      mode_ = Mode::kFolder;
      folder_field_ = folder_;
      message_.clear();
      break;
    case Key::kLeft:
    case Key::kRight:
      break;
  }
}

void StartScreen::Type(std::string_view utf8) {
  if (done()) return;
  const std::string text = WithoutControls(utf8);
  // Text made of control characters alone ends here, before it can take the focus from the list or
  // wipe the message.
  if (text.empty()) return;
  if (mode_ == Mode::kFolder) {
    folder_field_ += text;
  } else if (mode_ == Mode::kMaps) {
    focus_ = Focus::kName;
    name_ += text;
    message_.clear();
    Check();
  }
}

void StartScreen::Click(int column, int row) {
  if (done()) return;
  if (mode_ == Mode::kAsk) {
    // The buttons' columns are those of the whole screen, so they compare with the click directly.
    if (row != kAskButtonRow) return;
    for (int i = 0; i < 3; ++i) {
      const Button& b = kAskButtons[i];
      if (column >= b.column && column < b.column + b.width) {
        if (i == 0 && !existing_.trouble.empty()) return;
        Answer(i);
      }
    }
    return;
  }
  if (mode_ == Mode::kFolder) return;
  if (row == kFolderRow && column >= kChangeColumn &&
      column < kChangeColumn + kChangeWidth) {
    Press(Key::kChangeFolder);
  } else if (row == kNameRow) {
    focus_ = Focus::kName;
  } else if (row >= kListRow && row < kListRow + kListRows) {
    // With first_shown_ at 5, a click on row 10 means map 5 + 10 - 8 = 7. Rows below the last map
    // are ignored.
    const int index = first_shown_ + row - kListRow;
    if (index >= static_cast<int>(maps_.size())) return;
    // Going on takes a click on the map already selected while the list has the focus; otherwise
    // the click only selects.
    if (focus_ == Focus::kList && index == selected_) {
      GoOnWithSelected();
    } else {
      focus_ = Focus::kList;
      Select(index);
    }
  }
}

// Clears the whole panel first, so nothing of an earlier state remains, and draws the question
// last because its box lies over the list.
void StartScreen::Draw(TextPanel& panel) const {
  panel.Fill(0, 0, kStartColumns, kStartRows, kBack);
  panel.Fill(0, 0, kStartColumns, 1, kTitleBack);
  panel.Write(1, 0, "KAZMAP \u2014 choose a map to edit", kWhite, kTitleBack);

  panel.Write(1, kFolderRow, "Folder", kDim, kBack);
  if (mode_ == Mode::kFolder) {
    panel.Fill(9, kFolderRow, 70, 1, kFieldBack);
    panel.Write(9, kFolderRow, FitText(folder_field_ + "_", 70, true), kWhite,
                kFieldBack);
  } else {
    panel.Write(9, kFolderRow, FitText(folder_, 51, true), kText, kBack);
    panel.Write(kChangeColumn, kFolderRow, "[F2 Change folder]", kAccent,
                kBack);
  }

  const bool naming = mode_ == Mode::kMaps && focus_ == Focus::kName;
  panel.Write(1, kNameRow, "New map", naming ? kWhite : kDim, kBack);
  panel.Fill(kFieldColumn, kNameRow, kFieldWidth, 1, kFieldBack);
  panel.Write(kFieldColumn, kNameRow,
              FitText(name_ + (naming ? "_" : ""), kFieldWidth, true), kWhite,
              kFieldBack);
  std::string check;
  pc98::Rgb check_colour = kDim;
  // Comes before the refusal, because an empty name is refused too and would show as an error
  // before anything was typed.
  if (name_.empty()) {
    check = "type a name for a new map";
  } else if (!check_.ok) {
    check = check_.reason;
    check_colour = kBad;
  } else if (!existing_.trouble.empty()) {
    check = check_.file + " exists and cannot be gone on with";
    check_colour = kNote;
  } else if (existing_.found) {
    check = check_.file + " exists with " + Points(existing_.points) +
            ": Return asks first";
    check_colour = kNote;
  } else {
    check = check_.file + ": Return starts it";
    check_colour = kGood;
  }
  panel.Write(kFieldColumn, kCheckRow, FitText(check, 68), check_colour, kBack);

  const bool listing = mode_ == Mode::kMaps && focus_ == Focus::kList;
  panel.Write(1, kListTitleRow, "Go on with a map, newest first",
              listing ? kWhite : kDim, kBack);
  if (maps_.empty()) {
    panel.Write(3, kListRow, "No maps in this folder yet: type a name above.",
                kDim, kBack);
  }
  for (int i = 0; i < kListRows; ++i) {
    const int index = first_shown_ + i;
    if (index >= static_cast<int>(maps_.size())) break;
    const MapEntry& map = maps_[static_cast<std::size_t>(index)];
    const int row = kListRow + i;
    // The ">" stays while the name field has the focus or the question is up; the highlight also
    // needs the list to be focused.
    const bool chosen = index == selected_ && mode_ != Mode::kFolder;
    const pc98::Rgb back = chosen && listing ? kAccent : kBack;
    const pc98::Rgb fore = chosen && listing ? kBack : kText;
    panel.Fill(1, row, 78, 1, back);
    panel.Write(1, row, chosen ? ">" : " ", fore, back);
    panel.Write(3, row, FitText(map.host_name, 24), fore, back);
    if (!map.trouble.empty()) {
      panel.Write(29, row, FitText(map.trouble, 49),
                  chosen && listing ? kBack : kBad, back);
      continue;
    }
    const std::string points = Points(map.points);
    // Sets the points flush right, ending at column 39: "7 points" takes 8 columns and starts at
    // 29 + 11 - 8 = 32.
    panel.Write(29 + 11 - TextColumns(points), row, points, fore, back);
    // The one callback tested before its use, so it may be left empty; calling an empty
    // std::function throws.
    if (folders_.format_time) {
      panel.Write(44, row, folders_.format_time(map.modified), fore, back);
    }
  }
  if (first_shown_ > 0) {
    panel.Write(70, kListTitleRow, "\u2191 more", kDim, kBack);
  }
  if (first_shown_ + kListRows < static_cast<int>(maps_.size())) {
    panel.Write(70, kListRow + kListRows, "\u2193 more", kDim, kBack);
  }

  panel.Write(1, kMessageRow, FitText(message_, 78), kNote, kBack);
  const char* help =
      mode_ == Mode::kFolder
          ? "Type the folder's path.  Return: show its maps   Esc: keep the "
            "folder"
      : mode_ == Mode::kAsk
          ? "\u2190\u2192: choose   Return: do it   Esc: back"
          : "Return: start  \u2191\u2193: choose a map  Tab: name or list  "
            "F2: folder  Esc: quit";
  panel.Write(1, kHelpRow, FitText(help, 78), kDim, kBack);

  if (mode_ != Mode::kAsk) return;
  panel.Fill(kAskColumn, kAskRow, kAskWidth, kAskHeight, kBoxBack);
  const int x = kAskColumn + 2;
  if (existing_.trouble.empty()) {
    panel.Write(x, kAskRow + 1,
                check_.file + " exists with " + Points(existing_.points) + ".",
                kWhite, kBoxBack);
    panel.Write(x, kAskRow + 2, "Go on with its points, or start afresh?",
                kWhite, kBoxBack);
  } else {
    panel.Write(x, kAskRow + 1,
                check_.file + " cannot be gone on with:", kWhite, kBoxBack);
    panel.Write(x, kAskRow + 2, FitText(existing_.trouble, kAskWidth - 4),
                kNote, kBoxBack);
  }
  panel.Write(x, kAskRow + 3,
              "Starting afresh replaces the file when you save it.", kWhite,
              kBoxBack);
  // Each label must be as wide as its entry in kAskButtons, or clicks miss its edge: "[ Go on with
  // it ]" fills 17 cells, columns 12 to 28.
  const char* labels[3] = {"[ Go on with it ]", "[ Start afresh ]", "[ Back ]"};
  for (int i = 0; i < 3; ++i) {
    const bool off = i == 0 && !existing_.trouble.empty();
    const bool focused = i == ask_focus_;
    panel.Write(kAskButtons[i].column, kAskButtonRow, labels[i],
                off       ? kDim
                : focused ? kBoxBack
                          : kWhite,
                focused ? kAccent : kBoxBack);
  }
}

}  // namespace kazmap::host
