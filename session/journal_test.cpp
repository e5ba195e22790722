/*
 * Checks the journal format from both sides: what the encoders write must replay to the same list,
 * and damaged or impossible bytes must be refused or cut at the right record with the right note.
 * Replay is a second, simpler model of the list that ReadJournal's points are compared with.
 * Forged builds records whose checksum is right but whose content may not be, so that the checks
 * behind the checksum are reached. The remaining tests cover the difference between two lists and
 * the journal's file name.
 */
#include "session/journal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "session/crc32.h"

namespace kazmap::host {
namespace {

using editor::Point;
using Kind = JournalChange::Kind;

// With a drive of 15 bytes and a target of 6, the header payload is 25 bytes and the whole start 8
// + 7 + 25 = 40. An added point then takes 11 bytes and a take-back 7.
const JournalHeader kHeader{"/home/user/maps", "STAGE1"};

JournalChange Add(int x, int y) {
  return {Kind::kAdd,
          {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}};
}
const JournalChange kTakeBack{Kind::kTakeBack, {}};

// The list after the changes, as the program would hold it.
std::vector<Point> Replay(const std::vector<JournalChange>& changes) {
  std::vector<Point> points;
  for (const JournalChange& c : changes) {
    if (c.kind == Kind::kAdd) {
      points.push_back(c.point);
    } else {
      // The list must not be empty here, so the changes given to Replay must never take back more
      // than they added.
      points.pop_back();
    }
  }
  return points;
}

// A change record with its checksum made right for whatever it holds.
std::string Forged(char kind, std::string payload) {
  // Writes the framing by hand instead of through the encoders, which could not produce a wrong
  // length or a point out of range from valid input.
  std::string r(1, kind);
  r.push_back(static_cast<char>(payload.size() & 0xFF));
  r.push_back(static_cast<char>(payload.size() >> 8));
  r += payload;
  const std::uint32_t sum = Crc32(r);
  for (int s = 0; s < 32; s += 8) r.push_back(static_cast<char>(sum >> s));
  return r;
}

TEST(JournalTest, Crc32IsZlibs) {
  // The standard check value of CRC-32, the sum of the digits 1 to 9.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  // The second argument is the sum so far, so a text may be summed in pieces.
  EXPECT_EQ(Crc32("6789", Crc32("12345")), Crc32("123456789"));
}

TEST(JournalTest, ChangesReplayIntoTheList) {
  // The first take-back removes (0, 0), the next two remove (10, 20) and (511, 383), which leaves
  // (240, 173) for (5, 6) to follow. The three take-backs count as changes, so c.changes is 8
  // although two points remain.
  const std::vector<JournalChange> changes = {
      Add(240, 173), Add(0, 0), kTakeBack, Add(511, 383),
      Add(10, 20),   kTakeBack, kTakeBack, Add(5, 6)};
  const std::string bytes = EncodeJournal(kHeader, changes);
  const JournalContents c = ReadJournal(bytes);
  EXPECT_FALSE(c.refused);
  EXPECT_EQ(c.note, "");
  EXPECT_EQ(c.header, kHeader);
  EXPECT_EQ(c.points, (std::vector<Point>{{240, 173}, {5, 6}}));
  EXPECT_EQ(c.changes, changes.size());
  EXPECT_EQ(c.good_bytes, bytes.size());
  // A header alone is a run with no change yet.
  const JournalContents empty = ReadJournal(EncodeJournalStart(kHeader));
  EXPECT_TRUE(empty.note.empty() && empty.points.empty());
  // The largest header fits.
  const JournalHeader big{std::string(kMaxJournalIdentityBytes, 'd'),
                          std::string(kMaxJournalTargetBytes, 't')};
  EXPECT_EQ(ReadJournal(EncodeJournalStart(big)).header, big);
}

// A journal cut anywhere, as a kill in the middle of a write leaves it,
// gives the changes wholly before the cut and never a part of one.
TEST(JournalTest, EveryCutKeepsTheWholeRecordsBeforeIt) {
  const std::vector<JournalChange> changes = {Add(1, 2), Add(300, 200),
                                              kTakeBack, Add(511, 0)};
  const std::string start = EncodeJournalStart(kHeader);
  // ends[k] is the offset just after the first k changes: here 40, 51, 62, 69 and 80.
  std::vector<std::size_t> ends = {start.size()};
  for (const JournalChange& c : changes) {
    ends.push_back(ends.back() + EncodeJournalChange(c).size());
  }
  const std::string bytes = EncodeJournal(kHeader, changes);
  // Runs up to and including the full size, so the uncut journal is tested too.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    const JournalContents c = ReadJournal(bytes.substr(0, cut));
    // Without its whole header a journal tells nothing of whose it is, so here the result is a
    // refusal and not a cut.
    if (cut < start.size()) {
      EXPECT_TRUE(c.refused) << cut;
      EXPECT_TRUE(c.points.empty()) << cut;
      continue;
    }
    // The number of changes that end at or before the cut. For a cut at 65 it is 2, and the note
    // must name change 3 and byte 62.
    std::size_t whole = 0;
    while (whole < changes.size() && ends[whole + 1] <= cut) ++whole;
    EXPECT_FALSE(c.refused) << cut;
    EXPECT_EQ(c.changes, whole) << cut;
    EXPECT_EQ(c.points, Replay({changes.begin(), changes.begin() + whole}))
        << cut;
    const bool boundary = cut == ends[whole];
    EXPECT_EQ(c.note.empty(), boundary) << cut << ": " << c.note;
    // Cutting leaves the kind and any length bytes still present correct, so the reason can only
    // be an incomplete record.
    if (!boundary) {
      EXPECT_EQ(c.note, "cut at change " + std::to_string(whole + 1) +
                            " (byte " + std::to_string(ends[whole]) +
                            "): the record is incomplete");
    }
  }
}

// Any one bit wrong in a change stops the reading at that change: the
// changes before it stand, and nothing of it or after it is read.
TEST(JournalTest, EveryFlippedBitCutsAtItsRecord) {
  const std::vector<JournalChange> changes = {Add(100, 50), Add(300, 50),
                                              kTakeBack, Add(7, 383)};
  const std::string bytes = EncodeJournal(kHeader, changes);
  const std::size_t start = EncodeJournalStart(kHeader).size();
  std::vector<std::size_t> ends = {start};
  for (const JournalChange& c : changes) {
    ends.push_back(ends.back() + EncodeJournalChange(c).size());
  }
  // Begins after the header, since damage there refuses the whole journal.
  for (std::size_t at = start; at < bytes.size(); ++at) {
    // The index of the record that holds byte `at`. The search ends because `at` is below the last
    // entry of `ends`.
    std::size_t record = 0;
    while (ends[record + 1] <= at) ++record;
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      const JournalContents c = ReadJournal(damaged);
      ASSERT_FALSE(c.refused) << at << "." << bit;
      EXPECT_EQ(c.changes, record) << at << "." << bit;
      EXPECT_EQ(c.points, Replay({changes.begin(), changes.begin() + record}))
          << at << "." << bit;
      // Only some note is asked for, as the reason depends on the byte: a flip in the kind or
      // length gives bytes that are no record, one in the payload or the sum a wrong checksum.
      EXPECT_NE(c.note, "") << at << "." << bit;
    }
  }
}

TEST(JournalTest, HostileJournalsAreRefusedOrCutWithOneLine) {
  const std::string start = EncodeJournalStart(kHeader);
  const std::string good = EncodeJournalChange(Add(10, 20));
  std::string bad_sum = start + good + EncodeJournalChange(Add(30, 40));
  // The last byte belongs to the second change's checksum, so the first change must survive.
  bad_sum.back() = static_cast<char>(bad_sum.back() ^ 1);
  std::string bad_header = start;
  // Byte 12 is the high byte of the drive's length: 8 of magic, 1 of kind and 2 of record length
  // come before the two bytes of that field. The checksum must catch it before the length is used.
  bad_header[12] = static_cast<char>(bad_header[12] ^ 0x40);
  std::string full = start;
  // Fills the list to its capacity of 500 with x from 0 to 499, all in range, so that the next
  // point fails for the count alone.
  for (int i = 0; i < 500; ++i) full += EncodeJournalChange(Add(i % 512, 1));
  const std::string magic = start.substr(0, 8);
  std::string million = start;
  million.reserve(start.size() + 1'000'000 * good.size());
  // Each point is taken back at once, so the list never holds more than one and only the limit on
  // changes can stop the reading, at the 65537th.
  for (int i = 0; i < 500'000; ++i) {
    million += good;
    million += EncodeJournalChange(kTakeBack);
  }
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;
    std::size_t changes;
    std::string note;
  };
  // Each case fails for one reason alone. The forged points lie one past the edge: 00 02 is x =
  // 512, and 80 01 is y = 0x180 = 384. They are built with an explicit length because a zero byte
  // would end the string early. The forged 'A' of 5 bytes has a right checksum, so only its length
  // gives it away, and the forged header claims a drive of 9 bytes in a payload of 6.
  const Case cases[] = {
      {"empty", "", true, 0, "refused: it does not begin as a journal"},
      {"another file", "\x81\x6d[KAZ]" + good, true, 0,
       "refused: it does not begin as a journal"},
      {"magic alone", start.substr(0, 8), true, 0,
       "refused: it ends before its header"},
      {"header cut", start.substr(0, start.size() - 1), true, 0,
       "refused: its header: the record is incomplete"},
      {"header checksum", bad_header, true, 0,
       "refused: its header: its checksum is wrong"},
      {"header lengths", magic + Forged('H', {'\x09', 0, 'a', 'b', 0, 0}), true,
       0, "refused: its header is damaged"},
      {"a change first", magic + good, true, 0,
       "refused: its header is damaged"},
      {"truncated", start + good + good.substr(0, 5), false, 1,
       "cut at change 2 (byte " + std::to_string(start.size() + good.size()) +
           "): the record is incomplete"},
      {"checksum", bad_sum, false, 1,
       "cut at change 2 (byte " + std::to_string(start.size() + good.size()) +
           "): its checksum is wrong"},
      {"x out of range",
       start + good + Forged('A', std::string("\x00\x02\x05\x00", 4)), false, 1,
       "cut at change 2 (byte " + std::to_string(start.size() + good.size()) +
           "): a point outside 0-511 x 0-383 (512, 5)"},
      {"y out of range",
       start + Forged('A', std::string("\x01\x00\x80\x01", 4)), false, 0,
       "cut at change 1 (byte " + std::to_string(start.size()) +
           "): a point outside 0-511 x 0-383 (1, 384)"},
      {"a 501st point", full + good, false, 500,
       "cut at change 501 (byte " + std::to_string(full.size()) +
           "): a point past the 500th"},
      {"take-back with no point", start + EncodeJournalChange(kTakeBack), false,
       0,
       "cut at change 1 (byte " + std::to_string(start.size()) +
           "): a take-back with no point"},
      {"zeros after a power cut", start + good + std::string(64, '\0'), false,
       1,
       "cut at change 2 (byte " + std::to_string(start.size() + good.size()) +
           "): bytes that are no record"},
      {"a length no change has", start + Forged('A', "12345"), false, 0,
       "cut at change 1 (byte " + std::to_string(start.size()) +
           "): bytes that are no record"},
      {"a second header", start + good + start.substr(8), false, 1,
       "cut at change 2 (byte " + std::to_string(start.size() + good.size()) +
           "): a second header"},
      {"10^6 changes", million, true, 0,
       "refused: more than 65536 changes, more than any run's journal holds"},
  };
  for (const Case& c : cases) {
    const JournalContents got = ReadJournal(c.bytes);
    EXPECT_EQ(got.refused, c.refused) << c.name;
    EXPECT_EQ(got.changes, c.changes) << c.name;
    EXPECT_EQ(got.note, c.note) << c.name;
    // The note is meant as one line, whatever bytes the journal held.
    EXPECT_EQ(got.note.find('\n'), std::string::npos) << c.name;
    if (c.refused) {
      EXPECT_TRUE(got.points.empty()) << c.name;
    }
  }
}

TEST(JournalTest, ChangesBetweenTwoLists) {
  struct Case {
    std::vector<Point> before, after;
    std::vector<JournalChange> changes;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{}, {{1, 2}}, {Add(1, 2)}},
      {{{1, 2}}, {}, {kTakeBack}},
      {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}, {5, 6}}, {Add(5, 6)}},
      // The same count, the last point other: taken back and placed anew.
      {{{1, 2}, {3, 4}}, {{1, 2}, {9, 9}}, {kTakeBack, Add(9, 9)}},
      {{{1, 2}, {3, 4}}, {{7, 7}}, {kTakeBack, kTakeBack, Add(7, 7)}},
  };
  for (const Case& c : cases) {
    const std::vector<JournalChange> got = ChangesBetween(c.before, c.after);
    EXPECT_EQ(got, c.changes) << c.before.size() << " -> " << c.after.size();
    // Builds `before` from nothing, then applies the changes under test. Replaying both must end
    // at `after`, which checks the changes by their effect as well as by their order.
    std::vector<JournalChange> from_before = ChangesBetween({}, c.before);
    from_before.insert(from_before.end(), got.begin(), got.end());
    EXPECT_EQ(Replay(from_before), c.after);
  }
}

TEST(JournalTest, FileNamesAreStableAndCarryNoOutsideText) {
  // The same run is found by every later version: the name is FNV-1a.
  EXPECT_EQ(JournalFileName({"", ""}), "af63bd4c8601b7df.journal");
  // A fixed expected name: if it changes, journals already kept under the old name are no longer
  // found.
  EXPECT_EQ(JournalFileName({"/home/u/maps", "STAGE1"}),
            "2344e56c8d4cfbd2.journal");
  // The two parts are kept apart: moving a byte across gives another name.
  EXPECT_NE(JournalFileName({"/a/b", "C"}), JournalFileName({"/a/", "bC"}));
  // The same target in two drives must not share a journal.
  EXPECT_NE(JournalFileName({"/a", "STAGE1"}),
            JournalFileName({"/b", "STAGE1"}));
  const std::string hostile =
      JournalFileName({"/../../etc\n", "..\\..\x81/passwd"});
  // 16 digits and the 8 characters of ".journal". It is an ASSERT because the loop below indexes
  // the first 16.
  ASSERT_EQ(hostile.size(), 24u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(hostile[i])) != 0);
  }
}

}  // namespace
}  // namespace kazmap::host
