#include "session/session.h"

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "session/command_tail.h"
#include "session/ending_text.h"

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

Session::~Session() {
  if (stdout_file_ != nullptr) std::fclose(stdout_file_);
  if (printer_file_ != nullptr) std::fclose(printer_file_);
}

std::unique_ptr<Session> Session::CreateOn(
    pc98::FileSystem& file_system, const Settings& settings,
    const std::vector<std::string>& words, std::string* error) {
  std::unique_ptr<Session> s(new Session(settings, file_system));
  s->words_ = words;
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
        OneLine("KAZMAP_CURDIR: " +
                Quoted(std::string{settings.current_drive, ':'} +
                       pc98::SjisToUtf8(settings.current_dir)) +
                " is not a folder of its drive; it takes an existing directory "
                "such as A:\\ or B:\\MAPS");
    return nullptr;
  }
  return s;
}

Outcome Session::Run(pc98::HostPort& host) {
  const HostBinding binding(*machine_, host);
  platform::Services services(*machine_);
  Outcome outcome;
  // The editor of the main flow, made here so that the host may watch its
  // point list while it lives.
  struct Watching {
    PointView& view;
    ~Watching() { view.Watch(nullptr); }
  };
  try {
    outcome.ending = services.Run([this, &services] {
      editor::Editor editor(services);
      const Watching watching{points_};
      points_.Watch(&editor.points());
      editor.MainFlow();
    });
  } catch (const HostStop& stop) {
    points_.Watch(nullptr);
    outcome.stop = stop;
  }
  return outcome;
}

std::string EndingName(const Outcome& outcome) {
  if (outcome.ended_by_signal()) {
    return "signal " + std::to_string(outcome.stop->signal);
  }
  // A script whose next line cannot be read has ended there.
  if (outcome.script_ended() || outcome.script_refused()) {
    return "script-ended";
  }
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

std::string EndingLineOf(const Session& session, const Outcome& outcome) {
  const pc98::Machine& m = session.machine();
  const std::string base = editor::ReadCommandTail(m.dos.psp());
  EndingContext context;
  context.file_name = pc98::SjisToUtf8(editor::FlightSpaceFileName(base));
  context.mouse_present = m.mouse.present();
  context.words = session.words();
  context.lines_from = session.settings().lines_from;
  return EndingLine(outcome.ending, context);
}

}  // namespace kazmap::host
