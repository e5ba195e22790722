// MS-DOS process services the program asks about: the system version, the
// break-checking setting, whether standard input and output are the
// console, redirected standard input, and the command tail in the program
// segment prefix.
#ifndef KAZMAP_PC98_DOS_SYSTEM_H_
#define KAZMAP_PC98_DOS_SYSTEM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kazmap::pc98 {

class DosSystem {
 public:
  DosSystem() { SetCommandTail({}); }

  std::uint8_t version_major = 3;
  std::uint8_t version_minor = 30;
  bool break_check = true;

  // Where redirected standard input comes from: each call gives the next
  // byte, or nothing at its end. The host reads its file as the program
  // asks, so that no more of it is held than one read's worth.
  using ByteSource = std::function<std::optional<std::uint8_t>()>;

  // Redirected standard input from the source.
  void RedirectInput(ByteSource source) {
    stdin_ = std::move(source);
    stdin_read_ = 0;
    stdin_ended_ = false;
  }
  // Redirected standard input from these bytes (tests).
  void RedirectInput(std::vector<std::uint8_t> bytes);
  bool input_redirected() const { return static_cast<bool>(stdin_); }
  // The next byte of redirected standard input, or nothing at its end
  // (where it stays).
  std::optional<std::uint8_t> ReadInputByte() {
    if (stdin_ended_ || !stdin_) return std::nullopt;
    const std::optional<std::uint8_t> b = stdin_();
    if (!b) {
      stdin_ended_ = true;
      return std::nullopt;
    }
    ++stdin_read_;
    return b;
  }
  // How many bytes of redirected standard input have been read.
  std::size_t input_read() const { return stdin_read_; }

  // The program segment prefix: the tail's length at 0x80, its bytes from
  // 0x81 on, ended by a carriage return. At most 126 bytes are kept.
  void SetCommandTail(std::string_view tail);
  const std::array<std::uint8_t, 256>& psp() const { return psp_; }

 private:
  ByteSource stdin_;
  std::size_t stdin_read_ = 0;
  bool stdin_ended_ = false;
  std::array<std::uint8_t, 256> psp_{};
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_SYSTEM_H_
