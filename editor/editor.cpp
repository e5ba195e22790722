/*
 * Carries a session from the command tail to a saved point file. MainFlow refuses a missing or
 * unwritable name first, then draws the screen, lets CapturePoints fill the point list from mouse
 * readings, and ends in WriteFlightSpaceFile, which walks that list and does not return. The base
 * name stays bare until that last step appends its extension. Poll stands between the steps to
 * give the break key its chance.
 */
#include "editor/editor.h"

#include <cmath>
#include <string_view>

#include "editor/call_sites.h"
#include "editor/texts.h"
#include "pc98/text_plane.h"
#include "platform/file_channel.h"

namespace kazmap::editor {

namespace {

using platform::Sep;
using namespace std::string_view_literals;

constexpr int kGridColor = 1;
constexpr int kBackgroundColor = 0;
constexpr int kPointColor = 6;
constexpr std::uint16_t kSolid = 0xFFFF;
constexpr int kFileChannel = 1;

}  // namespace

std::string UpperCaseBaseName(std::string_view bytes) {
  std::string name(bytes);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    // In the pair 83 61 the second byte equals the letter a, and raising it to 41 would make
    // another character. A lead byte at the very end only moves i past the size, which ends the
    // loop.
    if (pc98::IsLeadByte(b)) {
      ++i;  // its second byte stays, whatever its value
    } else if (b >= 'a' && b <= 'z') {
      name[i] = static_cast<char>(b - 0x20);
    }
  }
  return name;
}

std::string ReadCommandTail(const std::array<std::uint8_t, 256>& psp) {
  std::string bytes;
  // The text starts at 0x81. The length byte before it is not read: the end comes from a
  // terminator or the end of the array.
  std::size_t i = 0x81;
  while (i < psp.size() && psp[i] == 0x20) ++i;
  while (i < psp.size()) {
    const std::uint8_t b = psp[i++];
    if (b == 0x0D || b == 0x00) break;
    bytes.push_back(static_cast<char>(b));
    // A carriage return or a 0 byte ends the text even after a lead byte.
    if (pc98::IsLeadByte(b)) {
      if (i >= psp.size() || psp[i] == 0x0D || psp[i] == 0x00) break;
      bytes.push_back(static_cast<char>(psp[i++]));
    }
  }
  return UpperCaseBaseName(bytes);
}

Editor::Editor(platform::Services& services)
    : services_(services), mouse_(services), points_(services.runtime) {}

void Editor::MainFlow() {
  platform::Print& print = services_.print;
  Poll();
  // Without a mouse driver the run ends here with error 68, before the name is looked at or the
  // screen cleared.
  mouse_.MouseReset();
  Poll();
  base_name_ = ReadCommandTail(services_.machine.dos.psp());
  Poll();
  services_.surface.ClearScreen();
  Poll();
  if (base_name_.empty()) {
    const Texts& t = GetTexts();
    Poll();
    print.PrintString(t.usage_title, Sep::kLineEnd);
    Poll();
    print.PrintString("", Sep::kLineEnd);
    Poll();
    print.PrintString(t.usage_command, Sep::kLineEnd);
    Poll();
    services_.runtime.EndProgram();
  }
  // A name that cannot become a file is refused now, before any point is
  // placed, with the error the open after editing would give.
  Poll();
  platform::CheckWritable(services_, base_name_ + ".KAZ", kMainFlowSite);
  Poll();
  DrawEditingScreen();
  Poll();
  CapturePoints();
  Poll();
  WriteFlightSpaceFile();
}

void Editor::DrawEditingScreen() {
  platform::Surface& surface = services_.surface;
  platform::Print& print = services_.print;
  Poll();
  // The largest position is one short of the last grid lines, at 384 and 512. Arguments here go
  // vertical first, while points are stored as x, y.
  std::int16_t vmin = 0, hmin = 0, vmax = 383, hmax = 511;
  mouse_.MouseRange(vmin, hmin, vmax, hmax);
  Poll();
  std::int16_t v = static_cast<std::int16_t>(std::floor(173.875f));
  std::int16_t h = static_cast<std::int16_t>(std::floor(240.0f));
  mouse_.MouseSetPos(v, h);
  // Seventeen lines each way: at counter 16 they stand at x = 32 * 16 = 512 and y = 24 * 16 = 384.
  for (counter_ = 0; counter_ <= 16; counter_ += 1) {
    Poll();
    const float x = 32 * counter_;
    surface.DrawLine(static_cast<int>(x), 0, static_cast<int>(x), 384,
                     kGridColor, kSolid);
    Poll();
    const float y = 24 * counter_;
    surface.DrawLine(0, static_cast<int>(y), 512, static_cast<int>(y),
                     kGridColor, kSolid);
  }
  const Texts& t = GetTexts();
  struct PanelText {
    std::int16_t row, col;
    const std::string& text;
    Sep sep;
  };
  const PanelText panel[] = {
      {2, 65, t.title, Sep::kLineEnd},
      {4, 66, t.edition, Sep::kLineEnd},
      {20, 66, t.left_button, Sep::kLineEnd},
      {22, 66, t.right_button, Sep::kLineEnd},
      {24, 66, t.space_key, Sep::kSemicolon},
  };
  for (const PanelText& p : panel) {
    Poll();
    surface.LocateCursor(p.row, p.col, kDrawEditingScreenSite);
    Poll();
    print.PrintString(p.text, p.sep);
  }
  Poll();
  mouse_.MouseShow();
}

// Row 10 gets the number the next point would have, 1 for an empty list; row 8 gets the pointer
// position.
void Editor::StatusRows(std::int16_t vertical, std::int16_t horizontal) {
  platform::Surface& surface = services_.surface;
  platform::Print& print = services_.print;
  // The capture loop prints the rows on every pass, mostly with the values
  // they show: a row whose values are those last printed, on a text plane
  // untouched since, is passed over, with the same cells and cursor.
  const float count = points_.point_count() + 1;
  Poll();
  surface.LocateCursor(10, 67, kCapturePointsSite);
  Poll();
  if (shown_.valid && surface.Holds(shown_.generation) &&
      count == shown_.count) {
    surface.PassLine();
  } else {
    print.PrintStatement(Sep::kLineEnd, "No."sv, count);
  }
  Poll();
  surface.LocateCursor(8, 67, kCapturePointsSite);
  Poll();
  if (shown_.valid && surface.Holds(shown_.generation) &&
      horizontal == shown_.horizontal && vertical == shown_.vertical) {
    surface.PassLine();
  } else {
    print.PrintStatement(Sep::kLineEnd, "X="sv, horizontal, "Y="sv, vertical);
  }
  // The generation is taken after both rows, so their own printing does not count as a change on
  // the next pass.
  shown_ = {true, count, vertical, horizontal, surface.text_generation()};
}

void Editor::CapturePoints() {
  platform::Surface& surface = services_.surface;
  Poll();
  points_.ClearPoints(kCapturePointsSite);
  for (;;) {
    std::int16_t v = 0, h = 0, left = 0, right = 0;
    Poll();
    mouse_.MouseStatus(v, h, left, right);
    StatusRows(v, h);
    Poll();
    // Left is tested first: with both buttons down a point is added and none is taken back.
    if (left != 0) {
      Poll();
      // A full list refuses the point: nothing is drawn, but the click
      // still waits for the buttons' release.
      if (points_.AppendPoint(h, v, kCapturePointsSite)) {
        Poll();
        mouse_.MouseHide();
        Poll();
        surface.SetPixel(h, v, kPointColor);
        Poll();
        mouse_.MouseShow();
      }
      Poll();
      // Without this wait, a button held over several passes would add a point on each of them.
      WaitRelease();
    } else if (points_.point_count() > 0 && right != 0) {
      Poll();
      const Point removed = points_.RemoveLastPoint(kCapturePointsSite);
      Poll();
      mouse_.MouseHide();
      Poll();
      surface.SetPixel(removed.x, removed.y, kBackgroundColor);
      Poll();
      // The erased pixel may belong to an earlier point as well, so the points left are all drawn
      // again. For an empty list last is -1 and the loop does not run.
      const float last = points_.point_count() - 1;
      for (counter_ = 0; counter_ <= last; counter_ += 1) {
        Poll();
        const Point p = points_.PointAt(counter_, kCapturePointsSite);
        surface.SetPixel(p.x, p.y, kPointColor);
      }
      Poll();
      mouse_.MouseShow();
      Poll();
      WaitRelease();
    }
    Poll();
    const std::string key = services_.keyboard.ReadKey();
    Poll();
    // A click seen in this pass has been handled by now, so the space cannot cut it off.
    if (key == " ") return;
  }
}

void Editor::WaitRelease() {
  std::int16_t v = 0, h = 0, left = 0, right = 0;
  for (;;) {
    Poll();
    mouse_.MouseStatus(v, h, left, right);
    Poll();
    if (left == 0 && right == 0) return;
  }
}

void Editor::WriteFlightSpaceFile() {
  platform::Print& print = services_.print;
  const Texts& t = GetTexts();
  Poll();
  // The member itself changes, so the open, the header line and the closing text share one name. A
  // second call would append the extension twice.
  base_name_ += ".KAZ";
  Poll();
  file_ = platform::FileChannel::Open(services_, kFileChannel, base_name_,
                                      kWriteFlightSpaceFileSite);
  Poll();
  float index = 0;
  Poll();
  // The selection lasts until a line end: the header uses it up, each point selects the file
  // again, and the closing text, printed without it, goes to the screen.
  print.SelectPrintFile(kFileChannel, kWriteFlightSpaceFileSite);
  print.PrintString(t.file_title + base_name_ + t.file_note, Sep::kLineEnd);
  points_.Walk(
      [&](Point p) {
        Poll();
        print.SelectPrintFile(kFileChannel, kWriteFlightSpaceFileSite);
        print.PrintString(t.marker, Sep::kSemicolon);
        print.PrintString(",", Sep::kSemicolon);
        print.PrintInteger(p.x, Sep::kSemicolon);
        print.PrintString(",", Sep::kSemicolon);
        print.PrintInteger(p.y, Sep::kLineEnd);
        Poll();
        index += 1;
      },
      kWriteFlightSpaceFileSite);
  Poll();
  services_.surface.ClearScreen();
  Poll();
  print.PrintString(base_name_, Sep::kSemicolon);
  print.PrintString(t.closing, Sep::kLineEnd);
  Poll();
  services_.runtime.EndProgram();
}

}  // namespace kazmap::editor
