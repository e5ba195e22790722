/*
 * Writes points as CSV or JSON text and reads such text back, giving either the points or the
 * first fault found with its line. The CSV side walks the text row by row; the JSON side first
 * builds a tree of values, then picks the "points" array out of it. Both pass the spelled numbers
 * through ParseWhole, then RangeFault, then the capacity check, and narrow to 16 bits only after
 * that. A fault drops the points read so far, so a caller never gets a partial list.
 */
#include "kaztool/points_text.h"

#include <cstdint>
#include <utility>

#include "editor/flight_space_format.h"
#include "pc98/utf8.h"
#include "session/settings.h"

namespace kazmap::kaztool {

namespace {

using editor::Point;

// Refuses coordinates outside the drawing area; the texts are the numbers
// as the input spells them.
std::optional<std::string> RangeFault(std::string_view x_text, long long x,
                                      std::string_view y_text, long long y) {
  // The test runs on the wide value, before the caller narrows it: 65536 cut to 16 bits first
  // would become 0 and pass. When both coordinates are outside, x is the one reported.
  if (x < 0 || x > editor::kMaxPointX) {
    return "x " + host::Quoted(x_text) + " is outside 0 to 511";
  }
  if (y < 0 || y > editor::kMaxPointY) {
    return "y " + host::Quoted(y_text) + " is outside 0 to 383";
  }
  return std::nullopt;
}

const char kTooMany[] = "more than 500 points (a file holds at most 500)";

// A whole number: an optional minus and decimal digits. Values too large to
// matter are held as a large number of the same sign.
std::optional<long long> ParseWhole(std::string_view text) {
  // A lone minus counts as empty and is refused; a plus sign, a point or an exponent fails in the
  // loop. Leading zeros are accepted, and "-0" gives 0.
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past this bound digits are still checked but no longer added, so a long number cannot
    // overflow. The largest result is 999999999 * 10 + 9 = 9999999999, which still fails the range
    // check.
    if (value < 1'000'000'000) value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// ---- CSV -------------------------------------------------------------------

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// A field with its blanks and one pair of double quotes taken off.
std::string_view Field(std::string_view s) {
  s = Trim(s);
  // The size test keeps a lone quote from serving as both the opening and the closing one. Blanks
  // inside the quotes go too, so " 12 " in quotes becomes 12.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    s = Trim(s.substr(1, s.size() - 2));
  }
  return s;
}

// Splits at each comma, quoted or not, so n commas give n + 1 fields: "1,,3" has an empty middle
// field and "1,2," an empty third one. The fields are views into the row and need its text to stay
// alive.
std::vector<std::string_view> SplitFields(std::string_view row) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = row.find(',');
    // On the last field comma is npos, and substr then takes the rest of the row.
    fields.push_back(Field(row.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    row.remove_prefix(comma + 1);
  }
}

// Folds ASCII letters only, whatever the locale; bytes of other characters pass unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// ---- JSON ------------------------------------------------------------------

struct JsonValue {
  // kLiteral covers true, false and null; text then holds the word itself.
  enum class Kind { kLiteral, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kLiteral;
  // The line of the value's first character, counted from 1, kept so that a fault found after
  // parsing can still be placed.
  int line = 0;
  std::string text;               // a number's token, a string's characters
  std::vector<JsonValue> items;   // an array's items, an object's values
  // keys[i] names items[i], so both must grow together. Repeated names are all kept, in the order
  // of the text.
  std::vector<std::string> keys;  // an object's member names
};

// A reader of one JSON text (RFC 8259) that keeps the line of every value.
class JsonReader {
 public:
  // Only the view is kept, so the text must outlive the reader. A reader serves one ReadDocument
  // call, since the position is never reset.
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> ReadDocument() {
    JsonValue value;
    if (!ReadValue(value, 0)) return std::nullopt;
    SkipSpace();
    if (pos_ < text_.size()) {
      Fail("text after the JSON value");
      return std::nullopt;
    }
    return value;
  }

  // Meaningful only after ReadDocument has returned nullopt.
  const InputFault& fault() const { return fault_; }

 private:
  // Bounds the recursion between ReadValue and the array and object readers, so deep nesting
  // cannot exhaust the stack. The root has depth 0: 64 nested containers pass, the 65th is
  // refused.
  static constexpr int kMaxDepth = 64;

  // Returns false so that a reader can record the fault and give up in one statement. Callers pass
  // the false straight up, which keeps the first fault from being overwritten.
  bool Fail(const std::string& what) {
    fault_ = InputFault{line_, "not valid JSON: " + what};
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        // Lines are counted only here. That is enough because a raw line feed inside a string is
        // refused as a control character.
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  bool Take(char c) {
    // Blanks are consumed even when the character does not match, so a Fail that follows reports
    // the line of the unexpected token.
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool ReadValue(JsonValue& value, int depth) {
    SkipSpace();
    if (pos_ >= text_.size())
      return Fail("the text ends where a value belongs");
    value.line = line_;
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      if (depth >= kMaxDepth) return Fail("nested more than 64 deep");
      ++pos_;
      return c == '{' ? ReadObject(value, depth + 1)
                      : ReadArray(value, depth + 1);
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return ReadString(value.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(value);
    for (std::string_view word : {"true", "false", "null"}) {
      // Only the prefix is compared: "truex" yields true and leaves the x for the caller to
      // refuse.
      if (text_.substr(pos_).starts_with(word)) {
        value.kind = JsonValue::Kind::kLiteral;
        value.text = word;
        pos_ += word.size();
        return true;
      }
    }
    // The whole character, however many bytes its UTF-8 takes.
    const auto lead = static_cast<unsigned char>(c);
    const std::size_t bytes = lead >= 0xF0   ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 1;
    return Fail("unexpected character '" +
                host::Quoted(text_.substr(pos_, bytes)) + "'");
  }

  bool ReadObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    if (Take('}')) return true;
    do {
      // ReadString steps over the opening quote without looking, so the blanks must go and the
      // quote must be checked first.
      SkipSpace();
      std::string key;
      if (pos_ >= text_.size() || text_[pos_] != '"') {
        return Fail("expected a member name in double quotes");
      }
      if (!ReadString(key)) return false;
      if (!Take(':')) return Fail("expected ':' after a member name");
      JsonValue member;
      if (!ReadValue(member, depth)) return false;
      value.keys.push_back(std::move(key));
      value.items.push_back(std::move(member));
    } while (Take(','));
    return Take('}') || Fail("expected ',' or '}' in an object");
  }

  bool ReadArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    if (Take(']')) return true;
    do {
      JsonValue item;
      if (!ReadValue(item, depth)) return false;
      value.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']') || Fail("expected ',' or ']' in an array");
  }

  bool ReadNumber(JsonValue& value) {
    value.kind = JsonValue::Kind::kNumber;
    // ReadValue calls this only on a minus or a digit, so reading text_[pos_] below is within
    // bounds. The token is kept as spelled, not converted, so messages can quote it and ParseWhole
    // can judge it.
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        ++pos_;
      }
      return pos_ - from;
    };
    if (text_[pos_] == '-') ++pos_;
    const std::size_t first = pos_;
    const std::size_t whole = digits();
    if (whole == 0) return Fail("a number without digits");
    // first lies after the minus, so "-01" is refused like "01", while "0", "-0" and "0.5" pass.
    if (whole > 1 && text_[first] == '0') {
      return Fail("a number with a leading zero");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return Fail("a number without digits after '.'");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
        ++pos_;
      }
      if (digits() == 0) return Fail("a number without digits in its exponent");
    }
    value.text = text_.substr(start, pos_ - start);
    return true;
  }

  bool ReadHex4(std::uint32_t& unit) {
    // A failure here consumes nothing, but one on a bad digit leaves pos_ moved; the caller has to
    // restore it if it wants to go on.
    if (pos_ + 4 > text_.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // The length of the well-formed UTF-8 sequence at text_[at] (its first
  // byte at least 0x80), or 0: no overlong form, no surrogate, nothing
  // past U+10FFFF, no sequence cut short.
  std::size_t Utf8Length(std::size_t at) const {
    const auto byte = [&](std::size_t i) -> unsigned {
      // Past the end this gives 0, which is below every allowed range, so a cut sequence fails the
      // ordinary range tests.
      return at + i < text_.size() ? static_cast<unsigned char>(text_[at + i])
                                   : 0;
    };
    const unsigned b = byte(0);
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F a
      // surrogate. The F0 and F4 limits below do the same for overlong forms and for values past
      // U+10FFFF.
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
  }

  bool ReadString(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) {
        return Fail("a control character inside a string");
      }
      if (static_cast<unsigned char>(c) >= 0x80) {
        // A JSON text is UTF-8 (RFC 8259): other bytes are refused as any
        // other fault of the text is.
        const std::size_t length = Utf8Length(pos_ - 1);
        if (length == 0) {
          static constexpr char kHex[] = "0123456789ABCDEF";
          const auto b = static_cast<unsigned char>(c);
          return Fail(std::string("a byte that is not UTF-8 (0x") +
                      kHex[b >> 4] + kHex[b & 15] + ") in a string");
        }
        out.append(text_.substr(pos_ - 1, length));
        // The lead byte was already consumed when c was read, so only the rest of the sequence is
        // skipped.
        pos_ += length - 1;
        continue;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as a missing closing
      // quote.
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t unit = 0;
          if (!ReadHex4(unit))
            return Fail("a \\u escape without four hex digits");
          // A high surrogate joins with a directly following low one: D83D and DE00 give 0x10000 +
          // (0x3D << 10) + 0x200 = 0x1F600.
          if (unit >= 0xD800 && unit < 0xDC00 &&
              text_.substr(pos_).starts_with("\\u")) {
            const std::size_t back = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (ReadHex4(low) && low >= 0xDC00 && low < 0xE000) {
              unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = back;
            }
          }
          if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;  // alone
          pc98::AppendUtf8(out, static_cast<char32_t>(unit));
          break;
        }
        default:
          return Fail("an unknown escape '\\" +
                      host::Quoted(std::string_view(&e, 1)) + "'");
      }
    }
    return Fail("a string without its closing quote");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  InputFault fault_;
};

}  // namespace

std::string PointsCsv(std::span<const Point> points) {
  std::string out = "index,x,y\n";
  int index = 0;
  for (const Point& p : points) {
    // Numbering starts at 1, as ParsePointsCsv demands. One point (10, 20) gives the header and
    // then "1,10,20".
    out += std::to_string(++index) + "," + std::to_string(p.x) + "," +
           std::to_string(p.y) + "\n";
  }
  return out;
}

std::string JsonString(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      // Bytes from 0x80 up pass through unescaped in the last branch, so the result is valid UTF-8
      // only if the input is.
      out.push_back(c);
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string PointsJson(std::string_view name, std::span<const Point> points) {
  std::string out = "{\"name\": " + JsonString(name) + ", \"points\": [";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The separator goes before each point but the first, because JSON allows no trailing comma.
    // With no points the array closes on the same line as [].
    out += i == 0 ? "\n  [" : ",\n  [";
    out +=
        std::to_string(points[i].x) + ", " + std::to_string(points[i].y) + "]";
  }
  out += points.empty() ? "]}\n" : "\n]}\n";
  return out;
}

namespace {

// What a parse gives for a fault: no points, the fault.
ReadPoints Refused(int line, std::string what) {
  return ReadPoints{{}, InputFault{line, std::move(what)}};
}

}  // namespace

ReadPoints ParsePointsCsv(std::string_view text) {
  ReadPoints result;
  // A UTF-8 byte order mark would otherwise stick to the first header name and make it unknown.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool with_index = false;
  bool header_seen = false;
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t lf = text.find('\n');
    std::string_view row = text.substr(0, lf);
    // A last row without a line feed empties the view and ends the loop.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (row.ends_with('\r')) row.remove_suffix(1);
    // Blank rows are skipped before the header as well as after it, but they have been counted, so
    // reported lines match the text.
    if (Trim(row).empty()) continue;
    const std::vector<std::string_view> fields = SplitFields(row);
    if (!header_seen) {
      std::vector<std::string> names;
      for (std::string_view f : fields) names.push_back(Lower(f));
      if (names == std::vector<std::string>{"index", "x", "y"}) {
        with_index = true;
      } else if (names != std::vector<std::string>{"x", "y"}) {
        return Refused(line,
                       "the first row must be the header index,x,y (or x,y)");
      }
      header_seen = true;
      continue;
    }
    const std::size_t want = with_index ? 3 : 2;
    if (fields.size() != want) {
      return Refused(line, "a row has " + std::to_string(want) + " fields (" +
                               (with_index ? "index,x,y" : "x,y") + "), not " +
                               std::to_string(fields.size()));
    }
    // The number this row's point will have; it serves the index check and, further down, the
    // capacity check.
    const int expected = static_cast<int>(result.points.size()) + 1;
    if (with_index) {
      const std::optional<long long> index = ParseWhole(fields[0]);
      if (!index || *index != expected) {
        return Refused(line,
                       "index " + host::Quoted(fields[0]) + " where " +
                           std::to_string(expected) +
                           " belongs (the rows are numbered 1, 2, 3, ...)");
      }
    }
    // Counting from the end finds x and y with or without an index: fields 1 and 2 of three, or 0
    // and 1 of two.
    const std::string_view x_text = fields[want - 2];
    const std::string_view y_text = fields[want - 1];
    const std::optional<long long> x = ParseWhole(x_text);
    if (!x)
      return Refused(
          line, "x \"" + host::Quoted(x_text) + "\" is not a whole number");
    const std::optional<long long> y = ParseWhole(y_text);
    if (!y)
      return Refused(
          line, "y \"" + host::Quoted(y_text) + "\" is not a whole number");
    if (auto what = RangeFault(x_text, *x, y_text, *y)) {
      return Refused(line, std::move(*what));
    }
    if (expected > editor::PointList::kCapacity) return Refused(line, kTooMany);
    // The casts lose nothing, since RangeFault has limited x to 0 to 511 and y to 0 to 383.
    result.points.push_back(
        Point{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)});
  }
  // Reached with empty text or blank rows only. A header without rows is accepted and gives an
  // empty list.
  if (!header_seen) return Refused(1, "no header row index,x,y (or x,y)");
  return result;
}

ReadPoints ParsePointsJson(std::string_view text) {
  ReadPoints result;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  JsonReader reader(text);
  const std::optional<JsonValue> root = reader.ReadDocument();
  if (!root) return Refused(reader.fault().line, reader.fault().what);
  const JsonValue* points = nullptr;
  if (root->kind == JsonValue::Kind::kObject) {
    for (std::size_t i = 0; i < root->keys.size(); ++i) {
      // No break: if the name is repeated, the last one wins. The pointer stays valid because root
      // is const and lives until the return.
      if (root->keys[i] == "points") points = &root->items[i];
    }
  }
  if (points == nullptr || points->kind != JsonValue::Kind::kArray) {
    // Points at the offending value if "points" exists but is no array, otherwise at the root.
    return Refused(points != nullptr ? points->line : root->line,
                   "the JSON text is not an object with a \"points\" array");
  }
  for (const JsonValue& item : points->items) {
    const bool pair = item.kind == JsonValue::Kind::kArray &&
                      item.items.size() == 2 &&
                      item.items[0].kind == JsonValue::Kind::kNumber &&
                      item.items[1].kind == JsonValue::Kind::kNumber;
    if (!pair) return Refused(item.line, "a point is [x, y], two numbers");
    const std::string& x_text = item.items[0].text;
    const std::string& y_text = item.items[1].text;
    // JSON numbers such as 1.0 or 1e2 got through the reader but are refused here, even though
    // their values are whole.
    const std::optional<long long> x = ParseWhole(x_text);
    if (!x) {
      return Refused(item.line,
                     "x " + host::Quoted(x_text) + " is not a whole number");
    }
    const std::optional<long long> y = ParseWhole(y_text);
    if (!y) {
      return Refused(item.line,
                     "y " + host::Quoted(y_text) + " is not a whole number");
    }
    if (auto what = RangeFault(x_text, *x, y_text, *y)) {
      return Refused(item.line, std::move(*what));
    }
    // Tested before the push, so 500 points pass and the 501st is refused at its own line.
    if (result.points.size() >= editor::PointList::kCapacity) {
      return Refused(item.line, kTooMany);
    }
    result.points.push_back(
        Point{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)});
  }
  return result;
}

}  // namespace kazmap::kaztool
