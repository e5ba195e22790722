#include "host/session.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "editor/main_flow.h"
#include "host/command_tail.h"
#include "host/dumps.h"
#include "host/ending_text.h"
#include "host/file_read.h"
#include "host/posix_file_system.h"
#include "pc98/sjis.h"

namespace kazmap::host {

Session::Session(const Settings& settings, pc98::FileSystem* file_system)
    : settings_(settings) {
  if (file_system == nullptr) {
    own_file_system_ = std::make_unique<PosixFileSystem>();
    file_system = own_file_system_.get();
  }
  pc98::MachineConfig config;
  config.file_system = file_system;
  config.lines = settings.lines;
  config.colors = settings.colors;
  config.mouse_present = settings.mouse_present;
  config.dos_major = settings.dos_major;
  config.dos_minor = settings.dos_minor;
  machine_ = std::make_unique<pc98::Machine>(config);
}

Session::~Session() {
  if (stdout_file_ != nullptr) std::fclose(stdout_file_);
  if (printer_file_ != nullptr) std::fclose(printer_file_);
}

std::unique_ptr<Session> Session::Create(const Settings& settings,
                                         const std::vector<std::string>& words,
                                         std::string* error,
                                         pc98::FileSystem* file_system) {
  std::unique_ptr<Session> s(new Session(settings, file_system));
  pc98::Machine& m = *s->machine_;
  m.dos.SetCommandTail(FormCommandTail(words));
  for (int d = 0; d < 26; ++d) {
    if (!settings.drives[d].empty()) {
      m.files.SetDrive(static_cast<char>('A' + d), settings.drives[d]);
    }
  }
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
    m.dos.RedirectInput(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (settings.stdout_file) {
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
  const HostBinding binding(*machine_, host);
  platform::Frame frame(*machine_);
  Outcome outcome;
  try {
    outcome.ending = frame.Run([&frame] { editor::MainFlow(frame); });
  } catch (const HostStop& stop) {
    outcome.stop = stop;
  }
  return outcome;
}

std::string EndingName(const Outcome& outcome) {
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

int Session::Finish(const Outcome& outcome) {
  if (stdout_file_ != nullptr) std::fflush(stdout_file_);
  if (printer_file_ != nullptr) std::fflush(printer_file_);
  if (outcome.stop && outcome.stop->reason == HostStop::Reason::kNoWindow) {
    std::cerr << "kazmap: " << outcome.stop->message << "\n";
    return 2;
  }
  if (outcome.script_ended()) {
    std::cerr << "kazmap: " << outcome.stop->message << "\n";
  }
  if (settings_.dump) {
    std::string error;
    if (!WriteDumps(*machine_, EndingName(outcome), *settings_.dump, &error)) {
      std::cerr << "kazmap: " << error
                << " (set KAZMAP_DUMP to a folder that can be written)\n";
      return 2;
    }
  }
  if (outcome.script_ended()) return 3;
  std::cout << ScreenForTerminal(*machine_) << std::flush;
  const std::string base = editor::ReadCommandTail(machine_->dos.psp());
  const std::string line = EndingLine(
      outcome.ending, pc98::SjisToUtf8(editor::FlightSpaceFileName(base)));
  if (!line.empty()) {
    std::cerr << "kazmap: " << line << "\n";
  } else if (base.empty() && ShowedUsage()) {
    std::cerr << "kazmap: " << UsageLine() << "\n";
  }
  return ExitStatus(outcome.ending);
}

bool Session::ShowedUsage() const {
  // The program shows its usage text for an empty name, once the system
  // version passed its checks and a mouse driver answered.
  const int version =
      machine_->dos.version_major * 100 + machine_->dos.version_minor;
  return version >= 210 && machine_->mouse.present();
}

int Session::ExitStatus(const platform::Ending& ending) const {
  if (!settings_.exit_detailed) return 0;
  switch (ending.kind) {
    case platform::Ending::Kind::kNormal:
      return 0;
    case platform::Ending::Kind::kError:
      return 1;
    case platform::Ending::Kind::kBreak:
      return 130;
  }
  return 0;
}

}  // namespace kazmap::host
