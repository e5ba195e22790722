/*
 * Ties a run to its journal on disk, from finding the file to keeping it current. At the start,
 * BeginRunJournal works out the place, reads what lies there, and either refuses, hands back
 * recovered points or mentions leftovers, then makes the writer. While the run goes on,
 * JournalKeeper compares the program's list with its own copy at each step and passes changes to
 * that writer. LeftRunsLine goes the other way, scanning the state folder for journals that belong
 * to one drive folder.
 */
#include "hostfs/run_journal.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "editor/flight_space_format.h"
#include "pc98/sjis.h"

namespace kazmap::host {

std::optional<JournalPlace> FindJournalPlace(const Settings& settings,
                                             const std::string& base,
                                             const GetEnv& getenv_fn) {
  if (base.empty()) return std::nullopt;
  JournalPlace place;
  place.folder = JournalFolder(getenv_fn);
  if (place.folder.empty()) return std::nullopt;
  // 'A' gives 0 and 'C' gives 2; a lower-case 'a' gives 32 and is turned away by the range check,
  // which must come before the index.
  const int drive = settings.current_drive - 'A';
  if (drive < 0 || drive >= 26 || settings.drives[drive].empty()) {
    return std::nullopt;
  }
  std::string why;
  if (!DriveIdentity(settings.drives[drive], &place.header.drive, &why)) {
    return std::nullopt;
  }
  // In the root, ROUTE stays "ROUTE"; in \SUB it becomes "\SUB\ROUTE". LeftRunsOf relies on this
  // difference to keep to root targets.
  place.header.target =
      settings.current_dir == "\\" ? base : settings.current_dir + "\\" + base;
  // A length equal to its limit still passes; anything longer leaves the run without a journal.
  if (place.header.drive.size() > kMaxJournalIdentityBytes ||
      place.header.target.size() > kMaxJournalTargetBytes) {
    return std::nullopt;
  }
  return place;
}

LeftJournal ReadLeftJournal(const JournalPlace& place) {
  LeftJournal left;
  const int status = ReadJournalFile(place.path(), &left.contents, &left.error);
  // A missing file is the ordinary case, so its error text is dropped. Any other failure counts as
  // found with `error` set, which lets BeginRunJournal tell "nothing to recover" from "cannot
  // recover".
  if (status == ENOENT) {
    left.error.clear();
    return left;
  }
  left.found = true;
  if (status != 0) return left;
  // The name is a hash: a journal of another run there is none of this
  // one's.
  if (!left.contents.refused && left.contents.header != place.header) {
    // Starting from empty contents drops the other run's points, so no caller can take them up by
    // mistake.
    left.contents = JournalContents{};
    left.contents.refused = true;
    left.contents.note = "refused: it is the journal of another run";
  }
  return left;
}

std::vector<LeftRun> LeftRunsOf(const std::string& state_folder,
                                const std::string& identity, std::size_t most) {
  std::vector<LeftRun> runs;
  // The deleter closes the folder on every way out, and unique_ptr does not call it for a null
  // handle.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(state_folder.c_str()),
                                                ::closedir);
  if (!dir) return runs;
  std::vector<std::string> names;
  constexpr std::string_view kEnding = ".journal";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() > kEnding.size() && name.front() != '.' &&
        name.ends_with(kEnding)) {
      names.emplace_back(name);
    }
  }
  // readdir promises no order, so sorting before the cut makes the same names survive each time.
  // The cut counts files before they are read, so ones passed over later also use up `most`.
  std::sort(names.begin(), names.end());
  if (names.size() > most) names.resize(most);
  for (const std::string& name : names) {
    JournalContents contents;
    std::string why;
    // The name must be the one its header yields, since that is the path a recovery of this target
    // would open.
    if (ReadJournalFile(state_folder + "/" + name, &contents, &why) != 0 ||
        contents.refused || contents.points.empty() ||
        contents.header.drive != identity ||
        contents.header.target.find('\\') != std::string::npos ||
        name != JournalFileName(contents.header)) {
      continue;
    }
    runs.push_back({contents.header.target, contents.points.size()});
  }
  // The names above were sorted as file names, which are hashes; the result is ordered by target
  // instead.
  std::sort(runs.begin(), runs.end(), [](const LeftRun& a, const LeftRun& b) {
    return a.target < b.target;
  });
  return runs;
}

namespace {

// "1 point", "12 points".
std::string PointsText(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

// The file the program writes for a target, as the user reads its name.
std::string FileNameOf(const std::string& target) {
  return pc98::SjisToUtf8(editor::FlightSpaceFileName(target));
}

}  // namespace

RunJournal BeginRunJournal(const Settings& settings, const std::string& base,
                           const std::vector<editor::Point>& continued,
                           const GetEnv& getenv_fn) {
  RunJournal journal;
  if (!settings.journal) return journal;
  journal.place = FindJournalPlace(settings, base, getenv_fn);
  if (!journal.place) {
    if (settings.recover) {
      journal.refusal =
          "--recover needs a name and a state folder for journals (set HOME)";
    }
    return journal;
  }
  const JournalPlace& place = *journal.place;
  const std::string file = FileNameOf(place.header.target);
  // Read before the writer for the same place is made, so the earlier run's points are in memory
  // by then.
  const LeftJournal left = ReadLeftJournal(place);
  if (settings.recover) {
    if (!left.found) {
      journal.refusal =
          OneLine("no unsaved run of " + file + " to recover (no " +
                  Quoted(place.path()) + ")");
    } else if (!left.error.empty() || left.contents.refused) {
      journal.refusal = OneLine(
          "cannot recover " + file + ": " + Quoted(place.path()) + ": " +
          (left.error.empty() ? left.contents.note : left.error));
    }
    if (!journal.refusal.empty()) return journal;
    // A note without a refusal means that the points read so far are usable: the recovery goes
    // ahead and only tells the user where it stops.
    if (!left.contents.note.empty()) {
      journal.line =
          OneLine(Quoted(place.path()) + ": " + left.contents.note +
                  "; going on with the " +
                  PointsText(left.contents.points.size()) + " up to there");
    }
    journal.recovered = left.contents.points;
  } else if (left.has_points()) {
    journal.line = OneLine(file + ": a run that did not save left " +
                           PointsText(left.contents.points.size()) +
                           "; run again with --recover to go on with them");
  }
  // The writer starts from the points the run will place first: the recovered ones, or those of
  // the file gone on with. Points left by an earlier run are not passed to it unless a recovery
  // was asked for.
  journal.writer = std::make_unique<JournalWriter>(
      place.folder, place.header,
      settings.recover ? journal.recovered : continued,
      settings.recover ? JournalWriter::Start::kRecovered
                       : JournalWriter::Start::kNew);
  return journal;
}

std::string LeftRunsLine(const std::string& folder, const GetEnv& getenv_fn) {
  std::string identity;
  std::string why;
  const std::string state = JournalFolder(getenv_fn);
  if (state.empty() || !DriveIdentity(folder, &identity, &why)) return "";
  const std::vector<LeftRun> runs = LeftRunsOf(state, identity);
  if (runs.empty()) return "";
  // Journals are matched by the resolved identity, but the line shows the folder as it was given,
  // so a folder reached through a link is shown by the link's path.
  const std::string shown = ShortPath(folder, getenv_fn);
  if (runs.size() == 1) {
    const std::string file = FileNameOf(runs[0].target);
    return OneLine(file + ": " + PointsText(runs[0].points) +
                   " unsaved: kazmap --recover --open " + shown + "/" + file);
  }
  std::string files;
  for (const LeftRun& run : runs) {
    files += (files.empty() ? "" : ", ") + FileNameOf(run.target);
  }
  return OneLine("unsaved points of " + files + ": kazmap --recover --open " +
                 shown + "/NAME.KAZ");
}

JournalKeeper::JournalKeeper(JournalWriter& writer, const PointView& view,
                             std::vector<editor::Point> start,
                             pc98::FrontEnd& then,
                             std::function<void(const std::string&)> report)
    : writer_(writer),
      view_(view),
      then_(then),
      report_(std::move(report)),
      held_(std::move(start)) {}

// Flushes only what was already written and does not look at the list again; CatchUp does both.
// The writer must outlive the keeper, which holds it by reference.
JournalKeeper::~JournalKeeper() { Flush(); }

void JournalKeeper::Step(pc98::Machine& m) {
  Write();
  try {
    then_.Step(m);
  } catch (...) {
    // The run stops here (HostStop): what was written is flushed all the
    // same.
    Flush();
    throw;
  }
  // `written_at_` is looked at only while something is unflushed, so its unset initial value never
  // matters.
  if (!later_ ||
      (writer_.unflushed() && std::chrono::steady_clock::now() - written_at_ >=
                                  std::chrono::milliseconds(100))) {
    Flush();
  }
}

void JournalKeeper::CatchUp() {
  Write();
  Flush();
}

void JournalKeeper::Write() {
  if (failed_) return;
  // With a start of two points, a list holding only the first is ignored. Once both are there
  // following begins, with nothing to write yet; a third point is then the first change written.
  if (!following_) following_ = view_.Shows(held_);
  if (!following_ || view_.Shows(held_)) return;
  held_ = view_.Points();
  // Set only when nothing is waiting, so the delay runs from the oldest unflushed write: after
  // writes at 0 and 60 ms, the first step at or past 100 ms flushes both. It has to be asked
  // before Write, which may itself leave something unflushed.
  if (!writer_.unflushed()) written_at_ = std::chrono::steady_clock::now();
  std::string error;
  if (!writer_.Write(held_, &error)) {
    failed_ = true;
    if (report_) report_(error);
  }
}

void JournalKeeper::Flush() {
  // A failure in either Write or Flush sets `failed_`, which stops both from then on and so keeps
  // the report to a single one.
  if (failed_ || !writer_.unflushed()) return;
  std::string error;
  if (!writer_.Flush(&error)) {
    failed_ = true;
    if (report_) report_(error);
  }
}

}  // namespace kazmap::host
