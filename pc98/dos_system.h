// MS-DOS process services the program asks about: the system version, the
// break-checking setting, whether standard input and output are the
// console, redirected standard input, and the command tail in the program
// segment prefix.
#ifndef KAZMAP_PC98_DOS_SYSTEM_H_
#define KAZMAP_PC98_DOS_SYSTEM_H_

#include <array>
#include <cstdint>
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

  // Redirected standard input: the bytes of the file it comes from.
  void RedirectInput(std::vector<std::uint8_t> bytes) {
    stdin_ = std::move(bytes);
    stdin_pos_ = 0;
    stdin_redirected_ = true;
  }
  bool input_redirected() const { return stdin_redirected_; }
  // The next byte of redirected standard input, or nothing at its end.
  std::optional<std::uint8_t> ReadInputByte() {
    if (stdin_pos_ >= stdin_.size()) return std::nullopt;
    return stdin_[stdin_pos_++];
  }
  // How many bytes of redirected standard input have been read.
  std::size_t input_read() const { return stdin_pos_; }

  // The program segment prefix: the tail's length at 0x80, its bytes from
  // 0x81 on, ended by a carriage return. At most 126 bytes are kept.
  void SetCommandTail(std::string_view tail);
  const std::array<std::uint8_t, 256>& psp() const { return psp_; }

 private:
  std::vector<std::uint8_t> stdin_;
  std::size_t stdin_pos_ = 0;
  bool stdin_redirected_ = false;
  std::array<std::uint8_t, 256> psp_{};
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_SYSTEM_H_
