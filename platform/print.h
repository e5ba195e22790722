// Print statements: items (string, 16-bit integer, single-precision number)
// each followed by a separator, printed to the screen or to a selected file.
#ifndef KAZMAP_PLATFORM_PRINT_H_
#define KAZMAP_PLATFORM_PRINT_H_

#include <cstdint>
#include <string_view>

#include "platform/call_site.h"
#include "platform/channel.h"
#include "platform/print_form.h"
#include "platform/surface.h"

namespace kazmap::platform {

class Services;

// What follows an item: nothing, the next print zone, or the line end that
// also ends the statement.
enum class Sep : std::uint8_t { kSemicolon, kComma, kLineEnd };

class Print {
 public:
  // The screen's columns.
  static constexpr int kScreenWidth = 80;

  explicit Print(Services& services);

  // Makes the open output file on that channel the destination of the
  // current statement (before its first item). Not open: error 52; opened
  // for input: error 54.
  void SelectPrintFile(int channel, CallSite site);
  void PrintString(std::string_view bytes, Sep sep) { Item(bytes, sep); }
  void PrintInteger(std::int16_t value, Sep sep) {
    FormBuffer form;
    Item(IntegerForm(value, form), sep);
  }
  void PrintSingle(float value, Sep sep) {
    FormBuffer form;
    Item(SingleForm(value, form), sep);
  }
  // Abandons a statement under way: the destination is the screen again.
  void Abandon() { file_ = nullptr; }

 private:
  // Most items go to the screen with a semicolon or a line end after
  // them, the cursor within the row: those are written here inline.
  void Item(std::string_view text, Sep sep) {
    if (file_ == nullptr && sep != Sep::kComma &&
        screen_.cursor_col() <= kScreenWidth) {
      screen_.PutString(text);
      if (sep == Sep::kLineEnd) screen_.PutLineEnd();
      return;
    }
    AnyItem(text, sep);
  }
  void AnyItem(std::string_view text, Sep sep);

  Services& services_;
  Surface& screen_;
  OutputChannel* file_ = nullptr;  // nullptr: the screen
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_PRINT_H_
