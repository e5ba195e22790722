/*
 * Turns a machine's state into dump files and into text for a terminal. WriteDumps writes a whole
 * set at once, while DumpLogs streams the mouse log and the console bytes as the machine runs:
 * Open, then Attach, then Close. WriteDumps leaves out a log that goes to a sink, so both can
 * share a folder without one overwriting the other's file. The text of the screen passes through
 * RowBytes and RowUtf8 for the dump and the terminal alike. Failures come back as false or null
 * with a message in `error`.
 */
#include "run/dumps.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "hostfs/png_writer.h"
#include "pc98/sjis.h"
#include "pictures/render.h"
#include "session/settings.h"

namespace kazmap::host {

namespace {

// One row's Shift-JIS bytes, 80 of them: a double-byte character once for
// its two cells, a lone half or a cell without a character a blank.
std::string RowBytes(const pc98::TextPlane& text, int row) {
  std::string bytes;
  for (int col = 1; col <= pc98::kTextColumns; ++col) {
    const pc98::Cell& c = text.at(row, col);
    // The column test comes first and keeps the look at the next cell inside the row; a left half
    // in the last column becomes a blank.
    if (c.half == pc98::CellHalf::kLeft && col < pc98::kTextColumns &&
        text.at(row, col + 1).half == pc98::CellHalf::kRight) {
      bytes.push_back(static_cast<char>(c.code));
      bytes.push_back(static_cast<char>(text.at(row, col + 1).code));
      // Together with the loop's own step this passes over the right half, which is already
      // written.
      ++col;
    } else if (c.half == pc98::CellHalf::kSingle &&
               ((c.code >= 0x20 && c.code <= 0x7E) ||
                (c.code >= 0xA1 && c.code <= 0xDF))) {
      // Only printable ASCII and the half-width katakana codes get here. A lone 0x81 would be read
      // as a lead byte and swallow the next column; a 0x0A would break the line.
      bytes.push_back(static_cast<char>(c.code));
    } else {
      bytes.push_back(' ');
    }
  }
  return bytes;
}

std::string RowUtf8(const pc98::TextPlane& text, int row) {
  // U+FFFD in UTF-8, looked for as the mark of bytes that made no character.
  static constexpr std::string_view kNoCharacter = "\xEF\xBF\xBD";
  std::string bytes = RowBytes(text, row);
  std::string utf8 = pc98::SjisToUtf8(bytes);
  if (utf8.find(kNoCharacter) == std::string::npos) return utf8;
  // A lead byte and a second byte that make no character hold no character:
  // two blanks, so that the row keeps its 80 columns.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (!pc98::IsLeadByte(static_cast<std::uint8_t>(bytes[i]))) continue;
    if (pc98::SjisToUtf8(bytes.substr(i, 2)).find(kNoCharacter) !=
        std::string::npos) {
      bytes[i] = ' ';
      bytes[i + 1] = ' ';
    }
    // Steps over the second byte, blanked or not. Second bytes can have lead byte values, as in
    // 0x83 0x83, and would otherwise start a false pair.
    ++i;
  }
  return pc98::SjisToUtf8(bytes);
}

}  // namespace

// Makes each parent in turn. The search starts one past the last slash, so "/a/b" gives "/a" and
// then "/a/b", never the bare root. An empty name makes nothing and fails at the stat below.
bool MakeFolder(const std::string& folder, std::string* error) {
  std::string path;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    path = folder.substr(0, pos);
    if (path.empty()) continue;
    // EEXIST is also what a plain file of that name gives; the stat after the loop catches this
    // for the last part.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = "cannot make the dump folder " + Quoted(path) + ": " +
               std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "the dump folder " + Quoted(folder) + " is not a folder";
    return false;
  }
  return true;
}

namespace {

bool WriteFile(const std::string& path, const std::string& bytes,
               std::string* error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool written = out != nullptr;
  if (written) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts,
    // since buffered bytes may fail only then.
    written = std::fclose(out) == 0 && written;
  }
  if (!written) {
    *error = "cannot write " + Quoted(path);
    return false;
  }
  return true;
}

}  // namespace

// Every row is kept with its trailing blanks, unlike in ScreenForTerminal.
std::string ScreenText(const pc98::Machine& m) {
  std::string out;
  for (int row = 1; row <= m.text.rows(); ++row) {
    out += RowUtf8(m.text, row);
    out += '\n';
  }
  return out;
}

std::string StateText(const pc98::Machine& m, const std::string& ending) {
  std::string s;
  s += "ending=" + ending + "\n";
  s += "lines=" + std::to_string(m.text.rows()) + "\n";
  s += "colors=" + std::to_string(m.graphics.colors()) + "\n";
  s += "cursor=" + std::to_string(m.text.cursor_row()) + " " +
       std::to_string(m.text.cursor_col()) + "\n";
  s += std::string("graphics=") + (m.graphics.display_on() ? "on" : "off") +
       "\n";
  s += std::string("fkey-display=") +
       (m.console.function_key_display() ? "on" : "off") + "\n";
  s += "pointer=" + std::to_string(m.mouse.x()) + " " +
       std::to_string(m.mouse.y()) + (m.mouse.shown() ? " shown" : " hidden") +
       "\n";
  return s;
}

// Stops at the first failure; files written before it stay in the folder.
bool WriteDumps(const pc98::Machine& m, const std::string& ending,
                const std::string& folder, std::string* error) {
  if (!MakeFolder(folder, error)) return false;
  const std::string dir = folder + "/";
  if (!WriteFile(dir + "screen.txt", ScreenText(m), error)) return false;
  Image image;
  RenderGraphics(m, image);
  if (!WritePng(dir + "graphics.png", image, error)) return false;
  RenderDisplay(m, image);
  if (!WritePng(dir + "display.png", image, error)) return false;
  // With a sink set, the bytes have gone there and the file is left alone; the same holds for the
  // mouse log below.
  if (!m.console.record_in_sink()) {
    const auto& record = m.console.output_record();
    if (!WriteFile(dir + "console.bin",
                   std::string(record.begin(), record.end()), error)) {
      return false;
    }
  }
  if (!m.mouse.log_in_sink()) {
    std::string log;
    for (const pc98::MouseLogEntry& e : m.mouse.log()) {
      log += pc98::FormatLogEntry(e);
      log += '\n';
    }
    if (!WriteFile(dir + "int33.log", log, error)) return false;
  }
  return WriteFile(dir + "state.txt", StateText(m, ending), error);
}

std::unique_ptr<DumpLogs> DumpLogs::Open(const std::string& folder,
                                         std::string* error) {
  if (!MakeFolder(folder, error)) return nullptr;
  std::unique_ptr<DumpLogs> logs(new DumpLogs(folder));
  for (auto [name, file] : {std::pair{"int33.log", &logs->int33_},
                            std::pair{"console.bin", &logs->console_}}) {
    const std::string path = folder + "/" + name;
    *file = std::fopen(path.c_str(), "wb");
    // Returning here destroys `logs`, whose destructor closes a file already opened.
    if (*file == nullptr) {
      *error = "cannot write " + Quoted(path) + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  return logs;
}

DumpLogs::~DumpLogs() {
  // A failure to write is lost here; a caller who wants to know calls Close first.
  std::string ignored;
  Close(&ignored);
}

void DumpLogs::Attach(pc98::Machine& m) {
  // The machine must live until Close, which uses this pointer to take the sinks off.
  machine_ = &m;
  std::FILE* int33 = int33_;
  std::FILE* console = console_;
  m.mouse.EnableLog(true);
  m.mouse.SetLogSink([int33](const pc98::MouseLogEntry& e) {
    const std::string line = pc98::FormatLogEntry(e);
    // Results are not looked at for each line; the stream keeps its error flag, and Close reads
    // it.
    std::fwrite(line.data(), 1, line.size(), int33);
    std::fputc('\n', int33);
  });
  m.console.SetRecordSink(
      [console](std::uint8_t b) { std::fputc(b, console); });
}

// The sinks hold the bare file pointers, so they are replaced before the files are closed. A
// second call finds no machine and no files and returns true.
bool DumpLogs::Close(std::string* error) {
  if (machine_ != nullptr) {
    // Whatever comes after the end is no part of the dumps.
    machine_->mouse.SetLogSink([](const pc98::MouseLogEntry&) {});
    machine_->console.SetRecordSink([](std::uint8_t) {});
    machine_ = nullptr;
  }
  bool ok = true;
  for (auto [name, file] :
       {std::pair{"int33.log", &int33_}, std::pair{"console.bin", &console_}}) {
    if (*file == nullptr) continue;
    // Read before fclose, after which the stream may not be touched.
    const bool failed = std::ferror(*file) != 0;
    // fclose comes first in the test, so each file is closed even after an earlier failure; only
    // the first failure is reported.
    if ((std::fclose(*file) != 0 || failed) && ok) {
      *error = "cannot write " + Quoted(folder_ + "/" + name);
      ok = false;
    }
    *file = nullptr;
  }
  return ok;
}

// Rows below the cursor are left out, and so are empty rows at the end. Rows "A", "", "B", "" with
// the cursor on row 4 give "A", an empty line and "B".
std::string ScreenForTerminal(const pc98::Machine& m) {
  std::string out;
  std::string pending;  // empty rows held back until a row with text
  for (int row = 1; row <= m.text.cursor_row(); ++row) {
    std::string line = RowUtf8(m.text, row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) {
      pending += '\n';
    } else {
      out += pending + line + '\n';
      pending.clear();
    }
  }
  return out;
}

}  // namespace kazmap::host
