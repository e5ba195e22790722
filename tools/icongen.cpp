// Build-time tool: decodes the window's icon (a PNG drawn from the
// package's SVG) and writes a C++ source with its pixels, so that the
// window shows it without decoding a PNG at run time. The pixels are RGBA
// and opaque, the transparent parts laid over black, as the window has
// always shown the icon.
//
// Usage: icongen ICON.png OUTPUT.cpp
//        icongen - OUTPUT.cpp      (no icon: a build without an SVG renderer)
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, const std::vector<png_byte>& pixels,
           unsigned width, unsigned height) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out,
               "// Made by icongen from the window's icon.\n"
               "#include \"run/window_icon.h\"\n\n"
               "namespace kazmap::host {\n"
               "const int kWindowIconWidth = %u;\n"
               "const int kWindowIconHeight = %u;\n"
               "const unsigned char kWindowIconRgba[] = {\n",
               width, height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::fprintf(out, "%u,%s", pixels[i], i % 16 == 15 ? "\n" : "");
  }
  std::fprintf(out, "0};\n}  // namespace kazmap::host\n");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icongen ICON.png|- OUTPUT.cpp\n");
    return 2;
  }
  std::vector<png_byte> pixels;
  unsigned width = 0, height = 0;
  if (std::strcmp(argv[1], "-") != 0) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, argv[1]) == 0) {
      std::fprintf(stderr, "icongen: %s: %s\n", argv[1], png.message);
      return 1;
    }
    png.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
      std::fprintf(stderr, "icongen: %s: %s\n", argv[1], png.message);
      png_image_free(&png);
      return 1;
    }
    width = png.width;
    height = png.height;
    png_image_free(&png);
    // Over black, and opaque.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const unsigned alpha = pixels[i + 3];
      for (int c = 0; c < 3; ++c) {
        pixels[i + c] =
            static_cast<png_byte>((pixels[i + c] * alpha + 127) / 255);
      }
      pixels[i + 3] = 255;
    }
  }
  if (!Write(argv[2], pixels, width, height)) {
    std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
