// The journal of one kazmap run on the host: where it lies for the run's
// drive folder and name, what an earlier run that did not save left there,
// and a front end that keeps it up with the program's point list as the run
// goes. The program knows nothing of it: the journal follows the point list
// through the host's read-only view (session/point_view.h), and a recovery
// hands the points back through the program's inputs as going on with a
// file does.
#ifndef KAZMAP_HOSTFS_RUN_JOURNAL_H_
#define KAZMAP_HOSTFS_RUN_JOURNAL_H_

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostfs/journal_file.h"
#include "pc98/machine.h"
#include "session/point_view.h"
#include "session/settings.h"

namespace kazmap::host {

// Where the journal of a run lies and whose run it is.
struct JournalPlace {
  std::string folder;    // the state folder (JournalFolder)
  JournalHeader header;  // the drive folder's identity and the target
  std::string path() const { return JournalPath(folder, header); }
};

// The place of the journal of a run with the settings' current drive and
// directory and the base name the program reads from its tail
// (Shift-JIS). The header's drive is the current drive folder's real path;
// its target the base, behind the current directory when that is not the
// root. Nothing without a name, without a state folder (neither
// XDG_STATE_HOME nor HOME set) or when the drive folder cannot be
// resolved: such a run keeps no journal.
std::optional<JournalPlace> FindJournalPlace(const Settings& settings,
                                             const std::string& base,
                                             const GetEnv& getenv_fn);

// What an earlier run left at a place.
struct LeftJournal {
  bool found = false;  // a journal lies there
  // Read and replayed; refused (contents.refused, contents.note) when it
  // is none of this run's or cannot be read (the reason in `error`).
  JournalContents contents;
  std::string error;
  // Whether it holds points to take up: found, not refused, at least one.
  bool has_points() const {
    return found && error.empty() && !contents.refused &&
           !contents.points.empty();
  }
};
LeftJournal ReadLeftJournal(const JournalPlace& place);

// The unsaved runs whose journals lie in the state folder for the drive
// folder `identity` (a real path) at its root: each target (Shift-JIS) and
// its points' count, those with points only, in the order of their names.
// Unreadable and damaged journals are passed over; at most `most` are
// looked at.
struct LeftRun {
  std::string target;
  std::size_t points = 0;
};
std::vector<LeftRun> LeftRunsOf(const std::string& state_folder,
                                const std::string& identity,
                                std::size_t most = 256);

// A run's journal as the run begins, from the settings (journal, recover),
// the base name and the points a file to go on with places first.
struct RunJournal {
  // Where it lies; nothing when the run keeps none.
  std::optional<JournalPlace> place;
  // A recovery: the journal's points, which the run places first.
  std::vector<editor::Point> recovered;
  // One line for standard error before the run, or empty: that an
  // earlier run left points and how to take them up; for a recovery, where
  // its journal was cut.
  std::string line;
  // Why the recovery asked for cannot be (one line); the run must not
  // begin then.
  std::string refusal;
  // The writer that follows the run; none when it keeps no journal.
  std::unique_ptr<JournalWriter> writer;
};
RunJournal BeginRunJournal(const Settings& settings, const std::string& base,
                           const std::vector<editor::Point>& continued,
                           const GetEnv& getenv_fn);

// The start screen's line about its folder's maps whose runs ended unsaved
// and how to take them up; empty when there are none.
std::string LeftRunsLine(const std::string& folder, const GetEnv& getenv_fn);

// A front end between the machine and another that brings the journal up
// to the program's point list at each step: each step's changes are
// written before the step takes its input, so that from then on a killed
// process leaves them in the file, and flushed to the disk (fdatasync,
// which waits on the disk) once the other front end's step is done, or,
// after FlushLater, when FlushNow is called (the window calls it once it
// has shown what the change brought: a click adds its point as the button
// goes down and draws it once the button is up, so that a flush at once
// would stand between the click and its pixels), at the latest a tenth of
// a second on, at a step. It begins once the list first holds `start` (the
// points a recovery or a file to go on with places first), so that a list
// still being placed never replaces the journal it comes from. A journal
// that cannot be written is reported once through `report` and followed
// no further; the run goes on.
class JournalKeeper : public pc98::FrontEnd {
 public:
  JournalKeeper(JournalWriter& writer, const PointView& view,
                std::vector<editor::Point> start, pc98::FrontEnd& then,
                std::function<void(const std::string&)> report);
  ~JournalKeeper() override;
  void Step(pc98::Machine& m) override;
  // Brings the journal up to the list now, flushed: before a run stops
  // between steps (a signal asked for its end).
  void CatchUp();
  // What a step writes waits for FlushNow (or a tenth of a second).
  void FlushLater() { later_ = true; }
  // Flushes what the steps wrote.
  void FlushNow() { Flush(); }

 private:
  JournalWriter& writer_;
  const PointView& view_;
  pc98::FrontEnd& then_;
  std::function<void(const std::string&)> report_;
  // Write: the list's changes into the journal; Flush: to the disk.
  void Write();
  void Flush();

  std::vector<editor::Point> held_;  // the list as last followed
  bool later_ = false;
  // When what waits for its flush was written.
  std::chrono::steady_clock::time_point written_at_;
  bool following_ = false;
  bool failed_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_RUN_JOURNAL_H_
