// What either command reads whole, and what either command quotes of what
// it was given: whole runs of the built kazmap and kaztool binaries.
//   - every file read whole (kazmap's configuration file, --underlay and
//     --continue; kaztool's FILE, POINTS and --underlay), when it is
//     /dev/zero, a FIFO with no writer, a huge file or (a picture) a small
//     file whose header asks for gigabytes, is refused with one line and
//     status 2, without waiting and within a small address space;
//   - every refusal quotes outside text short and clean: long texts cut,
//     control bytes and ESC escaped, a byte-order mark named.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using kazmap::testing::kAddressSanitizer;
using kazmap::testing::RunBinary;
using kazmap::testing::WriteAll;
using RunResult = kazmap::testing::BinaryRun;

// A run that would wait for ever, or read without bound, ends at once
// here instead of holding up the tests or the machine: an alarm ends a
// hung run (the test then fails on its signal) and the address space is
// small (the address sanitizer reserves more than this for itself).
void Bounded() {
  ::alarm(60);
  if (kAddressSanitizer) return;
  const rlimit limit{512u << 20, 512u << 20};
  ::setrlimit(RLIMIT_AS, &limit);
}

void AppendBig(std::string* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void AppendChunk(std::string* png, const std::string& type,
                 const std::string& data) {
  AppendBig(png, static_cast<std::uint32_t>(data.size()));
  png->append(type + data);
  AppendBig(png, Crc32(type + data));
}

// A PNG of 16384 x 16384 grey pixels in a few dozen bytes: its header as
// a decompression bomb's, its data one row (a short file).
std::string BombPng() {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  AppendBig(&header, 16384);
  AppendBig(&header, 16384);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  AppendChunk(&png, "IHDR", header);
  // zlib: one stored block holding a filter byte and 16 zero pixels.
  std::string row(17, '\0');
  std::string z = "\x78\x01";
  z += std::string("\x01\x11\x00\xee\xff", 5);
  z += row;
  AppendBig(&z, 0x00110001);  // the Adler-32 of 17 zero bytes
  AppendChunk(&png, "IDAT", z);
  AppendChunk(&png, "IEND", "");
  return png;
}

class InputsTest : public ::testing::Test {
 protected:
  InputsTest() {
    std::string tmpl = (fs::temp_directory_path() / "kazmap-inputs-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
    WriteAll(dir_ / "empty.txt", "");
    fs::create_directories(dir_ / "cfg" / "kazmap");
    fs::create_directories(dir_ / "drive");
  }
  ~InputsTest() override {
    std::error_code ec;
    fs::permissions(dir_ / "cfg" / "kazmap", fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  RunResult Run(bool kaztool, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env,
                const std::function<void()>& prepare = Bounded) {
    return RunBinary(kaztool ? KAZTOOL_BINARY : KAZMAP_BINARY, args, env, dir_,
                     prepare);
  }

  // A flight-space file kazmap writes, for kaztool show's underlay case.
  void WriteGoodFile(const fs::path& path) {
    WriteAll(dir_ / "one.txt", "move 40 40\nclick left\nkey space\n");
    const RunResult r = Run(false, {"good"},
                            {{"KAZMAP_SCRIPT", (dir_ / "one.txt").string()},
                             {"KAZMAP_DRIVE_A", dir_.string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::rename(dir_ / "GOOD.KAZ", path);
  }

  fs::path dir_;
};

// How the bad input is put where the reader looks.
enum class Bad : std::uint8_t { kDevZero, kFifo, kHuge, kBomb };

const char* BadName(Bad bad) {
  switch (bad) {
    case Bad::kDevZero:
      return "/dev/zero";
    case Bad::kFifo:
      return "a FIFO";
    case Bad::kHuge:
      return "a huge file";
    case Bad::kBomb:
      return "a picture bomb";
  }
  return "";
}

// Puts the bad input at path; false when it cannot be made here.
bool Place(Bad bad, const fs::path& path, bool in_drive) {
  switch (bad) {
    case Bad::kDevZero:
      // A link out of the drive is never followed there: the device itself.
      if (in_drive) {
        return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0;
      }
      fs::create_symlink("/dev/zero", path);
      break;
    case Bad::kFifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case Bad::kHuge:
      // Four gigabytes that take no room on the disk.
      WriteAll(path, "");
      fs::resize_file(path, std::uintmax_t{4} << 30);
      break;
    case Bad::kBomb:
      WriteAll(path, BombPng());
      break;
  }
  return true;
}

struct Reader {
  const char* what;
  bool kaztool;
  // Where the input goes, beneath the scratch folder.
  const char* path;
  // The command line; "@" stands for the input's path.
  std::vector<std::string> args;
  // Whether the reader takes pictures (the bomb is its case too).
  bool picture;
};

TEST_F(InputsTest, EveryWholeFileInputIsBoundedAndNeverWaits) {
  const std::map<std::string, std::string> kazmap_env = {
      {"KAZMAP_SCRIPT", (dir_ / "empty.txt").string()},
      {"XDG_CONFIG_HOME", (dir_ / "cfg").string()},
      {"KAZMAP_DRIVE_A", (dir_ / "drive").string()}};
  const Reader readers[] = {
      {"kazmap's configuration file",
       false,
       "cfg/kazmap/kazmap.conf",
       {"MAP"},
       false},
      {"kazmap --continue",
       false,
       "drive/MAP.KAZ",
       {"--continue", "MAP"},
       false},
      // A window run (none opens: no display) reads its underlay first.
      {"kazmap --underlay", false, "pic.png", {"--underlay", "@", "MAP"}, true},
      {"kaztool check", true, "IN.KAZ", {"check", "@"}, false},
      {"kaztool show", true, "IN.KAZ", {"show", "@", "-o", "o.png"}, false},
      {"kaztool export", true, "IN.KAZ", {"export", "@"}, false},
      {"kaztool import",
       true,
       "in.json",
       {"import", "@", "-o", "O.KAZ"},
       false},
      {"kaztool transform",
       true,
       "IN.KAZ",
       {"transform", "@", "-o", "O.KAZ"},
       false},
      {"kaztool transform --join",
       true,
       "IN.KAZ",
       {"transform", "GOOD.KAZ", "--join", "@", "-o", "O.KAZ"},
       false},
      {"kaztool recover",
       true,
       "in.journal",
       {"recover", "@", "-o", "O.KAZ"},
       false},
      {"kaztool show --underlay",
       true,
       "pic.png",
       {"show", "GOOD.KAZ", "-o", "o.png", "--underlay", "@"},
       true},
  };
  WriteGoodFile(dir_ / "GOOD.KAZ");
  for (const Reader& reader : readers) {
    for (const Bad bad : {Bad::kDevZero, Bad::kFifo, Bad::kHuge, Bad::kBomb}) {
      if (bad == Bad::kBomb && !reader.picture) continue;
      SCOPED_TRACE(std::string(reader.what) + " of " + BadName(bad));
      const fs::path path = dir_ / reader.path;
      const bool in_drive = std::string(reader.path).rfind("drive/", 0) == 0;
      if (!Place(bad, path, in_drive)) {
        ADD_FAILURE() << "cannot be made here (a device needs root)";
        continue;
      }
      std::vector<std::string> args = reader.args;
      std::replace(args.begin(), args.end(), std::string("@"), path.string());
      std::map<std::string, std::string> env;
      if (!reader.kaztool) env = kazmap_env;
      if (reader.picture && !reader.kaztool) env.erase("KAZMAP_SCRIPT");
      const RunResult r = Run(reader.kaztool, args, env);
      EXPECT_EQ(r.signal, 0) << r.err;
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_LT(r.err.size(), 300u) << r.err;
      EXPECT_NE(r.err.find(fs::path(reader.path).filename().string()),
                std::string::npos)
          << r.err;
      if (bad == Bad::kBomb) {
        EXPECT_NE(r.err.find("16384 x 16384 pixels is larger than 8192 x 8192"),
                  std::string::npos)
            << r.err;
      }
      EXPECT_FALSE(fs::exists(dir_ / "o.png"));
      EXPECT_FALSE(fs::exists(dir_ / "O.KAZ"));
      fs::remove(path);
    }
  }
}

// One line, short, and no byte that a terminal would act on.
void ExpectCleanLine(const std::string& line, const std::string& wanted) {
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_EQ(line.back(), '\n') << line;
  EXPECT_LT(line.size(), 400u) << line;
  for (const char c : line.substr(0, line.size() - 1)) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int{b} << " in " << line;
  }
  EXPECT_NE(line.find(wanted), std::string::npos) << line;
}

// Standard input (kaztool's "-") is read as far as its kind holds, then
// refused: /dev/zero on it ends at once.
TEST_F(InputsTest, StandardInputIsBoundedToo) {
  const auto from_zero = [] {
    Bounded();
    const int zero = ::open("/dev/zero", O_RDONLY);
    if (zero < 0 || ::dup2(zero, STDIN_FILENO) < 0) ::_exit(126);
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "-"},
        std::vector<std::string>{"import", "-", "--format", "json", "-o",
                                 "O.KAZ"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = Run(true, args, {}, from_zero);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2);
    ExpectCleanLine(r.err, "cannot read standard input: it is larger than ");
  }
  EXPECT_FALSE(fs::exists(dir_ / "O.KAZ"));
}

// A failed allocation ends kaztool as it ends kazmap: one line and status
// 2, never an abort. The points file takes tens of megabytes to parse; the
// address space allowed is a little more than the least kaztool starts in.
TEST_F(InputsTest, KaztoolOutOfMemoryIsOneLineAndStatusTwo) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer needs more address space";
  }
  std::string json = "{\"points\": [[1, 2]";
  while (json.size() < 1000000) json += ",[1,2]";
  WriteAll(dir_ / "many.json", json + "]}");
  const auto run_in = [&](rlim_t kib, const std::vector<std::string>& args) {
    return Run(true, args, {}, [kib] {
      const rlimit limit{kib << 10, kib << 10};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  };
  rlim_t starts = 1024 * 1024, cannot = 1024;
  ASSERT_EQ(run_in(starts, {"--version"}).status, 0);
  while (starts - cannot > 16) {
    const rlim_t mid = (starts + cannot) / 2;
    const RunResult r = run_in(mid, {"--version"});
    (r.signal == 0 && r.status == 0 ? starts : cannot) = mid;
  }
  const RunResult r =
      run_in(starts + 8 * 1024, {"import", "many.json", "-o", "M.KAZ"});
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "kaztool: out of memory\n");
  EXPECT_FALSE(fs::exists(dir_ / "M.KAZ"));
}

struct Echo {
  const char* what;
  bool kaztool = false;
  std::vector<std::string> args = {};
  // A file to write first (beneath the scratch folder), and its bytes.
  std::string file = {};
  std::string bytes = {};
  std::map<std::string, std::string> env = {};
  // The refusal holds this; it goes to standard output (kaztool check).
  std::string wanted = {};
  bool on_stdout = false;
};

TEST_F(InputsTest, EveryEchoIsShortAndClean) {
  const std::string osc = "\x1b]0;T\x07";
  const std::string osc_shown = "\\x1B]0;T\\x07";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string long_text(100000, 'y');
  const std::string cut(80, 'y');
  const std::string conf = "cfg/kazmap/kazmap.conf";
  const std::map<std::string, std::string> with_conf = {
      {"XDG_CONFIG_HOME", (dir_ / "cfg").string()}};
  const std::string keys = (dir_ / "keys.txt").string();
  WriteAll(dir_ / "keys.txt", "key return\n");
  const std::vector<std::string> import_csv = {"import", "e.csv", "-o",
                                               "X.KAZ"};
  const std::vector<std::string> import_json = {"import", "e.json", "-o",
                                                "X.KAZ"};
  const Echo echoes[] = {
      {.what = "kazmap: a long unknown option",
       .args = {"--" + long_text, "MAP"},
       .wanted = "unknown option '--" + cut.substr(2) + "...'"},
      {.what = "kazmap: an unknown option with ESC",
       .args = {"--" + osc, "MAP"},
       .wanted = osc_shown},
      {.what = "kazmap: a setting's value with ESC",
       .args = {"MAP"},
       .env = {{"KAZMAP_EXIT", osc}, {"KAZMAP_SCRIPT", keys}},
       .wanted = "not '" + osc_shown + "'"},
      {.what = "kazmap: a long setting name in the file",
       .args = {"MAP"},
       .file = conf,
       .bytes = std::string(10000, 'y') + " = 1\n",
       .env = with_conf,
       .wanted = "no setting named '" + cut + "...'"},
      {.what = "kazmap: a setting name with ESC in the file",
       .args = {"MAP"},
       .file = conf,
       .bytes = osc + " = 1\n",
       .env = with_conf,
       .wanted = "no setting named '" + osc_shown + "'"},
      {.what = "kazmap: a byte-order mark before the file's first line",
       .args = {"MAP"},
       .file = conf,
       .bytes = bom + "lines = 20\n",
       .env = with_conf,
       .wanted = "kazmap.conf:1: no setting named '<byte-order mark>lines'"},
      {.what = "kazmap: bytes that are no UTF-8 in the file",
       .args = {"MAP"},
       .file = conf,
       .bytes = "\xff\xfe = 1\n",
       .env = with_conf,
       .wanted = "'\\xFF\\xFE'"},
      // The name becomes the program's file; the ending's line quotes it.
      {.what = "kazmap: a name with ESC, refused by the program",
       .args = {osc},
       .env = {{"KAZMAP_SCRIPT", keys}, {"KAZMAP_EXIT", "detailed"}},
       .wanted = "'" + osc_shown + ".KAZ' is not a valid file name"},
      {.what = "kaztool: a CSV cell with an OSC sequence",
       .kaztool = true,
       .args = import_csv,
       .file = "e.csv",
       .bytes = "x,y\n" + osc + ",2\n",
       .wanted = "e.csv:2: x \"" + osc_shown + "\" is not a whole number"},
      {.what = "kaztool: a long CSV cell",
       .kaztool = true,
       .args = import_csv,
       .file = "e.csv",
       .bytes = "x,y\n" + std::string(1000000, '1') + "a,2\n",
       .wanted = "x \"" + std::string(80, '1') + "...\" is not a whole number"},
      {.what = "kaztool: a byte-order mark inside a CSV row",
       .kaztool = true,
       .args = import_csv,
       .file = "e.csv",
       .bytes = "x,y\n" + bom + "1,2\n",
       .wanted = "x \"<byte-order mark>1\""},
      {.what = "kaztool: ESC where a JSON value belongs",
       .kaztool = true,
       .args = import_json,
       .file = "e.json",
       .bytes = "{\"points\": \x1b[31m}",
       .wanted = "unexpected character '\\x1B'"},
      {.what = "kaztool: a long JSON number",
       .kaztool = true,
       .args = import_json,
       .file = "e.json",
       .bytes = "{\"points\": [[" + std::string(100000, '1') + "e5, 2]]}",
       .wanted = "x " + std::string(80, '1') + "... is not a whole number"},
      {.what = "kaztool: a long unknown option",
       .kaztool = true,
       .args = {"check", "--" + long_text},
       .wanted = "unknown option '--" + cut.substr(2) + "...'"},
      {.what = "kaztool: an unknown command with ESC",
       .kaztool = true,
       .args = {osc},
       .wanted = "unknown command '" + osc_shown + "'"},
      {.what = "kaztool: a format with ESC",
       .kaztool = true,
       .args = {"export", "A.KAZ", "--format", osc},
       .wanted = "--format takes csv or json, not '" + osc_shown + "'"},
      {.what = "kaztool: a file name with ESC in check's fault lines",
       .kaztool = true,
       .args = {"check", osc + ".KAZ"},
       .file = osc + ".KAZ",
       .bytes = "bad\r\n",
       .wanted = osc_shown + ".KAZ:1: ",
       .on_stdout = true},
  };
  for (const Echo& e : echoes) {
    SCOPED_TRACE(e.what);
    if (!e.file.empty()) WriteAll(dir_ / e.file, e.bytes);
    const RunResult r = Run(e.kaztool, e.args, e.env);
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.status, 0);
    if (e.on_stdout) {
      EXPECT_EQ(r.err, "");
      ExpectCleanLine(r.out, e.wanted);
    } else if (e.kaztool &&
               r.err.find(" --help' for more") != std::string::npos) {
      // A usage error: the line and the pointer to --help.
      const std::size_t first = r.err.find('\n') + 1;
      ExpectCleanLine(r.err.substr(0, first), e.wanted);
    } else {
      ExpectCleanLine(r.err, e.wanted);
    }
    if (!e.file.empty()) fs::remove(dir_ / e.file);
  }
}

// A configuration folder that may not be entered is named as a file that
// may not be read is (as root every folder may be entered: as another
// user here).
TEST_F(InputsTest, AConfigurationFolderThatCannotBeEnteredIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::permissions(dir_ / "cfg" / "kazmap", fs::perms::none);
  const RunResult r = Run(false, {"MAP"},
                          {{"KAZMAP_SCRIPT", (dir_ / "empty.txt").string()},
                           {"XDG_CONFIG_HOME", (dir_ / "cfg").string()}},
                          [] {
                            Bounded();
                            if (::setgroups(0, nullptr) != 0 ||
                                ::setresgid(65534, 65534, 65534) != 0 ||
                                ::setresuid(65534, 65534, 65534) != 0) {
                              ::_exit(126);
                            }
                          });
  if (r.status == 126 || r.status == 127) {
    GTEST_SKIP() << "the build cannot be run as another user here";
  }
  EXPECT_EQ(r.status, 2);
  ExpectCleanLine(r.err, (dir_ / "cfg" / "kazmap").string() +
                             ": cannot read the folder: Permission denied");
}

}  // namespace
