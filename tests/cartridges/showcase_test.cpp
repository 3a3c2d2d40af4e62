// The showcase cartridge on the whole emulator, with the simulated handheld
// in synchronous mode: scripted inputs, the pictures the second core drew,
// the console and the EEPROM file.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory.h"
#include "core/settings.h"
#include "core/vlx_main.h"
#include "platform/simulated/handheld.h"
#include "tom/renderer/main_core_renderer.h"
#include "tom/tom.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t width = 320;
constexpr uint32_t lines = 239;
using picture = std::vector<uint16_t>;

// Pictures kept by the recording renderer, by their number (1 = first).
std::set<uint32_t> wanted;
std::map<uint32_t, picture> kept;
uint32_t drawn = 0;
void recording_renderer(const second_arm_view& view) {
  second_arm_render(view);
  ++drawn;
  if (wanted.count(drawn) != 0) kept[drawn].assign(view.output, view.output + width * lines);
}

struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

class ShowcaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vlx-showcase-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    fs::copy_file(VLX_SHOWCASE_CARTRIDGE, "Vellicor.jag");
  }
  void TearDown() override {
    handheld::stop();
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  // Runs the emulator from power-on with the script (START is held at the
  // title), keeping the pictures numbered in `keep`.
  static run_result run(const std::string& script, std::set<uint32_t> keep) {
    wanted = std::move(keep);
    kept.clear();
    drawn = 0;
    quit_requested = 0;
    joypad_state = 0;
    handheld::settings s;
    s.synchronous = true;
    s.renderer = recording_renderer;
    handheld::start(s);
    EXPECT_TRUE(handheld::set_script(script));
    run_result r;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    r.status = vlx_main();
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
  }
  fs::path previous;
  fs::path folder;
};

// A rectangle of the screen.
struct area {
  uint32_t x, y, w, h;
};
constexpr area hud_scheme = {8, 4, 8, 8};     // the scheme's digit
constexpr area hud_clock = {40, 4, 32, 8};    // the clock, four digits
constexpr area lamp = {304, 4, 8, 8};
constexpr area canvas = {16, 24, 128, 96};    // the blitter's
constexpr area rings = {176, 24, 96, 64};     // the GPU's
constexpr area playfield = {0, 16, 320, 184};
constexpr area ship_lane = {0, 120, 200, 80};  // where the ship flies, left of the ball
constexpr area ball_box = {200, 126, 48, 48};  // the scaled ball at either size

// The pixels of an area, line after line.
std::vector<uint16_t> cut(const picture& p, area a) {
  std::vector<uint16_t> out;
  for (uint32_t y = a.y; y < a.y + a.h; ++y) out.insert(out.end(), &p[y * width + a.x], &p[y * width + a.x + a.w]);
  return out;
}

// Screen below the playfield shows the background colour only.
uint16_t background(const picture& p) { return p[230 * width + 2]; }

// The smallest box around the pixels of an area that are not background.
struct box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  uint32_t pixels = 0;
  bool operator==(const box&) const = default;
};
box drawn_in(const picture& p, area a) {
  box b;
  const uint16_t bg = background(p);
  for (uint32_t y = a.y; y < a.y + a.h; ++y) {
    for (uint32_t x = a.x; x < a.x + a.w; ++x) {
      if (p[y * width + x] == bg) continue;
      b.x0 = std::min(b.x0, static_cast<int>(x));
      b.y0 = std::min(b.y0, static_cast<int>(y));
      b.x1 = std::max(b.x1, static_cast<int>(x));
      b.y1 = std::max(b.y1, static_cast<int>(y));
      ++b.pixels;
    }
  }
  return b;
}

// The console after the start-up: the orderly end and nothing else.
const std::string quiet_run_end =
    "Running interactive GP2X loop...\n"
    "Saving EEPROM state...\n"
    "Turning off second ARM...\n"
    "VLX exiting...\n";

std::string after_start_up(const std::string& out) {
  const std::size_t at = out.find("Initialising frame rate lock...\n");
  return at == std::string::npos ? out : out.substr(at + 32);
}

std::string reference_path() { return std::string(VLX_SHOWCASE_REFERENCE_DIR) + "/showcase_30.png"; }

// A picture from a PNG that `handheld::write_png` wrote: the 8-bit levels
// back to the 5, 6 and 5 bits they came from.
picture read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != width || image.height != lines ||
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  picture p(width * lines);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const uint32_t r = (rgb[3 * i] * 31u + 127) / 255, g = (rgb[3 * i + 1] * 63u + 127) / 255,
                   b = (rgb[3 * i + 2] * 31u + 127) / 255;
    p[i] = static_cast<uint16_t>(r << 11 | g << 5 | b);
  }
  return p;
}

std::string output_path(const std::string& name) {
  const fs::path dir(VLX_TEST_OUTPUT_DIR);
  fs::create_directories(dir);
  return (dir / name).string();
}

// A plain run: the picture after 30 frames is the reference picture, the
// console shows nothing but the start-up and the orderly end, and the
// renderer finds nothing to report in the list.
TEST_F(ShowcaseTest, PictureAndQuietConsole) {
  const run_result r = run("0 START\n1\n40 L R\n", {30});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_start_up(r.out), quiet_run_end);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // only the Tom record's mapping
  EXPECT_EQ(r.err.rfind("initialise_tom_common_memory: mmap tom: got", 0), 0u) << r.err;

  ASSERT_EQ(kept.count(30), 1u);
  const picture& shown = kept[30];
  const std::string actual = output_path("showcase_30.png");
  EXPECT_TRUE(handheld::write_png(actual.c_str(), shown.data(), width, lines));
  const picture reference = read_png(reference_path());
  ASSERT_FALSE(reference.empty()) << reference_path();
  EXPECT_TRUE(shown == reference) << "compare " << actual << " with " << reference_path();

  ::testing::internal::CaptureStdout();
  render_object_list();  // the main core's copy reports what it meets
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The built-in ARM program on the emulated core, on its own thread as in
// `make run`: it answers every request, the run ends in order, and the last
// picture it finished shows the scene.
TEST_F(ShowcaseTest, BuiltInArmProgramThreaded) {
  quit_requested = 0;
  joypad_state = 0;
  handheld::settings s;
  s.core = handheld::second_core::arm;
  handheld::start(s);
  ASSERT_TRUE(handheld::set_script("0 START\n1\n12 L R\n"));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = vlx_main();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(after_start_up(out), quiet_run_end);
  EXPECT_EQ(err.find("second core"), std::string::npos) << err;
  EXPECT_GE(handheld::frames(), 12u);
  const picture shown(handheld::framebuffer(), handheld::framebuffer() + width * lines);
  const picture reference = read_png(reference_path());
  ASSERT_FALSE(reference.empty()) << reference_path();
  EXPECT_EQ(background(shown), background(reference));
  EXPECT_TRUE(cut(shown, hud_scheme) == cut(reference, hud_scheme)) << "the scheme's digit";
  EXPECT_GT(drawn_in(shown, playfield).pixels, 10000u);
}

// The stick moves the ship two pixels a frame, from the frame after the
// one the press came in.
TEST_F(ShowcaseTest, StickMovesTheShip) {
  run("0 START\n1\n10 RIGHT\n20 DOWN\n30 LEFT UP\n35\n45 L R\n", {10, 20, 30, 35, 40});
  ASSERT_EQ(kept.size(), 5u);
  const box start = drawn_in(kept[10], ship_lane);
  ASSERT_EQ(start.x1 - start.x0, 15);
  auto moved = [](box b, int dx, int dy) {
    b.x0 += dx, b.x1 += dx, b.y0 += dy, b.y1 += dy;
    return b;
  };
  EXPECT_EQ(drawn_in(kept[20], ship_lane), moved(start, 20, 0));
  EXPECT_EQ(drawn_in(kept[30], ship_lane), moved(start, 20, 20));
  EXPECT_EQ(drawn_in(kept[35], ship_lane), moved(start, 10, 10));
  EXPECT_EQ(drawn_in(kept[40], ship_lane), moved(start, 10, 10));
}

// B switches the scaled ball between one and two and a half times its size.
TEST_F(ShowcaseTest, BChangesTheBallsSize) {
  run("0 START\n1\n10 B\n11\n20 B\n21\n30 L R\n", {10, 20, 29});
  const box small = drawn_in(kept[10], ball_box);
  const box big = drawn_in(kept[20], ball_box);
  EXPECT_EQ(small.x1 - small.x0 + 1, 16);
  EXPECT_EQ(small.y1 - small.y0 + 1, 16);
  EXPECT_EQ(big.x1 - big.x0 + 1, 40);
  EXPECT_EQ(big.y1 - big.y0 + 1, 40);
  EXPECT_EQ(drawn_in(kept[29], ball_box), small);
}

// START stops the game's time: the playfield stays as it was until START
// comes again; Tom's timer goes on.
TEST_F(ShowcaseTest, StartPauses) {
  run("0 START\n1\n10 START\n11\n30 START\n31\n40 L R\n", {12, 20, 29, 35, 36});
  EXPECT_EQ(cut(kept[12], playfield), cut(kept[20], playfield));
  EXPECT_EQ(cut(kept[12], playfield), cut(kept[29], playfield));
  EXPECT_NE(cut(kept[35], rings), cut(kept[36], rings));
  EXPECT_NE(cut(kept[35], canvas), cut(kept[36], canvas));
}

// The GPU's rings in the bitmap shown: for the phase the game stopped at,
// pixel (x, y), x from -48 and y from -32, is
// 64 + ((((x * x + y * y) >> 4) - phase) & 63).
TEST_F(ShowcaseTest, GpuDrawsTheRings) {
  run("0 START\n1\n10 START\n11\n20 L R\n", {});
  const uint32_t olp = static_cast<uint32_t>(tom->OLP_high) << 16 | tom->OLP_low;
  const uint32_t object = olp + 0x20;  // the rings' bitmap object
  const uint32_t data = ((bus_read16(object) << 5) | (bus_read16(object + 2) >> 11)) * 8;
  const uint32_t phase = bus_read16(0x806);
  EXPECT_GT(phase, 5u);
  for (int y = -32; y < 32; ++y) {
    for (int x = -48; x < 48; ++x) {
      const uint32_t expected = 64 + ((((x * x + y * y) >> 4) - phase) & 63);
      ASSERT_EQ(bus_read8(data + static_cast<uint32_t>((y + 32) * 96 + x + 48)), expected) << x << "," << y;
    }
  }
}

// Tom's timer blinks the lamp and runs the clock, four ticks a second.
TEST_F(ShowcaseTest, TimerBlinksTheLampAndRunsTheClock) {
  std::set<uint32_t> every;
  for (uint32_t n = 1; n <= 80; ++n) every.insert(n);
  run("0 START\n1\n81 L R\n", every);
  std::set<std::vector<uint16_t>> lamp_looks;
  uint32_t changes = 0;
  for (uint32_t n = 2; n <= 80; ++n) {
    lamp_looks.insert(cut(kept[n], lamp));
    if (cut(kept[n], lamp) != cut(kept[n - 1], lamp)) ++changes;
  }
  EXPECT_EQ(lamp_looks.size(), 2u);
  EXPECT_GE(changes, 4u);  // 80 frames: five ticks
  EXPECT_LE(changes, 6u);
  EXPECT_EQ(cut(kept[10], hud_clock), cut(kept[50], hud_clock));  // 0000
  EXPECT_NE(cut(kept[10], hud_clock), cut(kept[80], hud_clock));  // 0001
}

// A changes the colour scheme, which the EEPROM keeps: the file holds it
// after the run, and the next run starts with it.
TEST_F(ShowcaseTest, SchemeSurvivesInTheEeprom) {
  run("0 START\n1\n10 A\n11\n20 L R\n", {10, 15});
  const picture before = kept[10], after = kept[15];
  EXPECT_NE(cut(before, hud_scheme), cut(after, hud_scheme));
  EXPECT_NE(cut(before, rings), cut(after, rings));
  std::ifstream file("Vellicor.eeprom", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0x5A);
  handheld::stop();

  const run_result second = run("0 START\n1\n20 L R\n", {10});
  EXPECT_EQ(after_start_up(second.out), quiet_run_end);
  EXPECT_EQ(cut(kept[10], hud_scheme), cut(after, hud_scheme));
  EXPECT_NE(cut(kept[10], rings), cut(before, rings));
}

}  // namespace
