/*
 * Checks the PNG output by reading it back and comparing pixels. Still pictures are written to
 * disk and read with libpng directly, so the check does not lean on the program's own reader.
 * Animations stay in memory: a test reader plays them into one canvas per frame, and DecodePng
 * then opens the same bytes as a plain picture. The rest covers refusals, with their messages and
 * the files that must not be left behind.
 */
#include "hostfs/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "hostfs/png_reader.h"
#include "pc98/machine.h"
#include "tests/support/apng_frames.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own. The process number and the test's name are in the folder's
// name, so that tests running at the same time do not share files.
class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kazmap_png_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an ended run with the same process number may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads a PNG back as 8-bit RGB; false when libpng refuses it.
  static bool ReadPng(const fs::path& path, png_image& png,
                      std::vector<std::uint8_t>& pixels) {
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Kept and put back after the decode, because asking for RGB overwrites the field and would
    // hide an alpha channel in the file.
    const png_uint_32 file_format = png.format;
    png.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(png));
    const bool ok =
        png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) != 0;
    png.format = file_format;
    return ok;
  }

  // A screen with every palette colour, text and the pointer in it.
  static void Screen(Image& image) {
    pc98::Machine m;
    for (int y = 0; y < 400; ++y) {
      // Sixteen bars of 40 pixels, moved on by one colour each row: row 0 runs from 0 to 15, row 1
      // from 1 to 15 and then 0.
      for (int x = 0; x < 640; ++x) m.graphics.Set(x, y, (x / 40 + y) & 15);
    }
    m.graphics.SetPalette(5, {3, 9, 12});
    m.text.WriteDouble(1, 1, 0x94, 0xF2, 6);
    m.text.WriteSingle(25, 80, 'Z', 7);
    pc98::Registers show;
    show.ax = 1;
    m.mouse.Interrupt(show);
    // Ten pixels from the right and bottom edges of the 640 x 400 screen.
    m.mouse.Move(630, 390);
    RenderDisplay(m, image);
  }

  fs::path dir_;
};

TEST_F(PngWriterTest, RoundTripKeepsEveryPixel) {
  // The writer passes RGB rows to libpng as they are and makes an RGB copy of the other two, so
  // both of its ways are tested.
  for (PixelFormat format :
       {PixelFormat::kRgb8, PixelFormat::kRgba8, PixelFormat::kBgra8}) {
    Image image(format);
    Screen(image);
    const fs::path path = dir_ / "display.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.string(), image, &error)) << error;
    EXPECT_TRUE(error.empty());

    png_image png;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(ReadPng(path, png, pixels)) << png.message;
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 400u);
    // 8-bit RGB without alpha, whatever the image's own format.
    EXPECT_EQ(png.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    ASSERT_EQ(pixels.size(), 640u * 400u * 3u);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Three bytes a pixel and no padding: pixel (1, 1) starts at (640 + 1) * 3 = 1923.
        const std::uint8_t* p = &pixels[(y * 640 + x) * 3u];
        ASSERT_EQ((pc98::Rgb{p[0], p[1], p[2]}), image.At(x, y))
            << x << "," << y;
      }
    }
  }
}

TEST_F(PngWriterTest, ReplacesAnExistingFile) {
  Image small;
  small.Reset(2, 1);
  // Two pixels of three bytes; the copy relies on a default Image being RGB.
  const std::uint8_t px[] = {1, 2, 3, 250, 251, 252};
  std::memcpy(small.data(), px, sizeof px);
  const fs::path path = dir_ / "graphics.png";
  Image big;
  Screen(big);
  // The larger picture goes first, so that the second write has to replace a file with more in it.
  // Both calls also show that a null error pointer is accepted on success.
  ASSERT_TRUE(WritePng(path.string(), big, nullptr));
  ASSERT_TRUE(WritePng(path.string(), small, nullptr));
  png_image png;
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(ReadPng(path, png, pixels));
  EXPECT_EQ(png.width, 2u);
  EXPECT_EQ(png.height, 1u);
  EXPECT_EQ(pixels, std::vector<std::uint8_t>(px, px + sizeof px));
}

TEST_F(PngWriterTest, FailuresAreReportedNotFatal) {
  Image image;
  Screen(image);
  const std::string missing = (dir_ / "no_such_dir" / "display.png").string();
  std::string error;
  EXPECT_FALSE(WritePng(missing, image, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos)
      << error;
  EXPECT_FALSE(fs::exists(missing));

  // A folder in the way of the file.
  error.clear();
  // The path is a folder, which fopen cannot open for writing.
  EXPECT_FALSE(WritePng(dir_.string(), image, &error));
  EXPECT_FALSE(error.empty());

  // An image without pixels, and no place for the message.
  error.clear();
  // The size is checked before the file is opened, so not even an empty file appears.
  EXPECT_FALSE(WritePng((dir_ / "empty.png").string(), Image(), &error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
  // The failure must still be returned when there is nowhere to put its message.
  EXPECT_FALSE(WritePng(missing, image, nullptr));
}

// Fills the bytes as one run, pixel i at 3 * i, which needs rows without padding.
Image Filled(int w, int h, pc98::Rgb c) {
  Image image(PixelFormat::kRgb8);
  image.Reset(w, h);
  for (int i = 0; i < w * h; ++i) {
    image.data()[3 * i] = c.r;
    image.data()[3 * i + 1] = c.g;
    image.data()[3 * i + 2] = c.b;
  }
  return image;
}

TEST(AnimatedPngTest, FramesReplaceTheirRectanglesInTurn) {
  const pc98::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  std::vector<AnimationFrame> frames(3);
  frames[0] = {Filled(20, 10, red), 0, 0, 100};
  frames[1] = {Filled(3, 3, green), 5, 2, 250};
  // Both limits are met exactly: 18 + 2 = 20 and 8 + 2 = 10 reach the canvas's corner, and 65535
  // ms is the most the 16-bit time field holds.
  frames[2] = {Filled(2, 2, blue), 18, 8, 65535};
  std::string bytes, error;
  ASSERT_TRUE(EncodeAnimatedPng(frames, 0, &bytes, &error)) << error;
  const testing::AnimatedPng a = testing::ReadAnimatedPng(bytes);
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.plays, 0);
  ASSERT_EQ(a.canvases.size(), 3u);
  EXPECT_EQ(a.seconds, (std::vector<double>{0.1, 0.25, 65.535}));
  EXPECT_EQ(a.rects[1], (Rect{5, 2, 3, 3}));
  const Image& last = a.canvases[2];
  ASSERT_EQ(last.width(), 20);
  ASSERT_EQ(last.height(), 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Frame 2 covers x 5 to 7 and y 2 to 4. It does not overlap frame 3, so the order of the two
      // tests below does not matter.
      const bool g = x >= 5 && x < 8 && y >= 2 && y < 5;
      const bool b = x >= 18 && y >= 8;
      EXPECT_EQ(last.At(x, y), b ? blue : g ? green : red) << x << "," << y;
      EXPECT_EQ(a.canvases[0].At(x, y), red);
    }
  }
  // A viewer without animation shows the first frame: the file is a PNG.
  Image still;
  ASSERT_TRUE(DecodePng(bytes, "the animation", &still, &error)) << error;
  // This pixel lies in the second frame's rectangle, so red shows that only the first frame was
  // decoded.
  EXPECT_EQ(still.At(6, 3), red);
}

TEST(AnimatedPngTest, FramesThatCannotBeAreRefused) {
  const pc98::Rgb c{1, 2, 3};
  struct Case {
    std::vector<AnimationFrame> frames;
    const char* error;
  };
  // The second case would also leave the canvas, but the check of the first frame's place comes
  // earlier and decides the message. In the third, 3 + 2 = 5 passes the width of 4. Where frame 2
  // is at fault, frame 1 has already been encoded, so those cases need libpng to load.
  const Case cases[] = {
      {{}, "an animation needs a frame"},
      {{{Filled(4, 4, c), 1, 0, 10}},
       "the first frame must be the whole canvas"},
      {{{Filled(4, 4, c), 0, 0, 10}, {Filled(2, 2, c), 3, 0, 10}},
       "frame 2 does not lie within the canvas"},
      {{{Filled(4, 4, c), 0, 0, 10}, {Filled(2, 2, c), -1, 0, 10}},
       "frame 2 does not lie within the canvas"},
      {{{Filled(4, 4, c), 0, 0, 65536}},
       "frame 1 shows for longer than 65535 ms"},
  };
  for (const Case& k : cases) {
    std::string bytes, error;
    EXPECT_FALSE(EncodeAnimatedPng(k.frames, 0, &bytes, &error));
    EXPECT_EQ(error, k.error);
  }
}

}  // namespace
}  // namespace kazmap::host
