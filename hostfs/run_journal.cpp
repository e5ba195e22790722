#include "hostfs/run_journal.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace kazmap::host {

std::optional<JournalPlace> FindJournalPlace(const Settings& settings,
                                             const std::string& base,
                                             const GetEnv& getenv_fn) {
  if (base.empty()) return std::nullopt;
  JournalPlace place;
  place.folder = JournalFolder(getenv_fn);
  if (place.folder.empty()) return std::nullopt;
  const int drive = settings.current_drive - 'A';
  if (drive < 0 || drive >= 26 || settings.drives[drive].empty()) {
    return std::nullopt;
  }
  std::string why;
  if (!DriveIdentity(settings.drives[drive], &place.header.drive, &why)) {
    return std::nullopt;
  }
  place.header.target =
      settings.current_dir == "\\" ? base : settings.current_dir + "\\" + base;
  if (place.header.drive.size() > kMaxJournalIdentityBytes ||
      place.header.target.size() > kMaxJournalTargetBytes) {
    return std::nullopt;
  }
  return place;
}

LeftJournal ReadLeftJournal(const JournalPlace& place) {
  LeftJournal left;
  const int status = ReadJournalFile(place.path(), &left.contents, &left.error);
  if (status == ENOENT) {
    left.error.clear();
    return left;
  }
  left.found = true;
  if (status != 0) return left;
  // The name is a hash: a journal of another run there is none of this
  // one's.
  if (!left.contents.refused && left.contents.header != place.header) {
    left.contents = JournalContents{};
    left.contents.refused = true;
    left.contents.note = "refused: it is the journal of another run";
  }
  return left;
}

std::vector<LeftRun> LeftRunsOf(const std::string& state_folder,
                                const std::string& identity, std::size_t most) {
  std::vector<LeftRun> runs;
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
  std::sort(names.begin(), names.end());
  if (names.size() > most) names.resize(most);
  for (const std::string& name : names) {
    JournalContents contents;
    std::string why;
    if (ReadJournalFile(state_folder + "/" + name, &contents, &why) != 0 ||
        contents.refused || contents.points.empty() ||
        contents.header.drive != identity ||
        contents.header.target.find('\\') != std::string::npos ||
        name != JournalFileName(contents.header)) {
      continue;
    }
    runs.push_back({contents.header.target, contents.points.size()});
  }
  std::sort(runs.begin(), runs.end(), [](const LeftRun& a, const LeftRun& b) {
    return a.target < b.target;
  });
  return runs;
}

JournalKeeper::JournalKeeper(JournalWriter& writer, const PointView& view,
                             std::vector<editor::Point> start,
                             pc98::HostPort& then,
                             std::function<void(const std::string&)> report)
    : writer_(writer),
      view_(view),
      then_(then),
      report_(std::move(report)),
      held_(std::move(start)) {}

void JournalKeeper::Step(pc98::Machine& m) {
  if (!failed_) {
    if (!following_) following_ = view_.Shows(held_);
    if (following_ && !view_.Shows(held_)) {
      held_ = view_.Points();
      std::string error;
      if (!writer_.Follow(held_, &error)) {
        failed_ = true;
        if (report_) report_(error);
      }
    }
  }
  then_.Step(m);
}

}  // namespace kazmap::host
