/*
 * Turns point-list changes into checksummed records and replays such bytes into a point list. The
 * encoders build their records through Record; ReadJournal walks the bytes with FindRecord, which
 * checks framing and checksum alone, and then judges each sound record by what the replay allows
 * at that place. A bad magic, a bad header or too many changes gives an empty, refused result,
 * while other damage ends the replay and keeps the changes before it.
 */
#include "session/journal.h"

#include "editor/flight_space_format.h"
#include "session/crc32.h"

namespace kazmap::host {

namespace {

constexpr std::string_view kMagic{"KAZJRNL\x01", 8};
constexpr char kHeaderKind = 'H';
constexpr char kAddKind = 'A';
constexpr char kTakeBackKind = 'T';
constexpr std::size_t kFraming = 1 + 2 + 4;  // kind, length, checksum
constexpr std::size_t kMaxHeaderPayload =
    2 + kMaxJournalIdentityBytes + 2 + kMaxJournalTargetBytes;

// Keeps the low 16 bits only, so a length must not pass 65535; the largest header payload is 2 +
// 4096 + 2 + 255 = 4355.
void PutU16(std::string& out, std::size_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

// Starts from the last byte because the number is little-endian: 00 02 gives 2, then 2 * 256 + 0 =
// 512. The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits. The
// caller must know that `count` bytes lie at `at`.
std::uint32_t GetU(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) {
    v = v << 8 |
        static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

std::string Record(char kind, std::string_view payload) {
  std::string out;
  out.reserve(kFraming + payload.size());
  out.push_back(kind);
  PutU16(out, payload.size());
  out += payload;
  // Crc32 runs before PutU32 appends, so the sum does not cover itself.
  PutU32(out, Crc32(out));
  return out;
}

// One record as found at a place in the bytes.
struct Found {
  enum class Status : std::uint8_t {
    kOk,
    kEnd,
    kIncomplete,
    kNoRecord,
    kChecksum
  };
  Status status = Status::kEnd;
  char kind = 0;
  // A view into the bytes given to FindRecord, valid only as long as they are.
  std::string_view payload;
  std::size_t end = 0;
};

// The lengths a kind of record may have.
bool LengthFits(char kind, std::size_t length) {
  switch (kind) {
    case kHeaderKind:
      // The least is two empty strings with their 2-byte lengths. These bounds let ReadHeader and
      // ReadJournal read their first fields without checking the payload's size again.
      return length >= 4 && length <= kMaxHeaderPayload;
    case kAddKind:
      return length == 4;
    case kTakeBackKind:
      return length == 0;
    default:
      return false;
  }
}

// `at` must not lie past the end of `bytes`, or the subtraction below wraps around.
Found FindRecord(std::string_view bytes, std::size_t at) {
  Found f;
  const std::size_t left = bytes.size() - at;
  if (left == 0) return f;
  f.kind = bytes[at];
  if (f.kind != kHeaderKind && f.kind != kAddKind && f.kind != kTakeBackKind) {
    f.status = Found::Status::kNoRecord;
    return f;
  }
  if (left < 3) {
    f.status = Found::Status::kIncomplete;
    return f;
  }
  const std::size_t length = GetU(bytes, at + 1, 2);
  // Checked before the bytes left are counted, so that a damaged length is reported as no record
  // and not as one cut short.
  if (!LengthFits(f.kind, length)) {
    f.status = Found::Status::kNoRecord;
    return f;
  }
  if (left < kFraming + length) {
    f.status = Found::Status::kIncomplete;
    return f;
  }
  const std::uint32_t sum = GetU(bytes, at + 3 + length, 4);
  if (Crc32(bytes.substr(at, 3 + length)) != sum) {
    f.status = Found::Status::kChecksum;
    return f;
  }
  f.status = Found::Status::kOk;
  f.payload = bytes.substr(at + 3, length);
  f.end = at + kFraming + length;
  return f;
}

// kOk gives an empty string, which ReadJournal relies on: there an empty reason means the change
// is good.
std::string Why(Found::Status status) {
  switch (status) {
    case Found::Status::kIncomplete:
      return "the record is incomplete";
    case Found::Status::kNoRecord:
      return "bytes that are no record";
    case Found::Status::kChecksum:
      return "its checksum is wrong";
    default:
      return "";
  }
}

bool ReadHeader(std::string_view payload, JournalHeader* header) {
  const std::size_t drive = GetU(payload, 0, 2);
  // The second test makes sure the target's length field lies inside the payload before it is
  // read. A payload of 6 bytes that claims a drive of 9 fails here, as 2 + 9 + 2 = 13.
  if (drive > kMaxJournalIdentityBytes || 2 + drive + 2 > payload.size()) {
    return false;
  }
  const std::size_t target = GetU(payload, 2 + drive, 2);
  // The two strings must fill the payload exactly; bytes left over are damage too.
  if (target > kMaxJournalTargetBytes ||
      2 + drive + 2 + target != payload.size()) {
    return false;
  }
  header->drive = payload.substr(2, drive);
  header->target = payload.substr(2 + drive + 2, target);
  return true;
}

JournalContents Refused(const std::string& why) {
  // Starts from fresh contents, so that points already replayed do not get out with a refusal.
  JournalContents c;
  c.refused = true;
  c.note = "refused: " + why;
  return c;
}

}  // namespace

// The limits on the two strings are the caller's to keep: a drive one byte too long is encoded
// here, but ReadHeader refuses it.
std::string EncodeJournalStart(const JournalHeader& header) {
  std::string payload;
  PutU16(payload, header.drive.size());
  payload += header.drive;
  PutU16(payload, header.target.size());
  payload += header.target;
  return std::string(kMagic) + Record(kHeaderKind, payload);
}

std::string EncodeJournalChange(const JournalChange& change) {
  if (change.kind == JournalChange::Kind::kTakeBack) {
    return Record(kTakeBackKind, "");
  }
  std::string payload;
  // A negative coordinate is stored as its 16-bit pattern: -1 becomes FF FF, reads back as 65535
  // and is cut as out of range.
  PutU16(payload, static_cast<std::uint16_t>(change.point.x));
  PutU16(payload, static_cast<std::uint16_t>(change.point.y));
  return Record(kAddKind, payload);
}

std::string EncodeJournal(const JournalHeader& header,
                          std::span<const JournalChange> changes) {
  std::string out = EncodeJournalStart(header);
  for (const JournalChange& c : changes) out += EncodeJournalChange(c);
  return out;
}

JournalContents ReadJournal(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    return Refused("it does not begin as a journal");
  }
  const Found first = FindRecord(bytes, kMagic.size());
  if (first.status != Found::Status::kOk) {
    return Refused(first.status == Found::Status::kEnd
                       ? "it ends before its header"
                       : "its header: " + Why(first.status));
  }
  JournalContents c;
  if (first.kind != kHeaderKind || !ReadHeader(first.payload, &c.header)) {
    return Refused("its header is damaged");
  }
  // Doubles as the place of the next record. It moves only when a change is accepted, so at a cut
  // it is the offset where the rejected record begins.
  c.good_bytes = first.end;
  for (;;) {
    const Found f = FindRecord(bytes, c.good_bytes);
    if (f.status == Found::Status::kEnd) return c;
    std::string why = Why(f.status);
    if (f.status == Found::Status::kOk) {
      // Counts take-backs as well as points, and is tested only when one more sound record
      // follows: exactly 65536 changes are still read.
      if (c.changes == kMaxJournalChanges) {
        return Refused("more than " + std::to_string(kMaxJournalChanges) +
                       " changes, more than any run's journal holds");
      }
      if (f.kind == kHeaderKind) {
        why = "a second header";
      } else if (f.kind == kTakeBackKind) {
        if (c.points.empty()) {
          why = "a take-back with no point";
        } else {
          c.points.pop_back();
        }
      } else {
        const auto x = static_cast<int>(GetU(f.payload, 0, 2));
        const auto y = static_cast<int>(GetU(f.payload, 2, 2));
        if (x > editor::kMaxPointX || y > editor::kMaxPointY) {
          why = "a point outside 0-511 x 0-383 (" + std::to_string(x) + ", " +
                std::to_string(y) + ")";
        } else if (c.points.size() ==
                   static_cast<std::size_t>(editor::PointList::kCapacity)) {
          why = "a point past the 500th";
        } else {
          c.points.push_back(
              {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        }
      }
      if (why.empty()) {
        ++c.changes;
        c.good_bytes = f.end;
        continue;
      }
    }
    c.note = "cut at change " + std::to_string(c.changes + 1) + " (byte " +
             std::to_string(c.good_bytes) + "): " + why;
    return c;
  }
}

std::vector<JournalChange> ChangesBetween(
    std::span<const editor::Point> before,
    std::span<const editor::Point> after) {
  std::size_t same = 0;
  while (same < before.size() && same < after.size() &&
         before[same] == after[same]) {
    ++same;
  }
  std::vector<JournalChange> changes;
  // Take-backs come first because a change can only touch the end of the list. From {A, B} to {A,
  // C}, `same` is 1 and the result is one take-back, then C added.
  for (std::size_t i = before.size(); i > same; --i) {
    changes.push_back({JournalChange::Kind::kTakeBack, {}});
  }
  for (std::size_t i = same; i < after.size(); ++i) {
    changes.push_back({JournalChange::Kind::kAdd, after[i]});
  }
  return changes;
}

std::string JournalFileName(const JournalHeader& header) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::string_view s) {
    for (const char b : s) {
      h ^= static_cast<std::uint8_t>(b);
      h *= 0x100000001b3ull;
    }
  };
  mix(header.drive);
  // The length is given because the zero byte would otherwise end the literal. Without this byte,
  // "/a/b" with "C" and "/a/" with "bC" would hash alike.
  mix(std::string_view("\0", 1));
  mix(header.target);
  static const char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  // Filled from the right, lowest four bits first, so the name reads as the number is written,
  // with leading zeros kept.
  for (int i = 15; i >= 0; --i) {
    name[static_cast<std::size_t>(i)] = kDigits[h & 15];
    h >>= 4;
  }
  return name + ".journal";
}

}  // namespace kazmap::host
