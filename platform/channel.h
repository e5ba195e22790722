// File channels: the numbered files a program has open, which print
// statements can select and every end of the program closes.
#ifndef KAZMAP_PLATFORM_CHANNEL_H_
#define KAZMAP_PLATFORM_CHANNEL_H_

#include <array>
#include <cstdint>

#include "platform/call_site.h"

namespace kazmap::platform {

enum class ChannelMode : std::uint8_t { kOutput, kInput };

// An open file as the print statements see it. Writes and the close may fail
// with a run-time error (they raise it and do not return).
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  virtual ChannelMode mode() const { return ChannelMode::kOutput; }
  // One byte of a print item or line end.
  virtual void WriteByte(std::uint8_t b) = 0;
  // Writes out what is buffered and closes the file. Called once, by the
  // end of the program.
  virtual void Close() = 0;
  // A file has no line width: 255 stands for none.
  virtual int width() const { return 255; }

  // The file's own column count for the comma separator: a carriage return
  // sets it to 0, each byte of 0x20 or more adds 1 (wrapping after 255).
  std::uint8_t column = 0;
};

// Channel numbers 1 to 15.
class ChannelTable {
 public:
  static constexpr int kCount = 16;

  void Attach(int number, OutputChannel* channel) {
    slots_[static_cast<std::size_t>(number)] = channel;
  }
  // The open channel with that number, or nullptr.
  OutputChannel* Get(int number) const {
    if (number <= 0 || number >= kCount) return nullptr;
    return slots_[static_cast<std::size_t>(number)];
  }
  // Takes the channel out of the table; returns it (nullptr when none).
  OutputChannel* Detach(int number) {
    OutputChannel* c = Get(number);
    if (c != nullptr) slots_[static_cast<std::size_t>(number)] = nullptr;
    return c;
  }

 private:
  std::array<OutputChannel*, kCount> slots_{};
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_CHANNEL_H_
