// The one reader of whole files: a regular file of at most its kind's
// size, or a refusal with its errno value and reason, without waiting on
// anything.
#include "hostfs/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;
using testing::WriteAll;

// Each case makes one entry and reads it under a limit of 10 bytes. The links show that the entry
// behind a link is what counts: one to a file is read, one to a device is refused.
TEST(FileReadTest, AWholeFileOrWhyNot) {
  const testing::TempFolder scratch;
  const fs::path dir = scratch.path();
  constexpr FileKind kKind{10, "a small file"};
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    int err;
    // Contents with a NUL byte are built with an explicit length, as the string would otherwise
    // end at the NUL.
    std::string bytes;  // what is read, or the reason
  } cases[] = {
      {"a file of the most its kind holds",
       [](const fs::path& p) { WriteAll(p, std::string("0123456\0\r\n", 10)); },
       0, std::string("0123456\0\r\n", 10)},
      {"an empty file", [](const fs::path& p) { WriteAll(p, ""); }, 0, ""},
      {"a link to a file",
       [&](const fs::path& p) {
         WriteAll(dir / "target", "linked");
         fs::create_symlink(dir / "target", p);
       },
       0, "linked"},
      {"one byte more",
       [](const fs::path& p) { WriteAll(p, std::string(11, 'x')); }, EFBIG,
       "it is larger than 10 bytes, more than a small file holds"},
      {"a huge file, which no byte of is read",
       [](const fs::path& p) {
         // Grows the empty file to 2^40 bytes without writing them; its size alone must be enough
         // for the refusal.
         WriteAll(p, "");
         fs::resize_file(p, std::uintmax_t{1} << 40);
       },
       EFBIG, "it is larger than 10 bytes, more than a small file holds"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, EISDIR,
       "it is a folder, not a regular file"},
      {"a FIFO that nobody writes",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ENODEV, "it is a FIFO, not a regular file"},
      {"a link to an endless device",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, ENODEV,
       "it is a device, not a regular file"},
      {"nothing", [](const fs::path&) {}, ENOENT, "No such file or directory"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for each case, so that no entry meets one left by an earlier case.
    const fs::path path = dir / ("input" + std::to_string(n++));
    c.make(path);
    // Filled beforehand to prove that old content is cleared, both by a refusal and by reading an
    // empty file.
    std::string bytes = "left over", error;
    const int err = ReadWholeFile(path.string(), kKind, &bytes, &error);
    EXPECT_EQ(err, c.err) << error;
    if (c.err == 0) {
      EXPECT_EQ(bytes, c.bytes);
    } else {
      EXPECT_EQ(error, c.bytes);
      EXPECT_EQ(bytes, "");
    }
  }
}

}  // namespace
}  // namespace kazmap::host
