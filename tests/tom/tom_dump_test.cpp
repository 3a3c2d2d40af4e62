/*
 * Checks that the Tom dump routines format the video registers, the display mode and object lists,
 * and copy GPU debug state. Each routine writes through a printf-style sink: capture stores every
 * formatted line in `captured`, and count only tallies calls. SetUp fills the timing registers the
 * dump reads and points the globals `tom` and `jaguar_ram` at the test env. TearDown clears both
 * globals so no later test reaches a destroyed env.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "op_test_env.h"
#include "tom/tom.h"
#include "tom/tom_dump.h"

namespace {

using namespace op_test;
using strings = std::vector<std::string>;

strings captured;
void capture(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates anything past 511 characters, so each captured line holds at most that
  // many.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  captured.emplace_back(line);
}
std::size_t counted;
// Ignores its arguments and only counts calls, for tests that bound how many lines are printed
// rather than what they say.
void count(const char*, ...) { ++counted; }

class TomDump : public ::testing::Test {
 protected:
  void SetUp() override {
    captured.clear();
    e.rec.VMODE = 0;
    e.rec.HP = 844, e.rec.HBB = 1713, e.rec.HBE = 125, e.rec.HS = 1741, e.rec.HVS = 651, e.rec.HDB2 = 166;
    e.rec.HEQ = 784, e.rec.VBE = 24, e.rec.VS = 517, e.rec.VEB = 511, e.rec.VEE = 6;
    // The dump routines read these globals, so they must be set before any dump call.
    tom = &e.rec;
    jaguar_ram = e.ram();
  }
  void TearDown() override {
    tom = nullptr;
    jaguar_ram = nullptr;
  }
  env e;
};

TEST_F(TomDump, Registers) {
  e.rec.INT1 = 0x19;
  e.rec.INTV = 1;
  // PIT is printed as 32-bit hex, so -2 shows as FFFFFFFE.
  e.rec.PIT = -2;
  e.rec.VMODE = 0x6C1;
  e.set_olp(0x121000);
  dump_tom_registers_with(capture);
  // Timing fields not written in SetUp, such as HDB1, HDE, VP and VDB, come out as the values
  // env's record already holds.
  EXPECT_EQ(captured, (strings{
                          "INT1 0019 VBLANK TIMER DSP   INTV 0001  VI 0000  PIT FFFFFFFE",
                          "VMODE 06C1  GENLOCK 0000  OLP 00121000",
                          "HP 844  HVS 651  HEQ 784  HBE 125  HDB1 166  HDB2 166  HDE 1696  HBB 1713  HS 1741",
                          "VP 523  VBB 500  VBE 24  VS 517  VDB 46  VDE 496  VEB 511  VEE 6",
                      }));
}

TEST_F(TomDump, DisplayModeWithoutList) {
  dump_display_mode_with(capture);
  EXPECT_EQ(captured, strings{"None"});
}

TEST_F(TomDump, DisplayModeAndList) {
  e.set_olp(0x1000);
  // The branch's target at 0x1100 is dumped indented under it before the walk continues at 0x1008,
  // and its ypos 100 prints as VCNT 50.
  put(e, 0x1000, object{.type = 3, .ypos = 100, .link = 0x1100, .cc = 0});
  put_stop(e, 0x1100);
  // Expected values trace from these fields: dwidth 3 gives stride 0x0018 (3 × 8), iwidth 2 at
  // 8bpp gives width 16, index 5 prints as 0A, and ypos 60 prints as 30.
  put(e, 0x1008, object{.type = 0, .ypos = 60, .height = 20, .link = 0x1020, .data = 0x4000,
                        .xpos = xpos_of(-10), .depth = 3, .pitch = 1, .dwidth = 3, .iwidth = 2, .index = 5,
                        .trans = true});
  put(e, 0x1020, object{.type = 2});
  put_stop(e, 0x1028);  // after the GPU object: not dumped
  dump_display_mode_with(capture);
  EXPECT_EQ(captured,
            (strings{
                "Cycles/pixel 1, cycles/line 1530, OP screen width 1530, visible screen width 1530, screen height "
                "226, format CrY",
                "00001000 BRANCH: VCNT 50 V==L",
                "  00001100 STOP: 0000000000000004",
                "00001008 BITMAP: (-10,30) (16,20) from 00004000 (8bpp pitch 1, stride 0x0018, index 0A) 1st 0 "
                "TRANS HOG ",
                "00001020 GPU",
            }));
}

TEST_F(TomDump, ScaledObjectInHalfLines) {
  e.rec.VP = 524;
  e.rec.VMODE = 0x886;
  // hscale 48, vscale 16 and remainder 8 print as 48/32 = 1.5, 16/32 = 0.5 and 8/32 = 0.25.
  put(e, 0x2000, object{.type = 1, .ypos = 40, .height = 30, .link = 0x2100, .data = 0x4000, .xpos = 28,
                        .depth = 4, .pitch = 1, .dwidth = 1, .iwidth = 1, .hflip = true, .release = true,
                        .hscale = 48, .vscale = 16, .remainder = 8});
  put(e, 0x2100, object{.type = 6});
  // The prefix argument begins every printed line.
  dump_object_list_with(capture, "> ", 0x2000);
  EXPECT_EQ(captured, (strings{
                          "> 00002000 SCALE: (28,40) (4,30) from 00004000 (16bpp pitch 1, stride 0x0008, index 00) "
                          "1st 0 HFLIP  scale (1.500000,0.500000) rem 0.250000",
                          "> 00002100 Unknown",
                      }));
  captured.clear();
  e.rec.VP = 523;
  // With VP 523 the same object prints ypos and height halved, (28,20) (4,15), where VP 524
  // printed them unchanged.
  dump_object_list_with(capture, "", 0x2000);
  EXPECT_EQ(captured[0].substr(0, 32), "00002000 SCALE: (28,20) (4,15) f");
}

TEST_F(TomDump, AddressOutsideRam) {
  dump_object_list_with(capture, "- ", 0x200000);
  EXPECT_EQ(captured, strings{"- *** NOT RAM ***"});
}

TEST_F(TomDump, CycleEndsTheDump) {
  put(e, 0x1000, object{.type = 0, .link = 0x1010});
  // The two objects link to each other, so the walk must end on its own bound and print no more
  // than op::max_objects_per_line lines.
  put(e, 0x1010, object{.type = 3, .ypos = 0x7FF, .link = 0x1000});
  counted = 0;
  dump_object_list_with(count, "", 0x1000);
  EXPECT_GT(counted, 0u);
  EXPECT_LE(counted, op::max_objects_per_line);
}

TEST_F(TomDump, GpuState) {
  risc_debug_record record{};
  gpu_state.pc = 0xF03010;
  gpu_state.ctrl = 0x41;
  // The copied running flag follows bit 0 of ctrl: 0x41 gives 1, 0x40 gives 0.
  copy_gpu_debug_state(&record);
  EXPECT_EQ(record.pc, 0xF03010u);
  EXPECT_EQ(record.running, 1u);
  gpu_state.ctrl = 0x40;
  copy_gpu_debug_state(&record);
  EXPECT_EQ(record.running, 0u);

  record.start_address = 0xF03000;
  record.lines[16].address = 0x1234;
  dump_gpu_state(&record, 0);
  EXPECT_EQ(record.lines[0].address, 0xF03000u);
  EXPECT_EQ(record.lines[16].address, 0u);
  // gpu_state is global, so it is reset here for the tests that follow.
  gpu_state = JagRISCState{};
}

}  // namespace
