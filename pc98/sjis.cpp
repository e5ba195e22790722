#include "pc98/sjis.h"

#include <cstdint>

#include "pc98/sjis_bytes.h"
#include "pc98/sjis_data.h"

namespace kazmap::pc98 {

namespace {

int LeadIndex(std::uint8_t lead) {
  return lead <= 0x9F ? lead - 0x81 : 31 + (lead - 0xE0);
}

// Writes u's UTF-8 form at out (at most 3 bytes) and moves out past it.
void PutUtf8(char16_t u, char*& out) {
  if (u < 0x80) {
    *out++ = static_cast<char>(u);
  } else if (u < 0x800) {
    *out++ = static_cast<char>(0xC0 | (u >> 6));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (u >> 12));
    *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (u & 0x3F));
  }
}

bool Dropped(char32_t u) {
  for (int i = 0; i < sjis_data::kDroppedCount; ++i) {
    if (u >= sjis_data::kDropped[i].first && u <= sjis_data::kDropped[i].last) {
      return true;
    }
  }
  return false;
}

// Writes the Shift-JIS form of u (at most 2 bytes), or "?" when it has
// none, at out and moves out past it.
void PutSjis(char32_t u, char*& out) {
  const std::uint16_t page =
      u <= 0xFFFF ? sjis_data::kEncodePage[u >> 8] : sjis_data::kNoPage;
  const std::uint16_t form =
      page == sjis_data::kNoPage
          ? sjis_data::kNoForm
          : sjis_data::kEncodeForms[page * 256 + (u & 0xFF)];
  if (form == sjis_data::kNoForm) {
    if (!Dropped(u)) *out++ = '?';
    return;
  }
  if (form > 0xFF) *out++ = static_cast<char>(form >> 8);
  *out++ = static_cast<char>(form & 0xFF);
}

}  // namespace

std::string Utf8ToSjis(std::string_view utf8) {
  // Each character, or each byte replaced, gives at most as many bytes as
  // it takes.
  std::string result(utf8.size(), '\0');
  char* out = result.data();
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = s[i];
    if (lead < 0x80) {
      PutSjis(lead, out);
      ++i;
      continue;
    }
    // The bytes a replacement stands for: the lead byte and the
    // continuation bytes after it, up to the length the lead byte gives.
    const std::size_t length = lead >= 0xF0   ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 1;
    std::size_t n = 1;
    while (n < length && i + n < size && (s[i + n] & 0xC0) == 0x80) ++n;
    bool valid = n == length && length >= 2;
    char32_t u = 0;
    if (valid) {
      u = lead & (0x7F >> length);
      for (std::size_t k = 1; k < n; ++k) u = (u << 6) | (s[i + k] & 0x3F);
      // No overlong form, surrogate or value beyond U+10FFFF is a character.
      static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = u >= kLeast[length] && u <= 0x10FFFF &&
              !(u >= 0xD800 && u <= 0xDFFF) && lead <= 0xF4;
    }
    if (valid) {
      PutSjis(u, out);
    } else {
      *out++ = '?';
    }
    i += n;
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

std::string SjisToUtf8(std::string_view sjis) {
  // A byte gives at most 3 bytes (U+FFFD among them), a pair too.
  std::string result(sjis.size() * 3, '\0');
  char* out = result.data();
  const auto* s = reinterpret_cast<const std::uint8_t*>(sjis.data());
  const std::size_t size = sjis.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t b = s[i];
    if (IsLeadByte(b) && i + 1 < size) {
      PutUtf8(sjis_data::kPairs[LeadIndex(b) * 256 + s[i + 1]], out);
      i += 2;
    } else {
      PutUtf8(sjis_data::kSingle[b], out);
      ++i;
    }
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace kazmap::pc98
