// The journal of a run: every change of the point list (a point added, the
// last one taken back) as it happens, so that a run that ends without
// writing its file (a break, an error, a kill, a power cut) can be taken up
// again with its points. This is the format alone, without files: the host
// keeps it in a file (hostfs/journal_file.h), the web page in the browser's
// storage. A journal holds the drive's identity, the target's name and
// coordinates, nothing else.
//
// Layout: the 8 bytes "KAZJRNL" 0x01 (the version), then records, the
// first a header and every further one a change. A record is
//   kind      1 byte: 'H' header, 'A' a point added, 'T' the last taken back
//   length    2 bytes, little-endian: the bytes of the payload
//   payload   header: the drive's identity and the target's name, each as
//             2 bytes of length (little-endian) and its bytes;
//             'A': x and y, 2 bytes each, little-endian; 'T': nothing
//   checksum  4 bytes, little-endian: CRC-32 of kind, length and payload
// Records are only ever appended, each in one write, so that a run killed
// at any moment leaves every complete record readable and at most one
// incomplete record at the end, which its length or checksum gives away.
#ifndef KAZMAP_SESSION_JOURNAL_H_
#define KAZMAP_SESSION_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/point_list.h"

namespace kazmap::host {

// The most a journal holds: changes (a writer starts the journal afresh,
// with the points it holds, before it would pass this), and bytes (the
// magic, the largest header and that many of the largest change).
inline constexpr std::size_t kMaxJournalChanges = 65536;
inline constexpr std::size_t kMaxJournalIdentityBytes = 4096;
inline constexpr std::size_t kMaxJournalTargetBytes = 255;
inline constexpr std::size_t kMaxJournalBytes = 1024 * 1024;

// Whose run a journal is: the drive folder's identity as the host names it
// (on the host its real path; in the page its storage's name) and the
// target, the base name as the program reads it from its command tail
// (Shift-JIS). Both at most the limits above.
struct JournalHeader {
  std::string drive;
  std::string target;
  bool operator==(const JournalHeader&) const = default;
};

struct JournalChange {
  enum class Kind : std::uint8_t { kAdd, kTakeBack };
  Kind kind = Kind::kAdd;
  editor::Point point;  // the point added (kAdd only)
  bool operator==(const JournalChange&) const = default;
};

// The start of a journal: the magic and the header record.
std::string EncodeJournalStart(const JournalHeader& header);
// One change's record.
std::string EncodeJournalChange(const JournalChange& change);
// A whole journal: the start, then the changes.
std::string EncodeJournal(const JournalHeader& header,
                          std::span<const JournalChange> changes);

// What a journal's bytes give when their changes are replayed from an
// empty list.
struct JournalContents {
  // Nothing usable: the bytes do not begin as a journal, the header is
  // damaged, or there are more changes than any writer makes. `note` says
  // why; the rest is empty.
  bool refused = false;
  JournalHeader header;
  // The point list the program held after the last good change.
  std::vector<editor::Point> points;
  std::size_t changes = 0;     // the good changes read
  std::size_t good_bytes = 0;  // the bytes up to the end of the last of them
  // Empty when every byte was read; else one line: why the journal is
  // refused ("refused: ..."), or where it was cut and why ("cut at change
  // 13 (byte 151): its checksum is wrong").
  std::string note;
};

// Reads the bytes; a change that cannot be (a point outside 0-511 x 0-383,
// a 501st point, a take-back with no point) cuts the journal as a damaged
// record does.
JournalContents ReadJournal(std::string_view bytes);

// The changes that take the list `before` to `after`: the points of
// `before` past their common beginning taken back, the last first, then
// those of `after` added.
std::vector<JournalChange> ChangesBetween(std::span<const editor::Point> before,
                                          std::span<const editor::Point> after);

// The journal's file name for a run: 16 hexadecimal digits (FNV-1a, 64
// bits, of the drive's identity, a zero byte and the target) and
// ".journal"; no byte of either reaches the name.
std::string JournalFileName(const JournalHeader& header);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_JOURNAL_H_
