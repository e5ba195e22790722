// Time per frame of the renderer over a full editing screen: the grid, a
// few hundred points, the side panel and status rows, and the pointer.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "hostfs/png_writer.h"
#include "pc98/machine.h"
#include "pictures/render.h"

namespace {

using kazmap::host::Image;
using kazmap::host::PixelFormat;

void Print(kazmap::pc98::Machine& m, int row, int col, std::string_view bytes) {
  m.text.SetCursor(row, col);
  for (char c : bytes) m.text.PutByte(static_cast<std::uint8_t>(c), 7);
}

void EditingScreen(kazmap::pc98::Machine& m) {
  auto& g = m.graphics;
  for (int i = 0; i <= 16; ++i) {
    for (int y = 0; y <= 384; ++y) g.Set(32 * i, y, 1);
    for (int x = 0; x <= 512; ++x) g.Set(x, 24 * i, 1);
  }
  for (int i = 0; i < 300; ++i) g.Set((i * 37) % 512, (i * 53) % 384, 6);
  // The panel: a double-byte title and plain rows in columns 65 to 80, as
  // well as a full row of text to make the text pass do real work.
  Print(m, 1, 65, "\x81\x6d\x82\x6a\x82\x60\x82\x79\x81\x6e KAZMAP");
  for (int r = 3; r <= 22; ++r) Print(m, r, 65, "  x:  240 y: 173");
  Print(m, 24, 1,
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"#$%&'"
        "()*+,-./:;");
  kazmap::pc98::Registers show;
  show.ax = 1;
  m.mouse.Interrupt(show);
  m.mouse.Move(240, 173);
}

template <typename F>
double MicrosecondsPer(int n, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / n;
}

}  // namespace

int main() {
  kazmap::pc98::Machine m;
  EditingScreen(m);
  constexpr int kFrames = 2000;
  Image rgb(PixelFormat::kRgb8);
  Image rgba(PixelFormat::kRgba8);
  kazmap::host::RenderDisplay(m, rgb);  // first frame allocates
  kazmap::host::RenderDisplay(m, rgba);
  std::printf(
      "RenderDisplay RGB8:  %8.1f us/frame\n",
      MicrosecondsPer(kFrames, [&] { kazmap::host::RenderDisplay(m, rgb); }));
  std::printf(
      "RenderDisplay RGBA8: %8.1f us/frame\n",
      MicrosecondsPer(kFrames, [&] { kazmap::host::RenderDisplay(m, rgba); }));
  std::printf(
      "RenderGraphics RGB8: %8.1f us/frame\n",
      MicrosecondsPer(kFrames, [&] { kazmap::host::RenderGraphics(m, rgb); }));
  m.graphics.SetDisplay(false);
  std::printf(
      "RenderDisplay, graphics off: %8.1f us/frame\n",
      MicrosecondsPer(kFrames, [&] { kazmap::host::RenderDisplay(m, rgb); }));
  m.graphics.SetDisplay(true);
  kazmap::host::RenderDisplay(m, rgb);
  const std::string path =
      (std::filesystem::temp_directory_path() / "kazmap_bench_render.png")
          .string();
  std::printf("WritePng 640x400:    %8.1f us/file\n", MicrosecondsPer(20, [&] {
                kazmap::host::WritePng(path, rgb, nullptr);
              }));
  std::filesystem::remove(path);
  return 0;
}
