// Print statements: items (string, 16-bit integer, single-precision number)
// each followed by a separator, printed to the screen or to a selected file.
#ifndef KAZMAP_PLATFORM_PRINT_H_
#define KAZMAP_PLATFORM_PRINT_H_

#include <cstdint>
#include <string_view>

#include "pc98/text_plane.h"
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
  // A whole statement: the items, each but the last followed by a
  // semicolon and the last by `sep`, the same as printing them one by one.
  // An item is a string (std::string_view), a 16-bit integer (std::int16_t)
  // or a single-precision number (float). The capture loop prints its
  // status rows so on every pass: on the screen, items that together fit
  // in what is left of the cursor's row go as one run of cells.
  // Kept inline so that the items' kinds and the strings' bytes are known
  // where the statement stands.
  template <typename... Items>
  [[gnu::always_inline]] void PrintStatement(Sep sep, const Items&... items) {
    static_assert(sizeof...(items) > 0);
    if (file_ == nullptr && sep != Sep::kComma) {
      // Within the row no item starts past its end, so none would move on
      // first or wrap: the run puts the same cells. An empty one would
      // leave out the move on from past the row's end.
      ScreenRun run(kScreenWidth + 1 - screen_.cursor_col());
      if ((run.Add(items) && ...) && !run.text().empty()) {
        if (run.plain()) {
          screen_.PutPlainString(run.text());
        } else {
          screen_.PutString(run.text());
        }
        if (sep == Sep::kLineEnd) screen_.PutLineEnd();
        return;
      }
    }
    ItemByItem(sep, items...);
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

  // The printed forms of a statement's items side by side, while they fit
  // in `room` columns.
  class ScreenRun {
   public:
    explicit ScreenRun(int room) : room_(room) {}
    // Each false once the items no longer fit.
    bool Add(std::string_view bytes) {
      if (static_cast<int>(bytes.size()) > room_ - size_) return false;
      // Mostly a few bytes ("X="): a loop costs less than a call.
      for (char c : bytes) {
        plain_ = plain_ && pc98::IsPlainTextByte(static_cast<std::uint8_t>(c));
        bytes_[size_++] = c;
      }
      return true;
    }
    // The forms of numbers are plain.
    bool Add(std::int16_t value) {
      // size_ <= room_ <= kScreenWidth: the form has its room.
      size_ = static_cast<int>(PutIntegerForm(value, bytes_ + size_) - bytes_);
      return size_ <= room_;
    }
    bool Add(float value) {
      FormBuffer form;
      return Add(SingleForm(value, form));
    }
    // True while every byte is a plain single-byte character.
    bool plain() const { return plain_; }
    std::string_view text() const {
      return {bytes_, static_cast<std::size_t>(size_)};
    }

   private:
    int room_;
    int size_ = 0;
    bool plain_ = true;
    char bytes_[kScreenWidth + kIntegerFormCapacity];
  };

  template <typename First, typename... Rest>
  void ItemByItem(Sep sep, const First& first, const Rest&... rest) {
    if constexpr (sizeof...(rest) == 0) {
      OneItem(first, sep);
    } else {
      OneItem(first, Sep::kSemicolon);
      ItemByItem(sep, rest...);
    }
  }
  void OneItem(std::string_view bytes, Sep sep) { PrintString(bytes, sep); }
  void OneItem(std::int16_t value, Sep sep) { PrintInteger(value, sep); }
  void OneItem(float value, Sep sep) { PrintSingle(value, sep); }

  Services& services_;
  Surface& screen_;
  OutputChannel* file_ = nullptr;  // nullptr: the screen
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_PRINT_H_
