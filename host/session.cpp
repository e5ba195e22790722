/*
 * Sets up a machine from the host's settings, runs the editor on it and names how the run ended.
 * CreateOn makes the session and connects drives, input, output and printer; Run then drives the
 * program through a front end and turns its end, or the host's stop, into an Outcome. The session
 * owns the redirected files, and the machine's output functions write to them through bare
 * pointers, so both must last through the run.
 */
#include "host/session.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "editor/main_flow.h"
#include "host/command_tail.h"
#include "host/file_read.h"
#include "pc98/sjis.h"

namespace kazmap::host {

Session::Session(const Settings& settings, pc98::FileSystem& file_system)
    : settings_(settings) {
  pc98::MachineConfig config;
  config.file_system = &file_system;
  config.lines = settings.lines;
  config.colors = settings.colors;
  config.mouse_present = settings.mouse_present;
  config.dos_major = settings.dos_major;
  config.dos_minor = settings.dos_minor;
  machine_ = std::make_unique<pc98::Machine>(config);
}

// Also closes what CreateOn had opened when it gives up halfway. The files close before machine_
// is destroyed, so nothing may be printed through the machine from here on.
Session::~Session() {
  if (stdout_file_ != nullptr) std::fclose(stdout_file_);
  if (printer_file_ != nullptr) std::fclose(printer_file_);
}

std::unique_ptr<Session> Session::CreateOn(
    pc98::FileSystem& file_system, const Settings& settings,
    const std::vector<std::string>& words, std::string* error) {
  std::unique_ptr<Session> s(new Session(settings, file_system));
  pc98::Machine& m = *s->machine_;
  m.dos.SetCommandTail(FormCommandTail(words));
  // Index 0 is drive A, index 1 drive B; an empty entry sets no drive.
  for (int d = 0; d < 26; ++d) {
    if (!settings.drives[d].empty()) {
      m.files.SetDrive(static_cast<char>('A' + d), settings.drives[d]);
    }
  }
  // Needs the drives set above. The directory is tried only once the drive has been accepted, and
  // either refusal gives the same message.
  if (m.files.SetCurrentDrive(settings.current_drive) !=
          pc98::DosCause::kNone ||
      m.files.SetCurrentDirectory(settings.current_drive,
                                  settings.current_dir) !=
          pc98::DosCause::kNone) {
    // The folder is the user's text: one line, whatever it holds.
    *error =
        OneLine(std::string("KAZMAP_CURDIR: ") + settings.current_drive + ":" +
                pc98::SjisToUtf8(settings.current_dir) +
                " is not a folder of its drive; it takes an existing directory "
                "such as A:\\ or B:\\MAPS");
    return nullptr;
  }
  m.mouse.EnableLog(settings.dump.has_value());
  if (settings.stdin_file) {
    std::string bytes;
    std::string why;
    if (!ReadWholeFile(*settings.stdin_file, &bytes, &why)) {
      *error = OneLine("KAZMAP_STDIN: cannot read " + *settings.stdin_file +
                       ": " + why);
      return nullptr;
    }
    // The input is taken whole before the run, so what is added to the file later is not seen.
    m.dos.RedirectInput(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (settings.stdout_file) {
    // Output starts the file anew at each session; the printer file below is opened for appending
    // and keeps what earlier runs printed.
    s->stdout_file_ = std::fopen(settings.stdout_file->c_str(), "wb");
    if (s->stdout_file_ == nullptr) {
      *error = OneLine("KAZMAP_STDOUT: cannot write " + *settings.stdout_file +
                       ": " + std::strerror(errno));
      return nullptr;
    }
    std::FILE* f = s->stdout_file_;
    m.console.RedirectOutput([f](std::uint8_t b) { std::fputc(b, f); });
  }
  if (settings.printer_file) {
    s->printer_file_ = std::fopen(settings.printer_file->c_str(), "ab");
    if (s->printer_file_ == nullptr) {
      *error = OneLine("KAZMAP_PRINTER: cannot write " +
                       *settings.printer_file + ": " + std::strerror(errno));
      return nullptr;
    }
    std::FILE* f = s->printer_file_;
    m.printer = [f](std::uint8_t b) { std::fputc(b, f); };
  }
  return s;
}

Outcome Session::Run(pc98::HostPort& host) {
  // Declared before frame, so the binding is still in place while frame is destroyed.
  const HostBinding binding(*machine_, host);
  platform::Frame frame(*machine_);
  Outcome outcome;
  try {
    outcome.ending = frame.Run([&frame] { editor::MainFlow(frame); });
  } catch (const HostStop& stop) {
    // A stop leaves outcome.ending at its default, which is why the stop is recorded separately.
    outcome.stop = stop;
  }
  return outcome;
}

std::string EndingName(const Outcome& outcome) {
  // Asked first, because a run cut short has no ending of its own and would otherwise pass for its
  // default.
  if (outcome.script_ended()) return "script-ended";
  switch (outcome.ending.kind) {
    case platform::Ending::Kind::kNormal:
      return "normal";
    case platform::Ending::Kind::kBreak:
      return "break";
    case platform::Ending::Kind::kError:
      return "error " + std::to_string(outcome.ending.error);
  }
  return "normal";
}

}  // namespace kazmap::host
