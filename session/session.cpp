#include "session/session.h"

#include <cstdint>

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "session/command_tail.h"
#include "session/ending_text.h"

namespace kazmap::host {

namespace {

// The saved points placed first, one after the other: at one step the
// pointer moves to the point with the left button down, at the next the
// button comes up; after the last point every step goes to `then`.
class PointFeed : public pc98::FrontEnd {
 public:
  PointFeed(const std::vector<editor::Point>& points, pc98::FrontEnd& then)
      : points_(points), then_(then) {}

  void Step(pc98::Machine& m) override {
    if (pressed_) {
      Deliver(InputEvent::Release(0), m);
      pressed_ = false;
      return;
    }
    if (next_ == points_.size()) {
      then_.Step(m);
      return;
    }
    const editor::Point p = points_[next_++];
    Deliver(InputEvent::Move(p.x, p.y), m);
    Deliver(InputEvent::Press(0), m);
    pressed_ = true;
  }

 private:
  const std::vector<editor::Point>& points_;
  pc98::FrontEnd& then_;
  std::size_t next_ = 0;
  bool pressed_ = false;
};

// The machine's steps as the run takes them: whether the host asks for
// the end, before and after each step of the feed.
class RunSteps : public pc98::FrontEnd {
 public:
  RunSteps(pc98::FrontEnd& feed, const std::function<int()>& end_asked)
      : feed_(feed), end_asked_(end_asked) {}

  void Step(pc98::Machine& m) override {
    StopIfAsked();
    feed_.Step(m);
    StopIfAsked();
  }

 private:
  void StopIfAsked() const {
    if (!end_asked_) return;
    if (const int signal = end_asked_()) {
      throw HostStop{HostStop::Reason::kEnded, "", signal};
    }
  }

  pc98::FrontEnd& feed_;
  const std::function<int()>& end_asked_;
};

// Makes the front end the machine's for as long as it lives; the machine
// has none again afterwards, however the run ended.
class FrontEndBinding {
 public:
  FrontEndBinding(pc98::Machine& machine, pc98::FrontEnd& front_end)
      : machine_(machine) {
    machine_.SetFrontEnd(&front_end);
  }
  ~FrontEndBinding() { machine_.SetFrontEnd(nullptr); }
  FrontEndBinding(const FrontEndBinding&) = delete;
  FrontEndBinding& operator=(const FrontEndBinding&) = delete;

 private:
  pc98::Machine& machine_;
};

}  // namespace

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
  s->target_ = TargetNameFor(words);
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

const ContinueFile& Session::Continue() {
  if (settings_.continue_file) continued_ = FindSavedFile();
  return continued_;
}

void Session::ContinueWith(std::vector<editor::Point> points) {
  continued_ = ContinueFile{};
  continued_.points = std::move(points);
}

ContinueFile Session::FindSavedFile() const {
  return FindContinueFile(machine_->files, target_);
}

std::string Session::CheckSavedFile(std::string_view bytes) const {
  if (target_.base.empty()) return "continuing a file takes a name";
  const editor::FlightSpaceContents contents =
      editor::ReadFlightSpaceFile(bytes);
  if (!contents.ok()) {
    const editor::FormatFault& first = contents.faults.front();
    return Quoted(target_.file) + ":" + std::to_string(first.line) + ": " +
           first.what;
  }
  return "";
}

std::string Session::PlaceSavedFile(std::string_view bytes) {
  const std::string refusal = CheckSavedFile(bytes);
  if (!refusal.empty()) return refusal;
  std::unique_ptr<pc98::DosFile> file;
  if (machine_->files.OpenForWriting(target_.sjis_file, &file) !=
      pc98::DosCause::kNone) {
    return "";
  }
  if (file->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                  bytes.size()) != pc98::DosCause::kNone ||
      file->Commit() != pc98::DosCause::kNone) {
    return "the file cannot be put on drive A";
  }
  return "";
}

Outcome Session::Run(pc98::FrontEnd& front_end,
                     const std::function<int()>& end_asked) {
  // Only what the run needs stands between the machine and the front end:
  // the capture loop takes a step at every pass.
  PointFeed feed(continued_.points, front_end);
  pc98::FrontEnd& fed = continued_.points.empty()
                            ? front_end
                            : static_cast<pc98::FrontEnd&>(feed);
  RunSteps steps(fed, end_asked);
  const FrontEndBinding binding(
      *machine_, end_asked ? static_cast<pc98::FrontEnd&>(steps) : fed);
  platform::Services services(*machine_);
  Outcome outcome;
  // The editor of the main flow, made here so that the host may watch its
  // point list while it lives.
  struct Watching {
    PointView& view;
    ~Watching() { view.Watch(nullptr); }
  };
  struct Running {
    const platform::Runtime*& runtime;
    ~Running() { runtime = nullptr; }
  };
  runtime_ = &services.runtime;
  const Running running{runtime_};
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

platform::Ending Session::ending_so_far() const {
  return runtime_ != nullptr ? runtime_->ending() : platform::Ending{};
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

std::string Session::EndingLineOf(const Outcome& outcome) const {
  EndingContext context;
  context.file_name = target_.file;
  context.mouse_present = machine_->mouse.present();
  context.words = words_;
  context.lines_from = settings_.lines_from;
  return EndingLine(outcome.ending, context);
}

std::string Session::EndMessage(const Outcome& outcome) const {
  return outcome.stop ? outcome.stop->message : EndingLineOf(outcome);
}

}  // namespace kazmap::host
