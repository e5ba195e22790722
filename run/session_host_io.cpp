// What a session needs of the host's own files: the host's folders as the
// drives when no other file system is given, and after the run the dumps,
// the screen and the ending's line on the terminal and the exit status.
// Apart from the rest of the session, so that a front end without host
// files (the web page) runs sessions without this code.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hostfs/file_read.h"
#include "hostfs/posix_file_system.h"
#include "run/dumps.h"
#include "run/terminal_text.h"
#include "session/ending_text.h"
#include "session/session.h"

namespace kazmap::host {

std::unique_ptr<Session> Session::Create(const Settings& settings,
                                         const std::vector<std::string>& words,
                                         std::string* error,
                                         pc98::FileSystem* file_system) {
  std::unique_ptr<PosixFileSystem> host_folders;
  if (file_system == nullptr) {
    host_folders = std::make_unique<PosixFileSystem>();
    file_system = host_folders.get();
    // Each drive folder opened once, now: what becomes of its path later
    // changes nothing for the run.
    for (const std::string& folder : settings.drives) {
      if (!folder.empty()) host_folders->KeepDrive(folder);
    }
  }
  std::unique_ptr<Session> s = CreateOn(*file_system, settings, words, error);
  if (!s) return nullptr;
  s->own_file_system_ = std::move(host_folders);
  pc98::Machine& m = *s->machine_;
  if (settings.stdin_file) {
    std::string why;
    std::shared_ptr<InputFile> input =
        InputFile::Open(*settings.stdin_file, &why);
    if (input == nullptr) {
      *error = OneLine("KAZMAP_STDIN: cannot read " +
                       Quoted(*settings.stdin_file) + ": " + why);
      return nullptr;
    }
    m.dos.RedirectInput([input] { return input->Next(); });
  }
  if (settings.stdout_file) {
    s->stdout_file_ = std::fopen(settings.stdout_file->c_str(), "wb");
    if (s->stdout_file_ == nullptr) {
      *error =
          OneLine("KAZMAP_STDOUT: cannot write " +
                  Quoted(*settings.stdout_file) + ": " + std::strerror(errno));
      return nullptr;
    }
    std::FILE* f = s->stdout_file_;
    m.console.RedirectOutput([f](std::uint8_t b) { std::fputc(b, f); });
  }
  if (settings.printer_file) {
    s->printer_file_ = std::fopen(settings.printer_file->c_str(), "ab");
    if (s->printer_file_ == nullptr) {
      *error =
          OneLine("KAZMAP_PRINTER: cannot write " +
                  Quoted(*settings.printer_file) + ": " + std::strerror(errno));
      return nullptr;
    }
    std::FILE* f = s->printer_file_;
    m.printer = [f](std::uint8_t b) { std::fputc(b, f); };
  }
  // Last, so that nothing is made for a run refused above.
  if (settings.dump) {
    std::string why;
    s->dump_logs_ = DumpLogs::Open(*settings.dump, &why);
    if (s->dump_logs_ == nullptr) {
      *error = OneLine("KAZMAP_DUMP: " + why);
      return nullptr;
    }
    s->dump_logs_->Attach(m);
  }
  return s;
}

int Session::Finish(const Outcome& outcome) {
  if (stdout_file_ != nullptr) std::fflush(stdout_file_);
  if (printer_file_ != nullptr) std::fflush(printer_file_);
  if (outcome.stop && outcome.stop->reason == HostStop::Reason::kNoWindow) {
    WriteError({outcome.stop->message});
    return 2;
  }
  if (outcome.script_ended() || outcome.script_refused()) {
    WriteError({OneLine(outcome.stop->message)});
  }
  if (settings_.dump) {
    std::string error;
    if ((dump_logs_ != nullptr && !dump_logs_->Close(&error)) ||
        !WriteDumps(*machine_, EndingName(outcome), *settings_.dump, &error)) {
      WriteError({OneLine(error),
                  " (set KAZMAP_DUMP to a folder that can be written)"});
      return 2;
    }
  }
  if (outcome.script_ended()) return 3;
  if (outcome.ended_by_signal()) return 128 + outcome.stop->signal;
  if (outcome.script_refused()) return 2;
  WriteOutput(ScreenForTerminal(*machine_));
  const std::string line = EndingLineOf(outcome);
  if (!line.empty()) {
    WriteError({line});
  } else if (target_.base.empty() && ShowedUsage()) {
    WriteError({UsageLine()});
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
