/*
 * Tests blitter_start and blitter_choose_loop. Unsupported commands must print their message and
 * leave the record, memory, cycle counts and profiler untouched. The tests also cover the Gouraud
 * chroma check, which loop each command and flag mix gets, how profiler time is split between
 * specialised and generic loops, and the cycle cost added to blitter_frame_cycles and
 * blitter_busy. Profiler tests swap profile_clock for fake_clock, which counts its reads, and put
 * the saved clock back at their end.
 */
#include "blitter_fixture.h"

namespace {

using StartTest = BlitterTest;

uint64_t fake_ticks;
// Each read advances fake_ticks by one, so an unchanged count shows the clock was never read.
uint64_t fake_clock() { return ++fake_ticks; }

// A 16-bit pixel-mode fill of 8 pixels at 0x1000: accepted unless a
// rejection bit is added.
void set_up_fill(blitter_record& r) {
  r.A1_BASE = 0x1000;
  r.A1_FLAGS = pixel_size(16) | xinc;
  r.A2_FLAGS = pixel_size(16) | xinc;
  r.B_COUNT = {8, 1};
  r.B_PATD = {0, 0, 0, 0x5500};
}

TEST_F(StartTest, RejectionsPrintTheirMessageAndChangeNothing) {
  struct rejection_case {
    uint32_t cmd;
    uint32_t a1_flags;
    uint32_t a2_flags;
    uint32_t stop;
    uint32_t iinc;
    const char* message;
  };
  const uint32_t f = pixel_size(16) | xinc;
  // Each case adds one unsupported command bit, flag bit, stop value or intensity increment to an
  // otherwise accepted fill.
  const rejection_case cases[] = {
      {SRCENZ, f, f, 0, 0, "Blitter Z mode"},
      {DSTENZ, f, f, 0, 0, "Blitter Z modes"},
      {DSTWRZ, f, f, 0, 0, "Blitter Z modes"},
      {TOPBEN, f, f, 0, 0, "Blitter intensity carry"},
      {TOPNEN, f, f, 0, 0, "Blitter intensity carry"},
      {ADDDSEL, f, f, 0, 0, "Blitter cmd bit 17"},
      {1u << 18, f, f, 0, 0, "Blitter funky Z moding"},
      {1u << 20, f, f, 0, 0, "Blitter funky Z moding"},
      {CMPDST, f, f, 0, 0, "Blitter CMPDST"},
      {BCOMPEN, f, f, 0, 0, "Blitter bit compare"},
      {BKGWREN, f, f, 0, 0, "Blitter BKGWREN"},
      {0, f | 1, f, 0, 0, "Blitter pitch increment"},
      {0, f | 4, f, 0, 0, "Blitter pitch increment"},
      {0, f | (1u << 6), f, 0, 0, "Blitter Z offset"},
      {0, f, f | 2, 0, 0, "Blitter pitch increment"},
      {0, f, f | (4u << 6), 0, 0, "Blitter Z offset"},
      {0, f | (1u << 19), f, 0, 0, "Blitter funky inc modes"},
      {0, f, f | (1u << 20), 0, 0, "Blitter funky inc modes"},
      {0, f, f, 4, 0, "Blitter collision stop"},
      {GOURD, f, f, 0, 1u << 24, "Blitter chroma changes"},
      // The first check that applies wins.
      {SRCENZ | CMPDST, f, f, 0, 0, "Blitter Z mode"},
      {DSTWRZ | BKGWREN, f | 1, f, 4, 0, "Blitter Z modes"},
      {0, f | 1 | (1u << 19), f, 4, 0, "Blitter pitch increment"},
  };
  fake_ticks = 0;
  const auto saved_clock = profile_clock;
  profile_clock = fake_clock;
  profiler_init();
  for (const rejection_case& c : cases) {
    // The fill's target area is cleared so that any write by a rejected command would show up as a
    // nonzero word.
    std::fill(ram.begin(), ram.begin() + 0x2000, 0);
    initialise_blitter();
    set_up_fill(r());
    r().A1_FLAGS = c.a1_flags;
    r().A2_FLAGS = c.a2_flags;
    r().B_STOP = c.stop;
    r().B_IINC = c.iinc;
    // PATDSEL is always added so that, apart from the case's bit, the command is an accepted
    // pattern fill.
    r().B_CMD = PATDSEL | c.cmd;
    const blitter_record before = blitter_struct;
    const uint32_t depth = profile_depth;
    const uint32_t current = profile_current;
    const uint64_t ticks = fake_ticks;
    EXPECT_EQ(printed([] { blitter_start(); }), c.message);
    EXPECT_EQ(std::memcmp(&before, &blitter_struct, sizeof before), 0) << c.message;
    EXPECT_EQ(nonzero_words(0, 0x2000), 0) << c.message;
    EXPECT_EQ(blitter_frame_cycles, 0u);
    EXPECT_EQ(profile_depth, depth);
    EXPECT_EQ(profile_current, current);
    // A rejection must return before any profiler switch reads the clock.
    EXPECT_EQ(fake_ticks, ticks) << "the profiler clock was read";
  }
  profile_clock = saved_clock;
}

TEST_F(StartTest, ChromaCheckLooksOnlyAtTheLowByteOfPatternWord3) {
  set_up_fill(r());
  pattern(0x00FF, 0x00FF, 0x00FF, 0);
  // 0x00FF in words 0–2 does not trigger the check, and the 8 pixels cost 8 cycles.
  EXPECT_EQ(command(PATDSEL | GOURD), "");
  EXPECT_EQ(blitter_frame_cycles, 8u);
  pattern(0, 0, 0, 0x0001);
  EXPECT_EQ(command(PATDSEL | GOURD), "Blitter chroma changes");
  pattern(0, 0, 0, 0x0100);
  EXPECT_EQ(command(PATDSEL | GOURD), "");
}

TEST_F(StartTest, LoopChoice) {
  struct choice_case {
    uint32_t cmd;
    uint32_t a1_flags;
    uint32_t a2_flags;
    blit_loop loop;
  };
  const uint32_t p16 = pixel_size(16) | xinc;
  const uint32_t s16 = pixel_size(16) | xaddinc;
  const uint32_t p8 = pixel_size(8) | xinc;
  // The cases show the following. A scaled copy needs A1 in add-increment mode and no DCOMPEN.
  // Adding PATDSEL to a source sends the command to the generic loop. A Gouraud fill needs PATDSEL
  // and no SRCSHADE. Formats other than 16-bit pixels go generic.
  const choice_case cases[] = {
      {SRCEN, s16, p16, blit_copy_scaled},
      {SRCEN | DCOMPEN, s16, p16, blit_copy},
      {SRCEN | PATDSEL, s16, p16, blit_generic},
      {SRCEN | PATDSEL, p16, p16, blit_generic},
      {SRCEN, p16, p16, blit_copy},
      {SRCEN | DCOMPEN | SRCSHADE, p16, p16, blit_copy},
      {SRCEN | DSTA2, p16, p8, blit_copy},  // A1 decides the format with a source
      {GOURD | PATDSEL, p16, p16, blit_gouraud_fill},
      {GOURD | PATDSEL | SRCSHADE, p16, p16, blit_generic},
      {GOURD, p16, p16, blit_generic},
      {PATDSEL, p16, p16, blit_pattern_fill},
      {PATDSEL | DSTA2, p8, p16, blit_pattern_fill},  // A2 decides without a source
      {PATDSEL | DSTA2, p16, p8, blit_generic},
      {0, p16, p16, blit_generic},
      {SRCEN | GOURD, p16, p16, blit_generic},
      {PATDSEL, p8, p16, blit_generic},
      {PATDSEL, pixel_size(32) | xinc, p16, blit_generic},
      {SRCEN, pixel_size(1) | xinc, pixel_size(1) | xinc, blit_generic},
  };
  for (const choice_case& c : cases) {
    r().B_CMD = c.cmd;
    r().A1_FLAGS = c.a1_flags;
    r().A2_FLAGS = c.a2_flags;
    EXPECT_EQ(blitter_choose_loop(), c.loop) << std::hex << c.cmd << " " << c.a1_flags << " " << c.a2_flags;
  }
}

TEST_F(StartTest, ProfilerCategories) {
  fake_ticks = 0;
  const auto saved_clock = profile_clock;
  profile_clock = fake_clock;
  profiler_init();
  // The 68k category is set first, so the test can check that the blitter hands time back to it.
  profiler_switch(profile_68k);
  set_up_fill(r());
  command(PATDSEL);  // pattern fill: specialised
  EXPECT_GT(profile_time[profile_blitter_specialised], 0u);
  EXPECT_EQ(profile_time[profile_blitter_generic], 0u);
  EXPECT_EQ(profile_current, profile_68k);
  EXPECT_EQ(profile_depth, 0u);
  const uint64_t specialised = profile_time[profile_blitter_specialised];
  set_up_fill(r());
  // Without SRCEN or PATDSEL the command takes the generic loop.
  command(0);  // plain copy of B_SRCD without a source: generic
  EXPECT_GT(profile_time[profile_blitter_generic], 0u);
  EXPECT_EQ(profile_current, profile_68k);
  EXPECT_EQ(profile_depth, 0u);
  // The generic loop's time goes only to its own category after the switch.
  EXPECT_EQ(profile_time[profile_blitter_specialised], specialised + 1);
  profile_clock = saved_clock;
}

TEST_F(StartTest, CycleCost) {
  struct cost_case {
    uint32_t cmd;
    uint16_t inner, outer;
    uint32_t a1_base, a2_base;
    uint32_t a1_mode;
    uint32_t a2_mode;
    uint32_t cost;
  };
  // With the bases 0x80000 apart, a copy costs 6 cycles a pixel in pixel mode and a quarter of
  // that in phrase mode. With A2 at 0x10F000 it costs 2 a pixel. A pattern fill costs 1 a pixel, a
  // quarter in phrase mode. A zero count in either direction costs nothing.
  const cost_case cases[] = {
      {SRCEN, 320, 200, 0x100000, 0x180000, xinc, xinc, 320 * 200 * 6},
      {SRCEN, 320, 200, 0x100000, 0x180000, xphrase, xphrase, 320 * 200 * 6 / 4},
      {SRCEN, 320, 200, 0x100000, 0x10F000, xinc, xinc, 320 * 200 * 2},
      {PATDSEL, 64, 64, 0x100000, 0x180000, xinc, xinc, 4096},
      {PATDSEL, 64, 64, 0x100000, 0x180000, xphrase, xinc, 1024},
      // A2 as destination and format pointer: A1's mode still decides the quarter.
      {PATDSEL | DSTA2, 64, 64, 0x100000, 0x180000, xphrase, xinc, 1024},
      {PATDSEL | DSTA2, 64, 64, 0x100000, 0x180000, xinc, xphrase, 4096},
      {PATDSEL, 0, 64, 0x100000, 0x180000, xinc, xinc, 0},
      {PATDSEL, 64, 0, 0x100000, 0x180000, xinc, xinc, 0},
      // A command stopped by an unreachable destination is charged in full.
      {PATDSEL, 10, 10, 0x400000, 0x180000, xinc, xinc, 100},
      // Wraps at 32 bits.
      {SRCEN | lfu(LFU_ONE), 0xFFFF, 0xFFFF, 0xF00000, 0x000000, xinc, xinc, 0xFFFFu * 0xFFFFu * 6u},
  };
  for (const cost_case& c : cases) {
    initialise_blitter();
    r().B_COUNT = {c.inner, c.outer};
    r().A1_BASE = c.a1_base;
    r().A2_BASE = c.a2_base;
    r().A1_FLAGS = pixel_size(16) | c.a1_mode;
    r().A2_FLAGS = pixel_size(16) | c.a2_mode;
    r().B_CMD = c.cmd | CLIPA1;  // clipped to nothing: the cost does not depend on writes
    r().A1_CLIP = {0, 0};
    printed([] { blitter_start(); });
    EXPECT_EQ(blitter_frame_cycles, c.cost) << c.inner << "x" << c.outer;
    // Busy equals the cost because initialise_blitter left it at zero.
    EXPECT_EQ(static_cast<uint32_t>(r().blitter_busy), c.cost);
  }
}

TEST_F(StartTest, CostAccumulatesOverCommands) {
  set_up_fill(r());
  command(PATDSEL);
  command(PATDSEL);
  EXPECT_EQ(blitter_frame_cycles, 16u);
  // The two 8-pixel fills add 8 each to both counters, with no tick between them.
  EXPECT_EQ(r().blitter_busy, 16);
}

TEST_F(StartTest, UnsupportedLogicFunctionIsChargedInFull) {
  set_up_fill(r());
  EXPECT_EQ(command(SRCEN | lfu(LFU_SORD)), "Blitter ROP");
  EXPECT_EQ(nonzero_words(0, 0x2000), 0);
  // Unlike the rejections in RejectionsPrintTheirMessageAndChangeNothing, which leave the cycle
  // count at 0, this one is charged 2 cycles for each of the 8 pixels while writing nothing.
  EXPECT_EQ(blitter_frame_cycles, 8u * 2u);
}

}  // namespace
