#include "platform/print.h"

#include <string_view>

#include "platform/print_form.h"
#include "platform/services.h"

namespace kazmap::platform {

namespace {

constexpr int kScreenWidth = Print::kScreenWidth;
static_assert(kScreenWidth == pc98::kTextColumns);
// The width value of a destination that never breaks its lines.
constexpr int kNoWidth = 255;
// The comma separator moves to the next multiple of this column.
constexpr int kZoneWidth = 14;
constexpr std::string_view kZoneBlanks = "              ";
static_assert(kZoneBlanks.size() == kZoneWidth);

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

void FileByte(OutputChannel& file, std::uint8_t b) {
  file.WriteByte(b);
  if (b == kCr) {
    file.column = 0;
  } else if (b >= 0x20) {
    ++file.column;  // wraps after 255
  }
}

void LineEnd(Surface& screen, OutputChannel* file) {
  if (file == nullptr) {
    screen.PutChar(kCr);
  } else {
    FileByte(*file, kCr);
    FileByte(*file, kLf);
  }
}

// The comma: blanks up to the next print zone, or a line end when the
// destination has a width and less than the gap and one more zone is left.
void NextZone(Surface& screen, OutputChannel* file) {
  const int col = file != nullptr ? file->column : screen.cursor_col() - 1;
  const int width = file != nullptr ? file->width() : kScreenWidth;
  const int gap = kZoneWidth - col % kZoneWidth;
  if (width != kNoWidth && width - col < gap + kZoneWidth) {
    LineEnd(screen, file);
    return;
  }
  const std::string_view blanks = kZoneBlanks.substr(0, gap);
  if (file == nullptr) {
    screen.PutString(blanks);
  } else {
    for (char c : blanks) FileByte(*file, static_cast<std::uint8_t>(c));
  }
}

}  // namespace

Print::Print(Services& services)
    : services_(services), screen_(services.surface) {}

void Print::SelectPrintFile(int channel, CallSite site) {
  OutputChannel* file = services_.runtime.channels().Get(channel);
  if (file == nullptr) {
    services_.runtime.RaiseError(ErrorNumber::kBadFileNumber, site);
  }
  if (file->mode() == ChannelMode::kInput) {
    services_.runtime.RaiseError(ErrorNumber::kBadFileMode, site);
  }
  file_ = file;
}

void Print::AnyItem(std::string_view text, Sep sep) {
  Surface& screen = services_.surface;
  if (file_ == nullptr) {
    // Only a cursor already past the last column moves on first; a long
    // item is not moved whole, the screen wraps it where the row ends.
    if (screen.cursor_col() > kScreenWidth) screen.PutChar(kCr);
    screen.PutString(text);
  } else {
    for (char c : text) FileByte(*file_, static_cast<std::uint8_t>(c));
  }
  switch (sep) {
    case Sep::kSemicolon:
      break;
    case Sep::kComma:
      NextZone(screen, file_);
      break;
    case Sep::kLineEnd:
      LineEnd(screen, file_);
      file_ = nullptr;
      break;
  }
}

}  // namespace kazmap::platform
