// The demo cartridge on the whole emulator, with the simulated handheld in
// synchronous mode and the second core's ARM program drawing: framebuffer 0
// after the tenth picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "core/vlx_main.h"
#include "demo_scene.h"
#include "platform/handheld.h"

namespace {

namespace fs = std::filesystem;

// Runs the emulator in a fresh folder holding the demo cartridge until the
// second core has taken `pictures` pictures, then quits through L and R.
void run_demo(uint32_t pictures) {
  const fs::path previous = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("vlx-demo-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
  fs::copy_file(VLX_DEMO_CARTRIDGE, "Vellicor.jag");
  quit_requested = 0;
  joypad_state = 0;
  handheld::settings s;
  s.synchronous = true;
  s.core = handheld::second_core::arm;
  handheld::start(s);
  ASSERT_TRUE(handheld::set_script("0 START\n1\n" + std::to_string(pictures) + " L R\n"));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = vlx_main();
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  fs::current_path(previous);
  fs::remove_all(folder);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(handheld::frames(), pictures);
}

TEST(DemoCartridge, FramebufferAfterTenPictures) {
  run_demo(10);
  const uint16_t* fb = handheld::framebuffer();
  ASSERT_NE(fb, nullptr);
  const std::vector<uint16_t> shown(fb, fb + demo_scene::width * demo_scene::lines);
  const std::string png = std::string(VLX_TEST_OUTPUT_DIR) + "/demo_picture_10.png";
  EXPECT_TRUE(handheld::capture_png(png.c_str())) << png;
  // Picture n is drawn at the frame end before the handler's n-th run.
  EXPECT_EQ(shown, demo_scene::picture(9));
  handheld::stop();
}

}  // namespace
