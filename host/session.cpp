#include "host/session.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "editor/main_flow.h"
#include "host/command_tail.h"
#include "host/dumps.h"
#include "host/script_host.h"
#include "pc98/sjis.h"

namespace kazmap::host {

Session::Session(const Settings& settings) : settings_(settings) {
  pc98::MachineConfig config;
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
                                         std::string* error) {
  std::unique_ptr<Session> s(new Session(settings));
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
    // Read with stdio, whose read errors (a folder: EISDIR) are reported
    // rather than thrown as the stream library's would be.
    std::vector<std::uint8_t> bytes;
    int err = 0;
    if (std::FILE* in = std::fopen(settings.stdin_file->c_str(), "rb")) {
      std::uint8_t block[4096];
      std::size_t n;
      errno = 0;
      while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.insert(bytes.end(), block, block + n);
      }
      if (std::ferror(in)) err = errno != 0 ? errno : EIO;
      std::fclose(in);
    } else {
      err = errno;
    }
    if (err != 0) {
      *error = OneLine("KAZMAP_STDIN: cannot read " + *settings.stdin_file +
                       ": " + std::strerror(err));
      return nullptr;
    }
    m.dos.RedirectInput(std::move(bytes));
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
  machine_->SetHost(&host);
  platform::Frame frame(*machine_);
  Outcome outcome;
  try {
    outcome.ending = frame.Run([&frame] { editor::MainFlow(frame); });
  } catch (const ScriptEnded&) {
    outcome.script_ended = true;
  }
  machine_->SetHost(nullptr);
  return outcome;
}

std::string EndingName(const Outcome& outcome) {
  if (outcome.script_ended) return "script-ended";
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
  if (outcome.script_ended) {
    std::cerr << "kazmap: the input script has ended\n";
  }
  if (settings_.dump) {
    std::string error;
    if (!WriteDumps(*machine_, EndingName(outcome), *settings_.dump, &error)) {
      std::cerr << "kazmap: " << error
                << " (set KAZMAP_DUMP to a folder that can be written)\n";
      return 2;
    }
  }
  if (outcome.script_ended) return 3;
  std::cout << ScreenForTerminal(*machine_) << std::flush;
  return 0;
}

}  // namespace kazmap::host
