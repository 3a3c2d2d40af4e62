/*
 * Checks how handheld buttons and stick directions become joypad bits. joypad_from_inputs takes
 * pressed bits. read_handheld_inputs takes active-low levels, rebuilds joypad_state on every call
 * and latches quit_requested when L and R are held together.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/startup.h"

namespace {

TEST(HandheldInputs, JoypadBits) {
  struct input_case {
    const char* name;
    uint32_t buttons;
    uint32_t stick;
    uint32_t joypad;
  };
  // Each case gives pressed bits. A diagonal is its two directions ORed: up-left 0x500 is up 0x100
  // with left 0x400. "everything" 0xFAB is the five mapped buttons, 0x0AB, plus all four
  // directions, 0xF00.
  const input_case cases[] = {
      {"nothing", 0, 0, 0},
      {"select", 0x0200, 0, 0x001},
      {"b", 0x2000, 0, 0x002},
      {"x", 0x4000, 0, 0x008},
      {"a", 0x1000, 0, 0x020},
      {"start", 0x0100, 0, 0x080},
      {"y, l and r set nothing", 0x8000 | 0x0400 | 0x0800, 0, 0},
      {"up", 0, 0x01, 0x100},
      {"up-left", 0, 0x02, 0x500},
      {"left", 0, 0x04, 0x400},
      {"down-left", 0, 0x08, 0x600},
      {"down", 0, 0x10, 0x200},
      {"down-right", 0, 0x20, 0xA00},
      {"right", 0, 0x40, 0x800},
      {"up-right", 0, 0x80, 0x900},
      {"everything", 0xFFFF, 0xFF, 0xFAB},
  };
  for (const input_case& c : cases) {
    EXPECT_EQ(joypad_from_inputs(c.buttons, c.stick), c.joypad) << c.name;
  }
}

TEST(HandheldInputs, LevelsAreActiveLowAndRebuiltEachPass) {
  // quit_requested is global state shared with other tests, so it is cleared both before and
  // after.
  quit_requested = 0;
  read_handheld_inputs(0xFFFF & ~0x0100, 0xFFFF & ~0x02);  // START, stick up-left
  // A cleared bit means pressed: start 0x080 plus up-left 0x500 gives 0x580.
  EXPECT_EQ(joypad_state, 0x580u);
  read_handheld_inputs(0xFFFF, 0xFFFF);
  // With every bit high the earlier presses are gone, so the state is rebuilt on each pass rather
  // than accumulated.
  EXPECT_EQ(joypad_state, 0u);
  read_handheld_inputs(0xFFFF & ~0x0400, 0xFFFF);  // L alone
  read_handheld_inputs(0xFFFF & ~0x0800, 0xFFFF);  // R alone
  EXPECT_EQ(quit_requested, 0u);
  EXPECT_EQ(joypad_state, 0u);
  // Clearing 0x0C00 drops the L bit 0x0400 and the R bit 0x0800 together, which only this call
  // does.
  read_handheld_inputs(0xFFFF & ~0x0C00, 0xFFFF);  // L and R
  EXPECT_EQ(quit_requested, 1u);
  read_handheld_inputs(0xFFFF, 0xFFFF);  // never cleared
  EXPECT_EQ(quit_requested, 1u);
  quit_requested = 0;
}

}  // namespace
