// The hand-derived picture of the demo cartridge against the renderer, on
// the object list and pixel data that the cartridge builds in RAM.
#include <gtest/gtest.h>

#include "demo_scene.h"
#include "op_test_env.h"

namespace {

using namespace op_test;

// Rebuilds the cartridge's RAM: an object list at 0x1000, the bitmap at 0x10000 with 64-byte rows,
// and the diamond at 0x11000.
void build_demo_ram(env& e, uint32_t handler_runs) {
  e.rec.VMODE = 0x87;
  e.rec.VBB = 600;
  e.rec.VDE = 600;
  e.rec.background_colour = demo_scene::background;
  e.set_olp(0x1000);
  // 0x1F + 0x40y + 0x800x equals demo_scene's x << 11 | y << 6 | 0x1F.
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x)
      e.set_word(0x10000 + 64 * y + 2 * x, static_cast<uint16_t>(0x1F + 0x40 * y + 0x800 * x));
  const uint16_t d = demo_scene::diamond;
  const std::vector<uint16_t> sprite = {
      0, 0, 0, d, d, 0, 0, 0,  //
      0, 0, d, d, d, d, 0, 0,  //
      0, d, d, d, d, d, d, 0,  //
      d, d, d, d, d, d, d, d,  //
      d, d, d, d, d, d, d, d,  //
      0, d, d, d, d, d, d, 0,  //
      0, 0, d, d, d, d, 0, 0,  //
      0, 0, 0, d, d, 0, 0, 0,  //
  };
  e.put_words(0x11000, sprite);
  // 66 + 200 is vcnt_of_line(100), the bitmap's first line. The line buffer is offset by 28, so
  // xpos 128 lands on column 100. dwidth 8 covers 32 pixels of 2 bytes in 8-byte phrases.
  put(e, 0x1000, object{.type = 0, .ypos = 66 + 200, .height = 32, .link = 0x1020, .data = 0x10000,
                        .xpos = 128 + ((2 * handler_runs) & 0xFF), .depth = 4, .pitch = 1, .dwidth = 8,
                        .iwidth = 8});
  put(e, 0x1020, object{.type = 1, .ypos = 66 + 216, .height = 8, .link = 0x1040, .data = 0x11000, .xpos = 168,
                        .depth = 4, .pitch = 1, .dwidth = 2, .iwidth = 2, .trans = true, .hscale = 64, .vscale = 64,
                        .remainder = 32});
  put_stop(e, 0x1040);
}

TEST(DemoScene, HandDerivedPictureMatchesTheRenderer) {
  // With 20 runs the bitmap starts at column 140, under the diamond. With 127 runs it starts at
  // 354, past column 319, so none of it is drawn.
  for (uint32_t runs : {0u, 9u, 20u, 127u}) {
    SCOPED_TRACE(runs);
    env e;
    build_demo_ram(e, runs);
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    EXPECT_EQ(e.out, demo_scene::picture(runs));
  }
}

}  // namespace
