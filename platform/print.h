// Print statements: items (string, 16-bit integer, single-precision number)
// each followed by a separator, printed to the screen or to a selected file.
#ifndef KAZMAP_PLATFORM_PRINT_H_
#define KAZMAP_PLATFORM_PRINT_H_

#include <cstdint>
#include <string_view>

#include "platform/call_site.h"
#include "platform/channel.h"

namespace kazmap::platform {

class Frame;

// What follows an item: nothing, the next print zone, or the line end that
// also ends the statement.
enum class Sep : std::uint8_t { kSemicolon, kComma, kLineEnd };

class Print {
 public:
  explicit Print(Frame& frame) : frame_(frame) {}

  // Makes the open output file on that channel the destination of the
  // current statement (before its first item). Not open: error 52; opened
  // for input: error 54.
  void SelectPrintFile(int channel, CallSite site);
  void PrintString(std::string_view bytes, Sep sep);
  void PrintInteger(std::int16_t value, Sep sep);
  void PrintSingle(float value, Sep sep);
  // Abandons a statement under way: the destination is the screen again.
  void Abandon() { file_ = nullptr; }

 private:
  void Item(std::string_view text, Sep sep);

  Frame& frame_;
  OutputChannel* file_ = nullptr;  // nullptr: the screen
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_PRINT_H_
