#include "hostfs/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "pc98/machine.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kazmap_png_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
      for (int x = 0; x < 640; ++x) m.graphics.Set(x, y, (x / 40 + y) & 15);
    }
    m.graphics.SetPalette(5, {3, 9, 12});
    m.text.WriteDouble(1, 1, 0x94, 0xF2, 6);
    m.text.WriteSingle(25, 80, 'Z', 7);
    pc98::Registers show;
    show.ax = 1;
    m.mouse.Interrupt(show);
    m.mouse.Move(630, 390);
    RenderDisplay(m, image);
  }

  fs::path dir_;
};

TEST_F(PngWriterTest, RoundTripKeepsEveryPixel) {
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
  const std::uint8_t px[] = {1, 2, 3, 250, 251, 252};
  std::memcpy(small.data(), px, sizeof px);
  const fs::path path = dir_ / "graphics.png";
  Image big;
  Screen(big);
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
  EXPECT_FALSE(WritePng(dir_.string(), image, &error));
  EXPECT_FALSE(error.empty());

  // An image without pixels, and no place for the message.
  error.clear();
  EXPECT_FALSE(WritePng((dir_ / "empty.png").string(), Image(), &error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ / "empty.png"));
  EXPECT_FALSE(WritePng(missing, image, nullptr));
}

}  // namespace
}  // namespace kazmap::host
