// Whole runs of the built kaztool binary in a scratch folder, over files
// that runs of the built kazmap binary wrote: exit statuses, standard
// output and error, and the files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "editor/flight_space_format.h"
#include "hostfs/journal_file.h"
#include "hostfs/png_reader.h"
#include "hostfs/png_writer.h"
#include "kaztool/picture.h"
#include "pc98/sjis.h"
#include "pictures/playback.h"
#include "tests/support/apng_frames.h"
#include "tests/support/binary_run.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using kazmap::testing::ReadAll;
using kazmap::testing::RunBinary;
using kazmap::testing::WriteAll;

using RunResult = kazmap::testing::BinaryRun;

// The second line of a usage error. Refusals that come from a file's content, or from reading or
// writing it, do not carry it, so the expected texts tell the two kinds apart.
const std::string kTryHelp = "Try 'kaztool --help' for more information.\n";

// Gives each test an empty scratch folder that is also the working directory of the binaries it
// runs. That is why the tests can use bare names such as STAGE1.KAZ, and why those names come back
// unchanged in the expected messages. Usually Kazmap makes the input, Kaztool works on it, and
// ReadAll or Entries looks at what is left.
class KaztoolBinaryTest : public ::testing::Test {
 protected:
  KaztoolBinaryTest() {
    // mkdtemp overwrites the six X in place, so the template has to be a modifiable string and not
    // a literal. It returns a pointer into that buffer, which dir_ copies.
    std::string tmpl = (fs::temp_directory_path() / "kaztool-run-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~KaztoolBinaryTest() override { fs::remove_all(dir_); }

  // Runs binary in the scratch folder with only these variables set.
  RunResult Exec(const std::string& binary,
                 const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}) {
    // A variable set in the shell that runs the tests does not reach the binary through env; what
    // a test needs it has to pass here.
    return RunBinary(binary, args, env, dir_);
  }

  // Runs kaztool with no environment variables of the test's own.
  RunResult Kaztool(const std::vector<std::string>& args) {
    return Exec(KAZTOOL_BINARY, args);
  }

  // kazmap NAME places the points with the mouse and saves with the space
  // key; returns the bytes of the file it wrote, named as written.
  std::string Kazmap(const std::string& name,
                     const std::vector<std::pair<int, int>>& points,
                     const std::string& file_written) {
    // One move and one click for each point, in list order, since the order of the points is part
    // of the file. With no points the script is the space key alone, which saves an empty path.
    std::string script;
    for (const auto& [x, y] : points) {
      script += "move " + std::to_string(x) + " " + std::to_string(y) +
                "\nclick left\n";
    }
    // The script lies in the same folder as the results. It is removed again after the run, so
    // that a later Entries sees just the files a test knows about.
    WriteAll(dir_ / "script.txt", script + "key space\n");
    const RunResult r =
        Exec(KAZMAP_BINARY, {name},
             {{"KAZMAP_SCRIPT", (dir_ / "script.txt").string()}});
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void. After
    // a failed run the caller still gets whatever ReadAll gives.
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove(dir_ / "script.txt");
    // The caller names the file, because the name written differs from the word typed: stage1
    // becomes STAGE1.KAZ.
    return ReadAll(dir_ / file_written);
  }

  // The names directly in the scratch folder, sorted because a directory iterator gives no fixed
  // order and the tests compare whole lists. A file inside a subfolder such as copy does not show
  // here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::vector<std::pair<int, int>> kThree = {
    {240, 173}, {0, 0}, {511, 383}};

// Distinct points inside the area. 101 is odd and so shares no factor with 512: x repeats only
// after 512 points, more than the 500 a file holds. Point 6, for example, is 606 mod 512 = 94 and
// 402 mod 384 = 18.
std::vector<std::pair<int, int>> Spread(int count) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < count; ++i) {
    points.emplace_back((i * 101) % 512, (i * 67) % 384);
  }
  return points;
}

TEST_F(KaztoolBinaryTest, HelpAndVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"},
        {"-h"},
        {"check", "--help"},
        {"import", "x.csv", "-h"},
        {"transform", "--help"}}) {
    // Help wins over whatever else is on the line: import x.csv -h succeeds although x.csv does
    // not exist and the -o that import needs is missing.
    const RunResult r = Kaztool(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_TRUE(r.out.starts_with("Usage: kaztool COMMAND ARGUMENTS...\n"))
        << r.out;
    EXPECT_NE(r.out.find("\nExit status: 0 "), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  const RunResult v = Kaztool({"--version"});
  EXPECT_EQ(v.status, 0);
  // The first line is compared exactly with the version the build defines; the lines after it are
  // searched for the licence text alone.
  EXPECT_EQ(v.out.substr(0, v.out.find('\n')),
            std::string("kaztool ") + KAZTOOL_VERSION);
  EXPECT_NE(v.out.find("\nCopyright (C) 2026 The KAZMAP for Linux developers\n"
                       "License GPLv2+: GNU GPL version 2 or later <"),
            std::string::npos)
      << v.out;
  // Guards the build's definition itself: an empty version would make the comparison above pass
  // against an empty version in the binary.
  EXPECT_NE(std::string(KAZTOOL_VERSION).find('.'), std::string::npos);
  EXPECT_EQ(v.err, "");
}

TEST_F(KaztoolBinaryTest, HelpAndVersionThatCannotBeWrittenFail) {
  // /dev/full opens normally and then fails each write with "No space left on device". Output that
  // is buffered may meet this only when it is flushed, so the status has to be settled after the
  // flush. The hook runs in the child, where 126 marks a failed setup apart from the status 2
  // expected.
  const std::function<void()> full = [] {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
  };
  // With no descriptor 1 at all a write fails in another way, with a bad descriptor, and has to
  // end in the same message and status.
  const std::function<void()> closed = [] { ::close(STDOUT_FILENO); };
  for (const char* option : {"--help", "--version"}) {
    for (const auto& output : {full, closed}) {
      SCOPED_TRACE(option);
      const RunResult r = RunBinary(KAZTOOL_BINARY, {option}, {}, dir_, output);
      // No signal: the failure is reported by kaztool and not by an abort.
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "kaztool: cannot write to standard output\n");
    }
  }
}

// A command line and the text of its refusal, without the "kaztool: " in front and the hint after
// it, which the test adds.
struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};
// gtest finds this by the type's namespace and prints the message in place of the raw bytes of the
// struct. It has to stay in the same namespace as UsageCase to be found.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.message; }

// Joins the scratch folder with a parameter, so that each row below starts in an empty folder of
// its own.
class UsageTest : public KaztoolBinaryTest,
                  public ::testing::WithParamInterface<UsageCase> {};

// A.KAZ and the other names in the rows do not exist in the folder. Getting the usage message, and
// not "cannot read", shows that the words are judged before a file is opened; the empty folder
// afterwards shows that no output was begun.
TEST_P(UsageTest, StatusTwoWithOneLineAndTheHint) {
  const UsageCase& c = GetParam();
  const RunResult r = Kaztool(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kaztool: " + std::string(c.message) + "\n" + kTryHelp);
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// Limits are tried just outside their range: scale 0 and 9 for 1 to 8, smooth 501 for 2 to 500,
// nine references for eight. Both spellings of a value, --scale 0 and --scale=9, have to reach the
// same check. --about is refused in three positions: before its --scale, after another operation
// has come between, and a second time for the same --scale.
INSTANTIATE_TEST_SUITE_P(
    Words, UsageTest,
    ::testing::Values(
        UsageCase{{}, "no command given"},
        UsageCase{{"draw", "A.KAZ"}, "unknown command 'draw'"},
        UsageCase{{"check"}, "check needs a FILE"},
        UsageCase{{"check", "-q", "A.KAZ"}, "unknown option '-q'"},
        UsageCase{{"check", "-o", "A.KAZ"}, "unknown option '-o'"},
        UsageCase{{"--scale", "2"}, "unknown option '--scale'"},
        // kazmap's refusals: a long option with one dash, an abbreviation.
        UsageCase{{"show", "A.KAZ", "-scale", "2", "-o", "a.png"},
                  "unknown option '-scale'"},
        UsageCase{{"show", "A.KAZ", "-output", "a.png"},
                  "unknown option '-output'"},
        UsageCase{{"export", "A.KAZ", "-format", "json"},
                  "unknown option '-format'"},
        UsageCase{{"export", "A.KAZ", "--form", "json"},
                  "unknown option '--form'"},
        UsageCase{{"check", "-", "-"},
                  "standard input (-) can be read only once"},
        UsageCase{{"show", "A.KAZ"}, "show needs -o OUT.png or -o OUT.svg"},
        UsageCase{{"show", "A.KAZ", "B.KAZ", "-o", "a.png"},
                  "show takes one FILE"},
        UsageCase{{"show", "A.KAZ", "-o", "a.jpg"},
                  "the picture a.jpg must end in .png or .svg (or give "
                  "--format)"},
        UsageCase{{"show", "A.KAZ", "-o", "a.png", "--format", "gif"},
                  "--format takes png or svg, not 'gif'"},
        UsageCase{{"show", "-", "-o", "a.png", "--underlay", "-"},
                  "standard input (-) can be read only once"},
        UsageCase{{"show", "A.KAZ", "-o"}, "-o takes a value"},
        UsageCase{{"show", "A.KAZ", "-o", "a.png", "--scale", "0"},
                  "--scale takes a whole number from 1 to 8, not '0'"},
        UsageCase{{"show", "A.KAZ", "-o", "a.png", "--scale=9"},
                  "--scale takes a whole number from 1 to 8, not '9'"},
        UsageCase{{"show", "A.KAZ", "--no-path=yes", "-o", "a.png"},
                  "--no-path takes no value"},
        UsageCase{{"show", "A.KAZ", "-o", "a.png", "--preview-speed", "3"},
                  "--preview-speed goes with --animate"},
        UsageCase{{"show", "A.KAZ", "-o", "a.png", "--animate",
                   "--preview-speed", "0.1"},
                  "--preview-speed takes points a second, from 0.5 to 100, "
                  "not '0.1'"},
        UsageCase{
            {"show", "A.KAZ", "-o", "a.png", "--animate", "--preview-speed=4x"},
            "--preview-speed takes points a second, from 0.5 to 100, "
            "not '4x'"},
        UsageCase{{"show", "A.KAZ", "-o", "a.svg", "--animate"},
                  "--animate writes an animated PNG (APNG): -o OUT.png, not "
                  "SVG"},
        UsageCase{{"show",        "A.KAZ", "-o",          "a.png",
                   "--reference", "1.KAZ", "--reference", "2.KAZ",
                   "--reference", "3.KAZ", "--reference", "4.KAZ",
                   "--reference", "5.KAZ", "--reference", "6.KAZ",
                   "--reference", "7.KAZ", "--reference", "8.KAZ",
                   "--reference", "9.KAZ"},
                  "--reference may be given at most 8 times, not 9"},
        UsageCase{{"show", "-", "-o", "a.png", "--reference", "-"},
                  "standard input (-) can be read only once"},
        UsageCase{{"recover", "J"}, "recover needs -o NAME.KAZ"},
        UsageCase{{"export"}, "export takes one FILE"},
        UsageCase{{"export", "A.KAZ", "--format", "xml"},
                  "--format takes csv or json, not 'xml'"},
        UsageCase{{"import", "p.csv"}, "import needs -o NAME.KAZ"},
        UsageCase{{"import", "p.csv", "-o", "-"},
                  "import needs -o NAME.KAZ, not -: the file's header line "
                  "holds its name"},
        UsageCase{{"import", "p.txt", "-o", "A.KAZ"},
                  "cannot tell the format of p.txt: name it .csv or .json, "
                  "or give --format"},
        UsageCase{{"import", "p.csv", "-o", "A.KAZ", "--format", "tsv"},
                  "--format takes csv or json, not 'tsv'"},
        // transform's words are all read before any file is.
        UsageCase{{"transform", "-o", "B.KAZ"}, "transform takes one FILE"},
        UsageCase{{"transform", "A.KAZ", "C.KAZ", "-o", "B.KAZ"},
                  "transform takes one FILE"},
        UsageCase{{"transform", "A.KAZ", "--reverse"},
                  "transform needs -o NAME.KAZ (or -o -)"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--mirror", "z"},
                  "--mirror takes x or y, not 'z'"},
        UsageCase{
            {"transform", "A.KAZ", "-o", "B.KAZ", "--reverse", "--move=1,x"},
            "--move takes DX,DY, two whole numbers from -1000000 to "
            "1000000, not '1,x'"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--smooth", "501"},
                  "--smooth takes a whole number from 2 to 500, not '501'"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--about", "1,1",
                   "--scale", "2"},
                  "--about must follow the --scale it is for"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--scale", "2",
                   "--reverse", "--about", "1,1"},
                  "--about must follow the --scale it is for"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--scale", "2",
                   "--about", "1,1", "--about", "2,2"},
                  "--about must follow the --scale it is for"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--clamp=yes"},
                  "--clamp takes no value"},
        UsageCase{{"transform", "A.KAZ", "-o", "B.KAZ", "--join"},
                  "--join takes a value"},
        UsageCase{{"transform", "-", "-o", "B.KAZ", "--join", "-"},
                  "standard input (-) can be read only once"}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(KaztoolBinaryTest, CheckPrintsEachFaultAndTellsByItsStatus) {
  // The clean file from which the two faulty ones are made, so that each differs from a good file
  // only in the faults put into it.
  const std::string good = Kazmap("good", kThree, "GOOD.KAZ");
  ASSERT_FALSE(good.empty());
  WriteAll(dir_ / "EOF.KAZ", good + "\x1A");
  std::string two = good;
  two.replace(two.find(" 240 "), 5, " 600 ");
  two.replace(two.rfind("\r\n"), 2, "\n");
  WriteAll(dir_ / "TWO.KAZ", two);

  RunResult r = Kaztool({"check", "GOOD.KAZ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  r = Kaztool({"check", "GOOD.KAZ", "EOF.KAZ", "TWO.KAZ"});
  // One faulty file among good ones is enough for status 1. The faults come in the order of the
  // arguments and, within a file, in the order of its lines; GOOD.KAZ adds nothing.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "EOF.KAZ:5: an end-of-file byte (0x1A) after the last line\n"
            "TWO.KAZ:2: x 600 is outside 0 to 511\n"
            "TWO.KAZ:4: the line ends with LF alone, not CR LF\n");
  EXPECT_EQ(r.err, "");

  // An unreadable file outweighs a fault; the other files are checked.
  r = Kaztool({"check", "EOF.KAZ", "NONE.KAZ", "GOOD.KAZ", "."});
  // Faults go to standard output and unreadable files to standard error, so a script can take the
  // fault list by itself. GOOD.KAZ and the folder after NONE.KAZ are still looked at.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "EOF.KAZ:5: an end-of-file byte (0x1A) after the last line\n");
  EXPECT_EQ(r.err,
            "kaztool: cannot read NONE.KAZ: No such file or directory\n"
            "kaztool: cannot read .: it is a folder, not a regular file\n");
}

// A decoding error is recorded and the test goes on, since a function that returns a value cannot
// use ASSERT. Before trusting pixel positions a caller should check the size, as
// ShowDrawsTheFileTheProgramWrote does.
kazmap::host::Image DecodeFile(const fs::path& path) {
  kazmap::host::Image image;
  std::string error;
  EXPECT_TRUE(kazmap::host::DecodePng(ReadAll(path), path, &image, &error))
      << error;
  return image;
}

TEST_F(KaztoolBinaryTest, ShowDrawsTheFileTheProgramWrote) {
  using namespace kazmap::kaztool;
  Kazmap("stage1", kThree, "STAGE1.KAZ");
  RunResult r = Kaztool({"show", "STAGE1.KAZ", "-o", "s.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  kazmap::host::Image image = DecodeFile(dir_ / "s.png");
  // 513 x 385 is the 512 x 384 area and one more column and row, which close the grid on the right
  // and at the bottom.
  ASSERT_EQ(image.width(), 513);
  ASSERT_EQ(image.height(), 385);
  EXPECT_EQ(image.At(240, 173), kPointYellow);
  EXPECT_EQ(image.At(511, 383), kPointYellow);
  // x = 32 lies on a vertical grid line. (10, 10) lies on neither grid nor path: both legs through
  // (0, 0) pass x = 10 at a y between 7 and 8.
  EXPECT_EQ(image.At(32, 10), kGridBlue);
  EXPECT_EQ(image.At(10, 10), kBackground);
  // The path from (240, 173) to (0, 0) meets x = 120 near y = 86.
  bool path_found = false;
  // The exact crossing is y = 86.5. A window of 13 rows keeps the check free of how the line is
  // rounded or how thick it is drawn.
  for (int y = 80; y < 93; ++y) path_found |= image.At(120, y) == kPathRed;
  EXPECT_TRUE(path_found);

  r = Kaztool(
      {"show", "--scale", "2", "--no-path", "STAGE1.KAZ", "-o", "s2.PNG"});
  ASSERT_EQ(r.status, 0) << r.err;
  image = DecodeFile(dir_ / "s2.PNG");
  // 513 times 2. The name s2.PNG also shows that the ending is taken in capitals.
  EXPECT_EQ(image.width(), 1026);
  // At scale 2 the point (240, 173) covers x 480 to 481 and y 346 to 347, so this is the last
  // pixel of its block.
  EXPECT_EQ(image.At(481, 347), kPointYellow);
  // This pixel belongs to (120, 86) of the area, where the path runs in the first picture. With
  // --no-path it has to be background.
  EXPECT_EQ(image.At(240, 172), kBackground);

  r = Kaztool({"show", "STAGE1.KAZ", "--output=s.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The SVG keeps the area's own coordinates: the point (240, 173) is a square of side 1 at that
  // place. The title is the flight-space file's name, not that of the picture.
  const std::string svg = ReadAll(dir_ / "s.svg");
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg;
  EXPECT_NE(svg.find("<title>STAGE1.KAZ</title>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"240\" y=\"173\" width=\"1\" height=\"1\"/>"),
            std::string::npos);
}

// The animated picture loops for ever, begins as the still picture with
// the marker at the first point, and the marker reaches the second point
// a tenth of a second on at ten points a second.
TEST_F(KaztoolBinaryTest, ShowAnimatesThePlayback) {
  using namespace kazmap::kaztool;
  Kazmap("stage1", kThree, "STAGE1.KAZ");
  // The same file without --animate, to compare the first frame with.
  ASSERT_EQ(Kaztool({"show", "STAGE1.KAZ", "-o", "still.png"}).status, 0);
  const RunResult r = Kaztool({"show", "STAGE1.KAZ", "--animate",
                               "--preview-speed", "10", "-o", "play.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const kazmap::testing::AnimatedPng a =
      kazmap::testing::ReadAnimatedPng(ReadAll(dir_ / "play.png"));
  ASSERT_EQ(a.error, "");
  // In an APNG a play count of 0 means without end.
  EXPECT_EQ(a.plays, 0);
  ASSERT_GT(a.canvases.size(), 3u);
  double total = 0;
  for (const double s : a.seconds) total += s;
  // Three points at a tenth of a second each. The two moves between them would take just 0.2, so
  // the loop also gives time to the last point.
  EXPECT_NEAR(total, 0.3, 1e-9);
  const kazmap::host::Image still = DecodeFile(dir_ / "still.png");
  const kazmap::host::Image& first = a.canvases[0];
  ASSERT_EQ(first.width(), still.width());
  // The marker may cover this square around the first point, and there the first frame may differ
  // from the still picture. The radius is the one for scale 1, the scale both pictures are drawn
  // at.
  const kazmap::host::Rect box =
      kazmap::host::PlaybackMarkerBox(240, 173, PlaybackMarkerRadius(1));
  for (int y = 0; y < still.height(); ++y) {
    for (int x = 0; x < still.width(); ++x) {
      // The right and bottom edges are outside the box: x runs from box.x to box.x + box.width -
      // 1, and y likewise.
      const bool in_box = x >= box.x && y >= box.y && x < box.x + box.width &&
                          y < box.y + box.height;
      if (!in_box) {
        // ASSERT, so that a wrong frame stops at its first differing pixel instead of reporting up
        // to 197505 of them.
        ASSERT_EQ(first.At(x, y), still.At(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(first.At(240, 173), kazmap::host::kPlaybackGreen);
  // The time at which the current frame appears, that is the sum of the delays of the frames
  // before it.
  double start = 0;
  bool at_second = false;
  for (std::size_t f = 0; f < a.canvases.size(); ++f) {
    // Frames need not fall exactly on 0.1 s, so 0.02 s to either side counts. If several frames
    // lie in that window, the last one decides.
    if (std::abs(start - 0.1) < 0.02) {
      at_second = a.canvases[f].At(0, 0) == kazmap::host::kPlaybackGreen;
    }
    start += a.seconds[f];
  }
  EXPECT_TRUE(at_second);
  // The still picture under a viewer that shows no animation.
  EXPECT_EQ(DecodeFile(dir_ / "play.png").At(240, 173),
            kazmap::host::kPlaybackGreen);
}

TEST_F(KaztoolBinaryTest, ShowDrawsReferencePathsUnderThePath) {
  using namespace kazmap::kaztool;
  Kazmap("stage1", kThree, "STAGE1.KAZ");
  Kazmap("stage2", {{100, 300}, {400, 300}}, "STAGE2.KAZ");
  WriteAll(dir_ / "BAD.KAZ", "no header\r\nnor points\r\n");
  RunResult r = Kaztool(
      {"show", "STAGE1.KAZ", "--reference", "STAGE2.KAZ", "-o", "ref.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const kazmap::host::Image image = DecodeFile(dir_ / "ref.png");
  // The colour of the first reference; references are numbered from 0 in the order they are given.
  const kazmap::pc98::Rgb faint = kazmap::host::ReferenceColour(0);
  // The reference runs level at y = 300 from x = 100 to 400. The main path passes x = 250 at about
  // y = 187, so this pixel can only have the reference's colour from the reference.
  EXPECT_EQ(image.At(250, 300), faint);  // its line
  EXPECT_EQ(image.At(100, 300), faint);  // its point
  EXPECT_EQ(image.At(240, 173), kPointYellow);
  // The legend in the top-left corner, where no point is.
  EXPECT_EQ(image.At(2, 2), (kazmap::pc98::Rgb{128, 128, 128}));
  r = Kaztool(
      {"show", "STAGE1.KAZ", "--reference", "STAGE2.KAZ", "-o", "ref.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = ReadAll(dir_ / "ref.svg");
  EXPECT_NE(svg.find(">STAGE2.KAZ</text>"), std::string::npos);
  // SVG paints in document order, so what stands earlier lies underneath. The line runs through
  // pixel centres, which is why (100, 300) appears as 100.5,300.5.
  EXPECT_LT(svg.find("points=\"100.5,300.5 400.5,300.5\""),
            svg.find("points=\"240.5,173.5"));

  // A reference that does not check: its first fault, and no picture.
  r = Kaztool({"show", "STAGE1.KAZ", "--reference", "STAGE2.KAZ", "--reference",
               "BAD.KAZ", "-o", "bad.png"});
  // The second of two references is the bad one: a good one before it does not save the picture.
  // The file has a second wrong line, yet a single line is reported.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.err.starts_with("BAD.KAZ:1: ")) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "bad.png"));
}

TEST_F(KaztoolBinaryTest, ShowLaysAnUnderlayUnderTheGrid) {
  using namespace kazmap::kaztool;
  Kazmap("stage1", kThree, "STAGE1.KAZ");
  kazmap::host::Image grey;
  grey.Reset(512, 384, kazmap::host::PixelFormat::kRgb8);
  // Three bytes a pixel, all of them 90, give an even grey that can be told from the grid and the
  // points in the checks below.
  std::fill(grey.data(), grey.data() + 512 * 384 * 3, 90);
  std::string error;
  ASSERT_TRUE(
      kazmap::host::WritePng((dir_ / "map.png").string(), grey, &error));
  RunResult r = Kaztool({"show", "STAGE1.KAZ", "-o", "u.png", "--underlay",
                         "map.png", "--no-path"});
  ASSERT_EQ(r.status, 0) << r.err;
  const kazmap::host::Image image = DecodeFile(dir_ / "u.png");
  // Off the grid the underlay shows through, while the grid line and the point below are still
  // drawn over it.
  EXPECT_EQ(image.At(10, 10), (kazmap::pc98::Rgb{90, 90, 90}));
  EXPECT_EQ(image.At(32, 10), kGridBlue);
  EXPECT_EQ(image.At(240, 173), kPointYellow);
  // Column 512 is the closing grid line, one past the 512 columns of the underlay.
  EXPECT_EQ(image.At(512, 10), kGridBlue);

  r = Kaztool({"show", "STAGE1.KAZ", "-o", "u.svg", "--underlay", "map.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The picture is held inside the SVG as a data URI, so the SVG does not need map.png beside it.
  // Base64 of the PNG signature begins with iVBOR.
  EXPECT_NE(ReadAll(dir_ / "u.svg").find("href=\"data:image/png;base64,iVBOR"),
            std::string::npos);
}

// A whole command line, its exit status and all of its standard error.
struct ShowFailure {
  std::vector<std::string> args;
  int status;
  const char* err;
};
// Prints the words and not the message, because the PNG and the SVG row for EOF.KAZ expect the
// same message.
void PrintTo(const ShowFailure& c, std::ostream* os) {
  for (const std::string& word : c.args) *os << word << " ";
}

class ShowFailureTest : public KaztoolBinaryTest,
                        public ::testing::WithParamInterface<ShowFailure> {};

TEST_P(ShowFailureTest, NoPictureIsLeft) {
  const ShowFailure& c = GetParam();
  const std::string good = Kazmap("stage1", kThree, "STAGE1.KAZ");
  WriteAll(dir_ / "EOF.KAZ", good + "\x1A");
  WriteAll(dir_ / "text.png", "not a picture");
  // Taken after the inputs are in place, so an equal list afterwards means that neither a picture
  // nor a temporary file was added and no input was lost.
  const std::vector<std::string> before = Entries();
  const RunResult r = Kaztool(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(Entries(), before);
}

// Status 1 is for a flight-space file with a fault, whose line begins with the file's name; status
// 2 is for something that could not be read or written, whose line begins with "kaztool: ". Both
// formats are tried for a faulty input and for a missing output folder, since either format has to
// leave nothing behind.
INSTANTIATE_TEST_SUITE_P(
    Failures, ShowFailureTest,
    ::testing::Values(
        ShowFailure{{"show", "EOF.KAZ", "-o", "e.png"},
                    1,
                    "EOF.KAZ:5: an end-of-file byte (0x1A) after the last "
                    "line\n"},
        ShowFailure{{"show", "EOF.KAZ", "-o", "e.svg"},
                    1,
                    "EOF.KAZ:5: an end-of-file byte (0x1A) after the last "
                    "line\n"},
        ShowFailure{{"show", "NONE.KAZ", "-o", "e.png"},
                    2,
                    "kaztool: cannot read NONE.KAZ: No such file or "
                    "directory\n"},
        ShowFailure{
            {"show", "STAGE1.KAZ", "-o", "e.png", "--underlay", "none.png"},
            2,
            "kaztool: cannot read none.png: No such file or "
            "directory\n"},
        ShowFailure{
            {"show", "STAGE1.KAZ", "-o", "e.png", "--underlay", "text.png"},
            2,
            "kaztool: cannot read text.png: Not a PNG file\n"},
        ShowFailure{{"show", "STAGE1.KAZ", "-o", "no/e.png"},
                    2,
                    "kaztool: cannot write no/e.png: No such file or "
                    "directory\n"},
        ShowFailure{{"show", "STAGE1.KAZ", "-o", "no/e.svg"},
                    2,
                    "kaztool: cannot write no/e.svg: No such file or "
                    "directory\n"}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(KaztoolBinaryTest, ExportPrintsUtf8ForSpreadsheetsAndScripts) {
  // In Shift-JIS the character ヂ is the bytes 83 61, and 61 alone is the letter a. Turning the
  // name to capitals byte by byte would spoil it, so the expected name has ヂ untouched and only
  // the real a raised.
  Kazmap("ヂa", kThree, "ヂA.KAZ");
  RunResult r = Kaztool({"export", "ヂA.KAZ"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The index counts from 1, in path order. No other column or unit is added, so the text can go
  // straight back into import.
  EXPECT_EQ(r.out, "index,x,y\n1,240,173\n2,0,0\n3,511,383\n");
  EXPECT_EQ(r.err, "");
  r = Kaztool({"export", "--format=json", "ヂA.KAZ"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"name\": \"ヂA.KAZ\", \"points\": [\n"
            "  [240, 173],\n  [0, 0],\n  [511, 383]\n]}\n");

  // One short line with two faults, wrong line end and wrong header.
  WriteAll(dir_ / "LF.KAZ", "x\n");
  r = Kaztool({"export", "LF.KAZ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Here the faults go to standard error, unlike those of check: the standard output of export is
  // for the data and stays empty. Both faults of the line are listed, where show stops at the
  // first.
  EXPECT_EQ(r.err,
            "LF.KAZ:1: the line ends with LF alone, not CR LF\n"
            "LF.KAZ:1: the header line does not begin with the title "
            "\"［ＫＡＺくん］飛行空間 \"\n");
}

// The ending of input selects CSV or JSON, text is what that file holds, and output is the name
// given to -o.
struct ImportCase {
  const char* input;
  std::string text;
  const char* output;
  int status;
  const char* err;
};
// The expected error says best what a row is about, so it is what gtest prints.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.err; }

class ImportRefusalTest : public KaztoolBinaryTest,
                          public ::testing::WithParamInterface<ImportCase> {};

// OLD.KAZ exists before each run, so rows that write to it show that a refusal leaves it as it
// was; for rows with another output the unchanged list of names shows that nothing new appeared.
TEST_P(ImportRefusalTest, NothingIsWrittenAndTheOldFileStays) {
  const ImportCase& c = GetParam();
  WriteAll(dir_ / c.input, c.text);
  WriteAll(dir_ / "OLD.KAZ", "old bytes");
  const std::vector<std::string> before = Entries();
  const RunResult r = Kaztool({"import", c.input, "-o", c.output});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(ReadAll(dir_ / "OLD.KAZ"), "old bytes");
}

std::string ManyRows(int count) {
  std::string s = "index,x,y\n";
  for (int i = 1; i <= count; ++i) s += std::to_string(i) + ",1,1\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ImportRefusalTest,
    ::testing::Values(
        ImportCase{"p.csv", "index,x,y\n1,0,0\n2,512,0\n", "OLD.KAZ", 1,
                   "p.csv:3: x 512 is outside 0 to 511\n"},
        ImportCase{"p.csv", "x,y\n0,-1\n", "OLD.KAZ", 1,
                   "p.csv:2: y -1 is outside 0 to 383\n"},
        ImportCase{"p.csv", ManyRows(501), "OLD.KAZ", 1,
                   "p.csv:502: more than 500 points (a file holds at most "
                   "500)\n"},
        ImportCase{"p.json", "{\"points\": [\n[0, 0],\n[0, 400]\n]}", "OLD.KAZ",
                   1, "p.json:3: y 400 is outside 0 to 383\n"},
        ImportCase{"p.json", "{\"points\": [[0, 0]", "OLD.KAZ", 1,
                   "p.json:1: not valid JSON: expected ',' or ']' in an "
                   "array\n"},
        ImportCase{"p.json", "{\"name\": \"\xFF\",\n\"points\": [[0, 0]]}",
                   "OLD.KAZ", 1,
                   "p.json:1: not valid JSON: a byte that is not UTF-8 (0xFF) "
                   "in a string\n"},
        ImportCase{"p.csv", "x,y\n1,1\n", "TOOLONGNAME.KAZ", 1,
                   "kaztool: TOOLONGNAME.KAZ: the name before .KAZ has 11 "
                   "bytes in Shift-JIS; the program takes at most 8\n"},
        ImportCase{"p.csv", "x,y\n1,1\n", "OLD.TXT", 1,
                   "kaztool: OLD.TXT: the file name must end in .KAZ\n"},
        ImportCase{"p.csv", "x,y\n1,1\n", "A;B.KAZ", 1,
                   "kaztool: A;B.KAZ: the name has ';', which a DOS file name "
                   "cannot hold\n"},
        ImportCase{"p.csv", "x,y\n1,1\n", "none/OLD.KAZ", 2,
                   "kaztool: cannot write none/OLD.KAZ: No such file or "
                   "directory\n"}),
    ::kazmap::testing::NamedAfterValue());

// Under a file-size limit (ulimit -f, SIGXFSZ left at its default) every
// file kaztool writes is replaced whole or not at all: the old bytes stay,
// no temporary is left, and the limit is named.
TEST_F(KaztoolBinaryTest, AFileSizeLimitLeavesTheOldFilesWhole) {
  // As many points as a file can hold, so that each output is well above the short old text
  // written in its place.
  Kazmap("stage1", Spread(500), "STAGE1.KAZ");
  // The points for the import row come from the same file, so that command too writes a full file.
  WriteAll(dir_ / "p.csv", Kaztool({"export", "STAGE1.KAZ"}).out);
  struct Write {
    std::vector<std::string> args;
    const char* target;
  } writes[] = {
      {{"show", "STAGE1.KAZ", "-o", "OLD.png", "--scale", "2"}, "OLD.png"},
      {{"show", "STAGE1.KAZ", "-o", "OLD.svg"}, "OLD.svg"},
      {{"import", "p.csv", "-o", "OLD.KAZ"}, "OLD.KAZ"},
      {{"transform", "STAGE1.KAZ", "--reverse", "-o", "OLD.KAZ"}, "OLD.KAZ"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.target);
    // What the command writes without a limit: the limit stays below it.
    const RunResult whole = Kaztool(w.args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Measured from a run without the limit and not fixed in the test, so it stays right when a
    // format's size changes.
    const std::uintmax_t size = fs::file_size(dir_ / w.target);
    const std::string old = "old bytes of " + std::string(w.target);
    // Puts known bytes where the full run wrote its result. Two rows share the target OLD.KAZ, and
    // each starts again from the old text.
    WriteAll(dir_ / w.target, old);
    const std::vector<std::string> before = Entries();
    // Half the size: the new content has to cross the limit while it is written.
    const rlim_t limit = size / 2;
    const RunResult r = RunBinary(KAZTOOL_BINARY, w.args, {}, dir_, [limit] {
      // By default this signal kills a process that writes past its limit. An ignored signal stays
      // ignored in a program that is started, so a setting inherited from the test run could hide
      // a kaztool that does not deal with it. With the default in place, ending without a signal
      // and with "File too large" has to be kaztool's own doing.
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit small{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kaztool: cannot write " + std::string(w.target) +
                         ": File too large\n");
    EXPECT_EQ(ReadAll(dir_ / w.target), old);
    // A half-written temporary file would show here as an extra name.
    EXPECT_EQ(Entries(), before);
  }
}

// "-" names standard input for every input, and standard output for the
// picture of show; each gives the bytes its file would.
TEST_F(KaztoolBinaryTest, ADashIsStandardInputOrOutput) {
  const std::string good = Kazmap("stage1", kThree, "STAGE1.KAZ");
  WriteAll(dir_ / "EOF.KAZ", good + "\x1A");
  // Makes the hook that puts a file on standard input in the child. The path is captured by value
  // because the hook is used after this function has returned and its local string is gone.
  const auto from = [this](const std::string& file) {
    const std::string path = (dir_ / file).string();
    return [path] {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
    };
  };
  const auto run = [&](const std::vector<std::string>& args,
                       const std::string& input) {
    return RunBinary(KAZTOOL_BINARY, args, {}, dir_, from(input));
  };
  RunResult r = run({"check", "-"}, "STAGE1.KAZ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // Standard input is the faulty one and the named file the clean one, so the fault has to be
  // reported under the name "-".
  r = run({"check", "-", "STAGE1.KAZ"}, "EOF.KAZ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "-:5: an end-of-file byte (0x1A) after the last line\n");

  const RunResult csv = Kaztool({"export", "STAGE1.KAZ"});
  r = run({"export", "-"}, "STAGE1.KAZ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, csv.out);
  // The name has no ending to tell the format by, so --format is needed, as it is for standard
  // input.
  WriteAll(dir_ / "points", csv.out);
  // The header line holds the file's name, so the copy has to be called STAGE1.KAZ as well to come
  // out byte for byte the same. A folder of its own keeps it from replacing the original.
  fs::create_directory(dir_ / "copy");
  r = run({"import", "--format=csv", "-", "-o", "copy/STAGE1.KAZ"}, "points");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(dir_ / "copy/STAGE1.KAZ"), good);

  // The picture file is made first and is the measure for both runs after it. For the SVG this
  // also means that a file read from standard input is titled by the name in its header, not by
  // "-".
  for (const char* format : {"png", "svg"}) {
    SCOPED_TRACE(format);
    const std::string file = std::string("s.") + format;
    ASSERT_EQ(Kaztool({"show", "STAGE1.KAZ", "-o", file}).status, 0);
    r = Kaztool({"show", "STAGE1.KAZ", "-o", "-", "--format", format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadAll(dir_ / file));
    r = run({"show", "-", "-o", "-", "--format", format}, "STAGE1.KAZ");
    EXPECT_EQ(r.out, ReadAll(dir_ / file));
  }
  // Without --format, standard output gets the PNG.
  r = Kaztool({"show", "STAGE1.KAZ", "-o", "-"});
  EXPECT_EQ(r.out, ReadAll(dir_ / "s.png"));
}

TEST_F(KaztoolBinaryTest, AnUnreadableInputIsStatusTwo) {
  const RunResult r = Kaztool({"import", "none.csv", "-o", "A.KAZ"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "kaztool: cannot read none.csv: No such file or directory\n");
  // The output is not created ahead of reading the input.
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// The word typed to kazmap, the name it saves under, and the points placed.
struct RoundTrip {
  const char* word;
  const char* file;
  std::vector<std::pair<int, int>> points;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.file; }

class BinaryRoundTripTest : public KaztoolBinaryTest,
                            public ::testing::WithParamInterface<RoundTrip> {};

// Starts from a file kazmap wrote and goes through text and back. Equal bytes mean that export
// loses nothing import needs, the name being given again by -o.
TEST_P(BinaryRoundTripTest, ExportThenImportGivesBackTheSameBytes) {
  const RoundTrip& c = GetParam();
  const std::string written = Kazmap(c.word, c.points, c.file);
  ASSERT_FALSE(written.empty());
  fs::create_directory(dir_ / "copy");
  // Same file name, other folder: the name is part of the bytes compared.
  const std::string copy = std::string("copy/") + c.file;
  for (const std::string format : {"csv", "json"}) {
    const RunResult e = Kaztool({"export", c.file, "--format", format});
    ASSERT_EQ(e.status, 0) << e.err;
    WriteAll(dir_ / ("points." + format), e.out);
    const RunResult i = Kaztool({"import", "points." + format, "-o", copy});
    ASSERT_EQ(i.status, 0) << i.err;
    EXPECT_EQ(i.out + i.err, "");
    EXPECT_EQ(ReadAll(dir_ / copy), written) << format;
    // Removed so that the JSON turn cannot pass on the file the CSV turn left.
    fs::remove(dir_ / copy);
  }
}

// The two ends of what a file may hold, no points and 500, the corners of the area, and a name
// with a two-byte character.
INSTANTIATE_TEST_SUITE_P(
    Files, BinaryRoundTripTest,
    ::testing::Values(RoundTrip{"empty", "EMPTY.KAZ", {}},
                      RoundTrip{"stage1", "STAGE1.KAZ", kThree},
                      RoundTrip{"ヂa", "ヂA.KAZ", {{1, 2}, {3, 4}}},
                      RoundTrip{"full", "FULL.KAZ", Spread(500)}),
    ::kazmap::testing::NamedAfterValue());

using Points = std::vector<std::pair<int, int>>;

// One row: the points before, the operations, and the points expected after them.
struct TransformCase {
  const char* label;
  Points in;
  // Applied from left to right, and the order changes the result. For x = 100, --mirror x gives
  // 511 - 100 = 411 and a move by 10 then gives 421; moving first gives 110, whose mirror is 401.
  std::vector<std::string> ops;
  // Worked out by hand and handed to kazmap, so kaztool's result is never measured against its own
  // arithmetic.
  Points want;
  Points other = {};  // OTHER.KAZ, for --join
};
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.label; }

class TransformTableTest : public KaztoolBinaryTest,
                           public ::testing::WithParamInterface<TransformCase> {
};

// The file written is the one kazmap writes when the points worked out by
// hand are placed with the mouse and saved under the output's name.
TEST_P(TransformTableTest, WritesTheFileKazmapWritesForTheResult) {
  const TransformCase& c = GetParam();
  // Made under the same name the transform will write, because the name is in the header line. It
  // is deleted right after its bytes are taken, so that a transform that writes nothing cannot
  // pass on this file.
  const std::string want = Kazmap("out", c.want, "OUT.KAZ");
  fs::remove(dir_ / "OUT.KAZ");
  Kazmap("in", c.in, "IN.KAZ");
  // The rows without --join leave other empty and get no OTHER.KAZ.
  if (!c.other.empty()) Kazmap("other", c.other, "OTHER.KAZ");
  std::vector<std::string> args = {"transform", "IN.KAZ", "-o", "OUT.KAZ"};
  args.insert(args.end(), c.ops.begin(), c.ops.end());
  const RunResult r = Kaztool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(ReadAll(dir_ / "OUT.KAZ"), want);
}

// Well inside the area, so small moves and a scale by 0.5 stay within it without --clamp.
const Points kPath = {{100, 100}, {200, 150}, {300, 120}};

// Scaling without --about is around (256, 192): x 100 at 0.5 gives 256 - 78 = 178. Halves round
// up: 1 x 1.5 gives 2 and 3 x 1.5 = 4.5 gives 5. Resampling a length of 70 to 8 points leaves 7
// gaps of 10. Simplify 3 drops (10, 2), which is 2 pixels off the line between its neighbours, and
// keeps (30, 8). Points may leave the area between operations, as the move by -600 and back shows;
// the end result is what has to fit.
INSTANTIATE_TEST_SUITE_P(
    Transforms, TransformTableTest,
    ::testing::Values(
        TransformCase{"nothing but the new name", kThree, {}, kThree},
        TransformCase{
            "reverse", kThree, {"--reverse"}, {{511, 383}, {0, 0}, {240, 173}}},
        TransformCase{"mirror both ways",
                      kThree,
                      {"--mirror", "x", "--mirror=y"},
                      {{271, 210}, {511, 383}, {0, 0}}},
        TransformCase{"mirror then move",
                      kPath,
                      {"--mirror", "x", "--move", "10,0"},
                      {{421, 100}, {321, 150}, {221, 120}}},
        TransformCase{"move then mirror",
                      kPath,
                      {"--move", "10,0", "--mirror", "x"},
                      {{401, 100}, {301, 150}, {201, 120}}},
        TransformCase{"move then reverse",
                      kPath,
                      {"--move", "10,-3", "--reverse"},
                      {{310, 117}, {210, 147}, {110, 97}}},
        TransformCase{"out of the area and back",
                      kThree,
                      {"--move", "-600,0", "--move", "600,0"},
                      kThree},
        TransformCase{"scale about the middle",
                      kPath,
                      {"--scale", "0.5"},
                      {{178, 146}, {228, 171}, {278, 156}}},
        TransformCase{"scale about a point",
                      kPath,
                      {"--scale", "2", "--about", "100,100"},
                      {{100, 100}, {300, 200}, {500, 140}}},
        TransformCase{"scale rounds halves up",
                      {{1, 3}, {5, 7}},
                      {"--scale", "1.5", "--about=0,0"},
                      {{2, 5}, {8, 11}}},
        TransformCase{"clamp onto the edge",
                      kThree,
                      {"--move", "-300,0", "--clamp"},
                      {{0, 173}, {0, 0}, {211, 383}}},
        TransformCase{"resample",
                      {{0, 0}, {30, 0}, {30, 40}},
                      {"--resample", "8"},
                      {{0, 0},
                       {10, 0},
                       {20, 0},
                       {30, 0},
                       {30, 10},
                       {30, 20},
                       {30, 30},
                       {30, 40}}},
        TransformCase{"simplify",
                      {{0, 0}, {10, 2}, {20, 0}, {30, 8}, {40, 0}},
                      {"--simplify", "3"},
                      {{0, 0}, {20, 0}, {30, 8}, {40, 0}}},
        TransformCase{"smooth a straight path",
                      {{0, 0}, {100, 0}, {200, 0}},
                      {"--smooth", "5"},
                      {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}}},
        TransformCase{"smooth through a peak",
                      {{0, 0}, {100, 100}, {200, 0}},
                      {"--smooth", "3"},
                      {{0, 0}, {100, 100}, {200, 0}}},
        TransformCase{"join",
                      kThree,
                      {"--join", "OTHER.KAZ"},
                      {{240, 173},
                       {0, 0},
                       {511, 383},
                       {100, 100},
                       {200, 150},
                       {300, 120}},
                      kPath},
        TransformCase{"join then reverse",
                      {{1, 1}},
                      {"--join", "OTHER.KAZ", "--reverse"},
                      {{300, 120}, {200, 150}, {100, 100}, {1, 1}},
                      kPath}),
    ::kazmap::testing::NamedAfterValue());

// Each of these twice gives the file back byte for byte, through files and
// through standard input and output.
TEST_F(KaztoolBinaryTest, TransformRoundTripsGiveTheSameBytes) {
  const std::string file = Kazmap("stage1", Spread(500), "STAGE1.KAZ");
  fs::create_directory(dir_ / "copy");
  // The empty string stands for --reverse, which has no axis; x and y are the two mirrors.
  for (const char* axis : {"", "x", "y"}) {
    SCOPED_TRACE(axis);
    const std::vector<std::string> op =
        *axis == 0 ? std::vector<std::string>{"--reverse"}
                   : std::vector<std::string>{"--mirror", axis};
    std::vector<std::string> args = {"transform", "STAGE1.KAZ", "-o",
                                     "copy/STAGE1.KAZ"};
    // The operation is added twice, so one run undoes its own work: 511 - (511 - x) is x again,
    // and a list reversed twice is in its old order.
    args.insert(args.end(), op.begin(), op.end());
    args.insert(args.end(), op.begin(), op.end());
    RunResult r = Kaztool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir_ / "copy/STAGE1.KAZ"), file);

    // Once into a file and once more from it, which the first changed.
    args = {"transform", "STAGE1.KAZ", "-o", "copy/STAGE1.KAZ"};
    args.insert(args.end(), op.begin(), op.end());
    ASSERT_EQ(Kaztool(args).status, 0);
    // Without this check an operation that did nothing would pass the round trip.
    EXPECT_NE(ReadAll(dir_ / "copy/STAGE1.KAZ"), file);
    // Input and output are now the same file, so it has to be read to the end before it is
    // replaced.
    args[1] = "copy/STAGE1.KAZ";
    ASSERT_EQ(Kaztool(args).status, 0);
    EXPECT_EQ(ReadAll(dir_ / "copy/STAGE1.KAZ"), file);
  }
}

// "-" reads FILE or OTHER from standard input; -o - writes the file to
// standard output under the name FILE's header gives.
TEST_F(KaztoolBinaryTest, TransformReadsAndWritesADash) {
  const std::string file = Kazmap("stage1", kThree, "STAGE1.KAZ");
  const std::string path = (dir_ / "STAGE1.KAZ").string();
  // Puts STAGE1.KAZ on standard input for both runs below; it is opened anew for each run, so each
  // reads it from the start.
  const auto from_file = [path] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
  };
  RunResult r = RunBinary(
      KAZTOOL_BINARY, {"transform", "-", "-o", "-", "--reverse", "--reverse"},
      {}, dir_, from_file);
  EXPECT_EQ(r.status, 0) << r.err;
  // Equal bytes include the header, so the name came from the input's own header line and not from
  // "-".
  EXPECT_EQ(r.out, file);
  EXPECT_EQ(r.err, "");

  // The path joined to itself: FILE's three points first, then the three from standard input.
  const std::string joined = Kazmap(
      "ab", {{240, 173}, {0, 0}, {511, 383}, {240, 173}, {0, 0}, {511, 383}},
      "AB.KAZ");
  // Its bytes are kept in joined; the file goes so that the transform has to make AB.KAZ itself.
  fs::remove(dir_ / "AB.KAZ");
  r = RunBinary(KAZTOOL_BINARY,
                {"transform", "STAGE1.KAZ", "--join", "-", "-o", "AB.KAZ"}, {},
                dir_, from_file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(dir_ / "AB.KAZ"), joined);
  // On standard output the name stays the input's own.
  r = Kaztool({"transform", "AB.KAZ", "-o", "-", "--simplify", "1000"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A tolerance of 1000 is more than the diagonal of the area, about 639, so the points in between
  // go, while the first and last are kept.
  EXPECT_EQ(r.out, Kazmap("ab", {{240, 173}, {511, 383}}, "AB.KAZ"));
}

// The words after transform, the exit status and the whole of standard error.
struct TransformRefusal {
  std::vector<std::string> args;
  int status;
  std::string err;
};
void PrintTo(const TransformRefusal& c, std::ostream* os) { *os << c.err; }

class TransformRefusalTest
    : public KaztoolBinaryTest,
      public ::testing::WithParamInterface<TransformRefusal> {};

// All inputs the rows need are made for each row, used or not, so that the list of names taken
// before the run fits every row.
TEST_P(TransformRefusalTest, IsOneLineAndTheOldFileStays) {
  const TransformRefusal& c = GetParam();
  const std::string good = Kazmap("good", kThree, "GOOD.KAZ");
  // Already at the limit of 500, so joining the three points of GOOD.KAZ makes 503.
  Kazmap("full", Spread(500), "FULL.KAZ");
  Kazmap("empty", {}, "EMPTY.KAZ");
  WriteAll(dir_ / "EOF.KAZ", good + "\x1A");
  std::string two = good;
  two.replace(two.find(" 240 "), 5, " 600 ");
  two.replace(two.rfind("\r\n"), 2, "\n");
  WriteAll(dir_ / "TWO.KAZ", two);
  WriteAll(dir_ / "OLD.KAZ", "old bytes");
  const std::vector<std::string> before = Entries();
  std::vector<std::string> args = {"transform"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult r = Kaztool(args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(ReadAll(dir_ / "OLD.KAZ"), "old bytes");
}

// The point named is the first outside: moving by -100 leaves point 1 at (240, 73), inside, and
// puts point 2 at (0, -100). Scaling by 2 around (256, 192) puts point 1 at (224, 154) and point 2
// at (-256, -192). Between operations there is a wider limit: the first move by 1000000 already
// takes x 240 to 1000240, so the second is not reached.
INSTANTIATE_TEST_SUITE_P(
    Refusals, TransformRefusalTest,
    ::testing::Values(
        TransformRefusal{{"GOOD.KAZ", "--move", "0,-100", "-o", "OLD.KAZ"},
                         1,
                         "kaztool: point 2 at (0, -100) is outside 0-511 x "
                         "0-383 (--clamp puts it on the edge)\n"},
        TransformRefusal{{"GOOD.KAZ", "--scale", "2", "-o", "OLD.KAZ"},
                         1,
                         "kaztool: point 2 at (-256, -192) is outside 0-511 "
                         "x 0-383 (--clamp puts it on the edge)\n"},
        TransformRefusal{{"FULL.KAZ", "--join", "GOOD.KAZ", "-o", "OLD.KAZ"},
                         1,
                         "kaztool: the result has 503 points; a file holds "
                         "at most 500\n"},
        TransformRefusal{{"GOOD.KAZ", "--move", "1000000,0", "--move",
                          "1000000,0", "-o", "OLD.KAZ"},
                         1,
                         "kaztool: --move 1000000,0 puts point 1 more than "
                         "1000000 pixels away\n"},
        TransformRefusal{{"EMPTY.KAZ", "--smooth", "9", "-o", "OLD.KAZ"},
                         1,
                         "kaztool: --smooth 9: the path has no points\n"},
        // A file that does not check: its first fault alone.
        TransformRefusal{{"TWO.KAZ", "--reverse", "-o", "OLD.KAZ"},
                         1,
                         "TWO.KAZ:2: x 600 is outside 0 to 511\n"},
        TransformRefusal{{"GOOD.KAZ", "--join", "EOF.KAZ", "-o", "OLD.KAZ"},
                         1,
                         "EOF.KAZ:5: an end-of-file byte (0x1A) after the "
                         "last line\n"},
        TransformRefusal{{"GOOD.KAZ", "-o", "TOOLONGNAME.KAZ"},
                         1,
                         "kaztool: TOOLONGNAME.KAZ: the name before .KAZ has "
                         "11 bytes in Shift-JIS; the program takes at most "
                         "8\n"},
        TransformRefusal{{"NONE.KAZ", "-o", "OLD.KAZ"},
                         2,
                         "kaztool: cannot read NONE.KAZ: No such file or "
                         "directory\n"},
        TransformRefusal{{"GOOD.KAZ", "--join", "NONE.KAZ", "-o", "OLD.KAZ"},
                         2,
                         "kaztool: cannot read NONE.KAZ: No such file or "
                         "directory\n"},
        TransformRefusal{{"GOOD.KAZ", "-o", "none/OLD.KAZ"},
                         2,
                         "kaztool: cannot write none/OLD.KAZ: No such file "
                         "or directory\n"}),
    ::kazmap::testing::NamedAfterValue());

// A run's journal, from the host's own writer, as it follows the list
// through these steps; its path.
std::string WriteJournal(
    const fs::path& folder,
    const std::vector<std::vector<kazmap::editor::Point>>& steps) {
  // The drive and name recorded in the header need not exist here; recover writes to the name
  // given with -o.
  const kazmap::host::JournalHeader header{"/drive", "STAGE1"};
  kazmap::host::JournalWriter writer(folder.string(), header);
  std::string error;
  // Follow is handed the complete list each time, so the order of steps matters: a change is what
  // differs from the list before. EXPECT is used because the function returns a value.
  for (const auto& list : steps) EXPECT_TRUE(writer.Follow(list, &error));
  // The path is copied out before the writer is destroyed at the end of the function; the journal
  // file stays for the test to read.
  return writer.path();
}

TEST_F(KaztoolBinaryTest, RecoverWritesWhatKazmapWouldHaveWritten) {
  const std::string saved = Kazmap("stage1", kThree, "STAGE1.KAZ");
  // Otherwise the file saved by kazmap would still be there and the comparison could pass without
  // a recovery.
  fs::remove(dir_ / "STAGE1.KAZ");
  // A run that placed the same three, taking a point back on the way.
  const std::string journal =
      WriteJournal(dir_ / "state", {{{240, 173}},
                                    {{240, 173}, {5, 5}},
                                    {{240, 173}},
                                    {{240, 173}, {0, 0}},
                                    {{240, 173}, {0, 0}, {511, 383}}});
  const RunResult r = Kaztool({"recover", journal, "-o", "STAGE1.KAZ"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The point taken back, (5, 5), leaves no trace: replaying the changes gives the same bytes as a
  // run that never placed it.
  EXPECT_EQ(ReadAll(dir_ / "STAGE1.KAZ"), saved);

  // Cut in its last record, as a kill leaves it: the points before it,
  // and one line.
  const std::string bytes = ReadAll(journal);
  // Three bytes off the end leave the last record incomplete. The expected text puts that record's
  // start 11 bytes before the end of the whole journal, so 8 of its bytes remain.
  WriteAll(dir_ / "cut.journal", bytes.substr(0, bytes.size() - 3));
  const RunResult cut = Kaztool({"recover", "cut.journal", "-o", "CUT.KAZ"});
  // A cut journal is still a success: the points before the cut are written and the loss is told
  // on standard error. Five steps were followed, so the cut is at change 5, and without the last
  // addition 2 points are left.
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.err, "kaztool: cut.journal: cut at change 5 (byte " +
                         std::to_string(bytes.size() - 11) +
                         "): the record is incomplete; the 2 points up to "
                         "there are written\n");
  // The expected file is composed directly for the name CUT.KAZ, since the name is in the header
  // and the bytes saved above would not match.
  EXPECT_EQ(ReadAll(dir_ / "CUT.KAZ"), kazmap::editor::ComposeFlightSpaceFile(
                                           "CUT.KAZ", {{{240, 173}, {0, 0}}}));

  // From standard input too.
  const std::string path = journal;
  const RunResult piped = RunBinary(
      KAZTOOL_BINARY, {"recover", "-", "-o", "PIPED.KAZ"}, {}, dir_, [path] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
      });
  EXPECT_EQ(piped.status, 0) << piped.err;
  // The uncut journal gives all three points again, this time under the name PIPED.KAZ.
  EXPECT_EQ(ReadAll(dir_ / "PIPED.KAZ"),
            kazmap::editor::ComposeFlightSpaceFile(
                "PIPED.KAZ", {{{240, 173}, {0, 0}, {511, 383}}}));
}

TEST_F(KaztoolBinaryTest, ARecoveryRefusedWritesNothing) {
  // The journal lies in the scratch folder itself, so it appears in both lists of names and does
  // not disturb the comparison.
  const std::string journal = WriteJournal(dir_, {{{1, 2}}});
  const std::string good = ReadAll(journal);
  std::string bad_header = good;
  // Flips a single bit inside the header and keeps the length. The start of the file still passes
  // as a journal's, so it is the checksum that has to notice.
  bad_header[13] = static_cast<char>(bad_header[13] ^ 4);
  // bytes is what the file J holds for the run, args the whole command line, and err all of
  // standard error, with the hint where the words themselves were wrong.
  struct Case {
    std::string bytes;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"",
       {"recover", "J", "-o", "OLD.KAZ"},
       1,
       "kaztool: J: refused: it does not begin as a journal\n"},
      {Kazmap("old", kThree, "OLD.KAZ"),
       {"recover", "J", "-o", "OLD.KAZ"},
       1,
       "kaztool: J: refused: it does not begin as a journal\n"},
      {bad_header,
       {"recover", "J", "-o", "OLD.KAZ"},
       1,
       "kaztool: J: refused: its header: its checksum is wrong\n"},
      {good,
       {"recover", "J", "-o", "TOOLONGNAME.KAZ"},
       1,
       "kaztool: TOOLONGNAME.KAZ: the name before .KAZ has 11 bytes in "
       "Shift-JIS; the program takes at most 8\n"},
      {good,
       {"recover", "J", "-o", "none/OLD.KAZ"},
       2,
       "kaztool: cannot write none/OLD.KAZ: No such file or directory\n"},
      {good,
       {"recover", "NONE", "-o", "OLD.KAZ"},
       2,
       "kaztool: cannot read NONE: No such file or directory\n"},
      {good,
       {"recover", "J"},
       2,
       "kaztool: recover needs -o NAME.KAZ\n" + kTryHelp},
      {good,
       {"recover", "J", "-o", "-"},
       2,
       "kaztool: recover needs -o NAME.KAZ, not -: the file's header line "
       "holds its name\n" +
           kTryHelp},
      {good,
       {"recover", "J", "K", "-o", "OLD.KAZ"},
       2,
       "kaztool: recover takes one JOURNAL\n" + kTryHelp},
  };
  // The files are written anew for each case. The second case ran kazmap while the table was
  // built, which left a real OLD.KAZ; the first turn already replaces it with the old text.
  for (const Case& c : cases) {
    WriteAll(dir_ / "J", c.bytes);
    WriteAll(dir_ / "OLD.KAZ", "old bytes");
    // Taken after J and OLD.KAZ are in place, so an equal list means the refused recovery added
    // neither a result nor a temporary file.
    const std::vector<std::string> before = Entries();
    const RunResult r = Kaztool(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadAll(dir_ / "OLD.KAZ"), "old bytes") << c.err;
    EXPECT_EQ(Entries(), before) << c.err;
  }
}

}  // namespace
