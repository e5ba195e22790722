/*
 * Exercises file channels on an in-memory disk, from Open to the end of the program. A write
 * passes from the channel through the machine's file layer to writes_, which notes its size, then
 * to faulty_, which can refuse it, and last to disk_, where the results are read back. EndingOf
 * runs a piece of program and hands back how it ended, so a raised error or a break is compared as
 * a value. The tests then look at the target's content, at the folder's names for left-over files
 * and at the channel table.
 */
#include "platform/file_channel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drives/fault_file_system.h"
#include "drives/memory_file_system.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/services_test_support.h"

namespace kazmap::platform {
namespace {

using pc98::FaultFileSystem;
using services_testing::EndingOf;
using services_testing::ErrorEnding;
using Call = FaultFileSystem::Call;
using Names = std::set<std::string>;

constexpr Routine kWriting{services_testing::kTestProgram,
                           "WriteFlightSpaceFile"};
constexpr CallSite kSite{kWriting};

using services_testing::KeyEveryStep;

// The size of each write the file system is asked for, in order.
class WriteSizes : public pc98::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  int Write(pc98::FsHandle file, const std::uint8_t* data, std::size_t size,
            std::size_t* written) override {
    // Noted before the call goes on, so a write that then fails is counted as well.
    sizes_.push_back(size);
    return FileSystemWrapper::Write(file, data, size, written);
  }
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  void Clear() { sizes_.clear(); }

 private:
  std::vector<std::size_t> sizes_;
};

// Gives each test a fresh disk, machine and services, with drive A on the folder /a; drive Q is
// left unset for the cases of a missing drive.
class FileChannelTest : public ::testing::Test {
 protected:
  FileChannelTest() {
    disk_.MakeFolders("/a");
    machine_.SetFrontEnd(&host_);
    machine_.files.SetDrive('A', "/a");
    services_.surface.InitSurface();
  }
  // This body runs before the members are destroyed, so channel_ may still exist here: the ending
  // or the test itself must already have closed its file.
  ~FileChannelTest() override { EXPECT_EQ(disk_.open_handles(), 0u); }

  static pc98::MachineConfig On(pc98::FileSystem& fs) {
    pc98::MachineConfig config;
    config.file_system = &fs;
    return config;
  }
  // A missing file reads as "(none)", which keeps it apart from an empty one.
  std::string Read(const std::string& name) const {
    return disk_.ReadFile("/a/" + name).value_or("(none)");
  }
  Names Files() const { return disk_.Names("/a"); }

  // Opens channel 1, prints the bytes to it and ends the program normally;
  // how it ended.
  Ending SaveAndEnd(std::string_view name, const std::string& bytes) {
    // The channel goes into the fixture and not into a local, since it has to stay alive while the
    // program ends and closes it through the table's pointer.
    return EndingOf([&] {
      channel_ = FileChannel::Open(services_, 1, name, kSite);
      for (char c : bytes) channel_->WriteByte(static_cast<std::uint8_t>(c));
      services_.runtime.EndProgram();
    });
  }

  // Declared in the order they depend on each other. Destruction runs backwards, so channel_ goes
  // first, while the services whose table it leaves still exist.
  pc98::MemoryFileSystem disk_;
  FaultFileSystem faulty_{disk_};
  WriteSizes writes_{faulty_};
  KeyEveryStep host_;
  pc98::Machine machine_{On(writes_)};
  Services services_{machine_};
  std::unique_ptr<FileChannel> channel_;
};

TEST_F(FileChannelTest, PrintedLinesReachTheFileAtTheNormalEnd) {
  const Ending ending = EndingOf([&] {
    channel_ = FileChannel::Open(services_, 1, "STAGE1.KAZ", kSite);
    services_.print.SelectPrintFile(1, kSite);
    services_.print.PrintString(pc98::Utf8ToSjis("●"), Sep::kSemicolon);
    services_.print.PrintString(",", Sep::kSemicolon);
    services_.print.PrintInteger(240, Sep::kSemicolon);
    services_.print.PrintString(",", Sep::kSemicolon);
    services_.print.PrintInteger(173, Sep::kLineEnd);
    // Nothing is on the disk before the end.
    EXPECT_FALSE(disk_.Info("/a/STAGE1.KAZ").has_value());
    services_.runtime.EndProgram();
  });
  EXPECT_EQ(ending, Ending{});
  // The mark is the two Shift-JIS bytes 81 9C; a number prints with a space on each side, and
  // kLineEnd adds the carriage return and line feed.
  EXPECT_EQ(Read("STAGE1.KAZ"), "\x81\x9C, 240 , 173 \r\n");
  EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
  EXPECT_FALSE(channel_->open());
  EXPECT_EQ(services_.runtime.channels().Get(1), nullptr);
}

TEST_F(FileChannelTest, BufferGoesOutInBlocksOf512) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> while_printing;
    std::vector<std::size_t> at_close;
  } cases[] = {
      {0, {}, {}},
      {511, {}, {511}},
      // A full buffer goes out only when the next byte arrives.
      {512, {}, {512}},
      {513, {512}, {1}},
      {1100, {512, 512}, {76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string bytes;
    for (std::size_t i = 0; i < c.bytes; ++i) {
      bytes.push_back(static_cast<char>('A' + i % 26));
    }
    std::vector<std::size_t> before_end;
    const Ending ending = EndingOf([&] {
      channel_ = FileChannel::Open(services_, 1, "BLOCKS.KAZ", kSite);
      // Drops the sizes of the previous round and of the opening, so that the lists hold this
      // round's printing and close alone.
      writes_.Clear();
      for (char ch : bytes) channel_->WriteByte(static_cast<std::uint8_t>(ch));
      before_end = writes_.sizes();
      services_.runtime.EndProgram();
    });
    EXPECT_EQ(ending, Ending{});
    EXPECT_EQ(before_end, c.while_printing);
    // The close may only append: 1100 bytes give 512 and 512 while printing, then 1100 - 1024 = 76
    // at the end.
    std::vector<std::size_t> all = c.while_printing;
    all.insert(all.end(), c.at_close.begin(), c.at_close.end());
    EXPECT_EQ(writes_.sizes(), all);
    EXPECT_EQ(Read("BLOCKS.KAZ"), bytes);
  }
}

TEST_F(FileChannelTest, LargerFileIsReplacedAtTheNewLength) {
  disk_.WriteFile(
      "/a/"
      "STAGE1.KAZ",
      std::string(6000, 'o'));
  // The lower-case name has to find the existing upper-case entry, and the 5 new bytes must leave
  // no tail of the old 6000.
  EXPECT_EQ(SaveAndEnd("stage1.kaz", "new\r\n"), Ending{});
  EXPECT_EQ(Read("STAGE1.KAZ"), "new\r\n");
  EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
}

TEST_F(FileChannelTest, ErrorOrBreakEndKeepsThePreviousFile) {
  for (bool is_break : {false, true}) {
    SCOPED_TRACE(is_break ? "break" : "error");
    disk_.WriteFile(
        "/a/"
        "STAGE1.KAZ",
        "previous");
    const Ending ending = EndingOf([&] {
      channel_ = FileChannel::Open(services_, 1, "STAGE1.KAZ", kSite);
      // More than a block, so that some of it reached the temporary file.
      for (int i = 0; i < 700; ++i) channel_->WriteByte('x');
      // Break does not return, so RaiseError is reached only in the error round.
      if (is_break) services_.runtime.Break();
      services_.runtime.RaiseError(9, kSite);
    });
    EXPECT_EQ(ending.kind,
              is_break ? Ending::Kind::kBreak : Ending::Kind::kError);
    EXPECT_EQ(Read("STAGE1.KAZ"), "previous");
    EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
  }
  // Where there was no file, none appears.
  disk_.RemoveEntry("/a/STAGE1.KAZ");
  EndingOf([&] {
    channel_ = FileChannel::Open(services_, 1, "STAGE1.KAZ", kSite);
    channel_->WriteByte('x');
    services_.runtime.Break();
  });
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileChannelTest, ChannelDestroyedWithoutCloseLeavesNoTrace) {
  disk_.WriteFile(
      "/a/"
      "STAGE1.KAZ",
      "previous");
  // Opened outside EndingOf and without an ending, so Close never runs and the destructor alone
  // has to clean up, with 512 bytes written out and 88 still buffered.
  channel_ = FileChannel::Open(services_, 1, "STAGE1.KAZ", kSite);
  for (int i = 0; i < 600; ++i) channel_->WriteByte('x');
  EXPECT_EQ(services_.runtime.channels().Get(1), channel_.get());
  // As when the host stops the run: the stack unwinds past the channel.
  channel_.reset();
  EXPECT_EQ(services_.runtime.channels().Get(1), nullptr);
  EXPECT_EQ(Read("STAGE1.KAZ"), "previous");
  EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
}

TEST_F(FileChannelTest, ChannelNumberMustBeFreeAndInRange) {
  EXPECT_EQ(EndingOf([&] { FileChannel::Open(services_, 0, "A.KAZ", kSite); }),
            ErrorEnding(52));
  EXPECT_EQ(EndingOf([&] { FileChannel::Open(services_, 16, "A.KAZ", kSite); }),
            ErrorEnding(52));
  std::unique_ptr<FileChannel> second;
  EXPECT_EQ(EndingOf([&] {
              channel_ = FileChannel::Open(services_, 1, "A.KAZ", kSite);
              // Raises before the assignment, so second stays null; the error end then closes
              // channel 1 and drops A.KAZ, which is why the folder is empty.
              second = FileChannel::Open(services_, 1, "B.KAZ", kSite);
            }),
            ErrorEnding(55));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(Files().empty());
}

// Every row of the failure table, forced through the machine's file layer
// where the host cannot make it: the error number, the previous file as it
// was (or no new file), and no temporary file left. Bytes are printed past one
// block so that a failing write can strike while printing or at the close.
TEST_F(FileChannelTest, EachFailureRaisesItsErrorAndKeepsThePreviousFile) {
  // call, err and nth give the operation to fail, its errno and which occurrence; Call::kNone
  // leaves the name itself to cause the error. With a backslash the folder is judged before the
  // drive: Q:\STAGE1.KAZ gives 76, while Q:STAGE1.KAZ gives 68.
  struct Case {
    const char* what;
    const char* name;
    Call call;
    int err;
    int nth;
    int error;
  } cases[] = {
      {"bad name", "MAP.DAT.KAZ", Call::kNone, 0, 1, 64},
      {"drive without a separator", "Q:STAGE1.KAZ", Call::kNone, 0, 1, 68},
      {"missing folder", "NONE\\STAGE1.KAZ", Call::kNone, 0, 1, 76},
      {"missing folder on a missing drive", "Q:\\STAGE1.KAZ", Call::kNone, 0, 1,
       76},
      {"file refuses writing", "STAGE1.KAZ", Call::kAccess, EACCES, 1, 75},
      {"sharing violation", "STAGE1.KAZ", Call::kAccess, ETXTBSY, 1, 70},
      {"write-protected", "STAGE1.KAZ", Call::kAccess, EROFS, 1, 70},
      {"write-protected folder", "NEW.KAZ", Call::kCreateUnnamed, EROFS, 1, 70},
      {"not ready", "STAGE1.KAZ", Call::kList, ENOMEDIUM, 1, 71},
      {"write fault", "STAGE1.KAZ", Call::kWrite, EIO, 1, 25},
      {"unknown unit", "STAGE1.KAZ", Call::kLookup, ENXIO, 1, 68},
      {"unknown media", "STAGE1.KAZ", Call::kList, EMEDIUMTYPE, 1, 72},
      {"other critical error", "STAGE1.KAZ", Call::kSync, EUCLEAN, 1, 57},
      // A new file: over an existing one these are written in place.
      {"directory full", "NEW.KAZ", Call::kCreateUnnamed, ENOSPC, 1, 67},
      {"create refused", "NEW.KAZ", Call::kCreateUnnamed, EACCES, 1, 75},
      {"folder refuses a new file", "NEW.KAZ", Call::kAccess, EACCES, 1, 75},
      {"no free handle", "STAGE1.KAZ", Call::kCreateUnnamed, EMFILE, 1, 67},
      {"other open failure", "STAGE1.KAZ", Call::kCreateUnnamed, EOVERFLOW, 1,
       67},
      {"no memory", "STAGE1.KAZ", Call::kCreateUnnamed, ENOMEM, 1, 7},
      {"disk full while printing", "NEW.KAZ", Call::kWrite, ENOSPC, 1, 61},
      {"disk full at the close", "NEW.KAZ", Call::kWrite, ENOSPC, 2, 61},
      {"disk full at the flush", "NEW.KAZ", Call::kSync, ENOSPC, 1, 61},
      {"other write failure", "STAGE1.KAZ", Call::kWrite, EINVAL, 2, 75},
      {"lock violation on a write", "STAGE1.KAZ", Call::kWrite, EAGAIN, 1, 70},
      {"rename refused", "STAGE1.KAZ", Call::kRename, EXDEV, 1, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.WriteFile("/a/STAGE1.KAZ", "previous content\r\n");
    faulty_.FailAt(c.call, c.err, c.nth);
    // 600 bytes make two writes, 512 while printing and 88 at the close, so for kWrite an nth of 1
    // hits the first and 2 the second.
    EXPECT_EQ(SaveAndEnd(c.name, std::string(600, 'n')), ErrorEnding(c.error));
    EXPECT_EQ(Read("STAGE1.KAZ"), "previous content\r\n");
    EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
    EXPECT_EQ(services_.runtime.channels().Get(1), nullptr);
  }
}

TEST_F(FileChannelTest, ErrorAtTheCloseIsReportedAfterWhatWasShown) {
  // The single byte stays buffered until EndProgram, so the write fails inside Close and turns an
  // ending that began as normal into error 61.
  faulty_.FailAt(Call::kWrite, ENOSPC);
  const Ending ending = EndingOf([&] {
    channel_ = FileChannel::Open(services_, 1, "STAGE1.KAZ", kSite);
    channel_->WriteByte('x');
    services_.surface.PutString("shown");
    services_.runtime.EndProgram();
  });
  EXPECT_EQ(ending, ErrorEnding(61));
  const auto& record = machine_.console.output_record();
  const std::string console(record.begin(), record.end());
  EXPECT_NE(console.find(MessageText(61)), std::string::npos);
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileChannelTest, ReadOnlyFileAndFullDisk) {
  // A read-only file: its mode, whoever the user is.
  disk_.SetIdentity({1, 0, 0});
  disk_.WriteFile("/a/STAGE1.KAZ", "previous", 0444);
  EXPECT_EQ(SaveAndEnd("STAGE1.KAZ", "new"), ErrorEnding(75));
  EXPECT_EQ(Read("STAGE1.KAZ"), "previous");
  // Writable again, so that the next save fails for lack of space, 61, and not for access, 75.
  disk_.SetMode("/a/STAGE1.KAZ", 0644);

  // A disk with room for less than the new content.
  disk_.SetSpace(1000);
  // The first block of 512 fits into 1000 bytes, but the second would make 1024, so the error
  // comes while printing.
  EXPECT_EQ(SaveAndEnd("STAGE1.KAZ", std::string(3000, 'n')), ErrorEnding(61));
  EXPECT_EQ(Read("STAGE1.KAZ"), "previous");
  EXPECT_EQ(Files(), (Names{"STAGE1.KAZ"}));
}

TEST_F(FileChannelTest, CheckWritableRaisesTheOpensErrorsAndCreatesNothing) {
  // The folder is lower case while the rows say MAPS, so the lookup must ignore case.
  disk_.MakeFolders("/a/maps");
  disk_.WriteFile("/a/maps/OLD.KAZ", "old", 0444);
  struct Case {
    const char* name;
    int error;  // 0: passes
  } cases[] = {
      {"STAGE1.KAZ", 0},     {"MAPS\\STAGE1.KAZ", 0}, {"ABCDEFGHI.KAZ", 64},
      {"MAPS\\", 64},        {"Q:STAGE1.KAZ", 68},    {"NONE\\STAGE1.KAZ", 76},
      {"MAPS\\OLD.KAZ", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ending ending = EndingOf([&] {
      CheckWritable(services_, c.name, kSite);
      // Reached only when CheckWritable returned, so a normal ending means the name passed.
      services_.runtime.EndProgram();
    });
    EXPECT_EQ(ending, c.error == 0 ? Ending{} : ErrorEnding(c.error));
    EXPECT_EQ(Files(), (Names{"maps"}));
    EXPECT_EQ(disk_.Names("/a/maps"), (Names{"OLD.KAZ"}));
  }
}

}  // namespace
}  // namespace kazmap::platform
