/*
 * Checks the blitter's diagnostics against exact text: the logic-function names, the formatted
 * register lines, saving and loading the register record as a 164-byte image, and a command run
 * with verbose output on. Each test starts from the fixture's zeroed RAM, ROM and GPU RAM and a
 * freshly initialised register record.
 */
#include <cstdio>

#include "blitter_fixture.h"
#include "core/settings.h"

namespace {

using DiagnosticsTest = BlitterTest;

// The name is looked up by f, and every other bit of the half word is set (0xFE1F) so that a wrong
// mask would pick a different name.
TEST(BlitterLfuName, AllSixteen) {
  const char* names[] = {"LFU_ZERO", "LFU_NSAND", "LFU_NSAD", "LFU_NOTS", "LFU_SAND",  "LFU_NOTD",
                         "LFU_N_SXORD", "LFU_NSORND", "LFU_SAD", "LFU_SXORD", "LFU_D", "LFU_NSORD",
                         "LFU_S", "LFU_SORND", "LFU_SORD", "LFU_ONE"};
  for (uint32_t f = 0; f < 16; ++f) {
    // Only bits 8-5 of the high half select the name.
    EXPECT_STREQ(blitter_lfu_name(static_cast<uint16_t>(f << 5 | 0xFE1F)), names[f]);
  }
}

TEST_F(DiagnosticsTest, DumpLines) {
  // In the expected text below, bit 19 prints as ZMODE and the whole command as 49880241.
  r().B_CMD = SRCEN | CLIPA1 | UPDA1 | lfu(LFU_S) | DCOMPEN | SRCSHADE | (1u << 19);
  r().B_COUNT = {320, 200};
  r().A1_BASE = 0x00123456;
  // Flags 0x20 (16 bpp) | 0x4200 (width 320) | 0x10000 (XINC) | 1 give the 00014221 of the
  // expected line, and the low 1 prints as Pitch 1.
  r().A1_FLAGS = pixel_size(16) | width_320 | xinc | 1;
  r().A1_CLIP = {10, 20};
  // X 0xFFFF with fraction 0x8000 prints as -0.5: the integer part is signed (-1) and the fraction
  // adds one half.
  r().A1_PIXEL = {0xFFFF, 2};
  r().A1_FPIXEL = {0x8000, 0};
  r().A2_PIXEL = {0xFFFE, 3};
  // The mask prints as M(-1,5): the low half 0xFFFF is signed X, the high half 5 is Y.
  r().A2_MASK = 0x0005FFFF;
  // 8 bits gives the pixel-size field 3 (0x18), and bit 15 is what shows as A2MASK in the expected
  // line.
  r().A2_FLAGS = pixel_size(8) | xphrase | (1u << 15);
  r().B_IINC = 0x00012345;
  r().B_I3 = 0x00AB0000;
  r().B_PATD[3] = 0x7777;
  char text[512];
  // In these expectations the lines formatted with true end in a newline and those with false do
  // not.
  format_blitter_register_line(0, true, text, sizeof text);
  EXPECT_STREQ(text, "CMD 49880241 SRCEN CLIPA1 UPDA1 ZMODE LFU_S DCOMPEN SRCSHADE  COUNT (320,200)\n");
  format_blitter_register_line(1, false, text, sizeof text);
  EXPECT_STREQ(text,
               "A1: B 00123456 FL: 00014221 (Pitch 1 bpp 16 Zoff 0 W 320 ( XINC   )) C(10,20) "
               "P(-0.500000,2.000000) S(0.000000,0.000000) I(0.000000,0.000000)");
  format_blitter_register_line(2, false, text, sizeof text);
  EXPECT_STREQ(text, "A2: B 00000000 FL: 00008018 (Pitch 0 bpp 8 Zoff 0 W 1 (A2MASK XPHRASE   )) P(-2,3) S(0,0) M(-1,5)");
  format_blitter_register_line(3, true, text, sizeof text);
  EXPECT_STREQ(text, "GOURD II 00012345 I0 00AB0000  GOURZ ZI 00000000 Z0  PATD 7777\n");
  // Both printers only have to run; their output is not checked.
  dump_blitter_registers();
  print_blitter_registers();
}

TEST_F(DiagnosticsTest, StateImageRoundTrip) {
  // Each byte gets (i * 7 + 1) mod 256, so byte 10 holds 71 and a later zero there shows that it
  // was not loaded.
  for (uint32_t i = 0; i < sizeof(blitter_record); ++i) {
    reinterpret_cast<uint8_t*>(&blitter_struct)[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  const blitter_record saved = blitter_struct;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(save_blitter_state(file), 1);
  // The whole record is written as one 164-byte image and the call returns 1.
  EXPECT_EQ(std::ftell(file), 164);
  // The record is reset before loading, so the compare below proves the load restored every byte.
  initialise_blitter();
  std::rewind(file);
  EXPECT_EQ(load_blitter_state(file), 1);
  EXPECT_EQ(std::memcmp(&saved, &blitter_struct, sizeof saved), 0);
  // A short image: what was read is kept, the rest stays.
  initialise_blitter();
  std::rewind(file);
  std::FILE* short_file = std::tmpfile();
  ASSERT_NE(short_file, nullptr);
  std::fwrite(&saved, 1, 10, short_file);
  std::rewind(short_file);
  // Only 10 bytes are available: the load reports 0, those 10 bytes match, and byte 10 keeps its
  // reset value of 0.
  EXPECT_EQ(load_blitter_state(short_file), 0);
  EXPECT_EQ(std::memcmp(&saved, &blitter_struct, 10), 0);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&blitter_struct)[10], 0);
  std::fclose(short_file);
  std::fclose(file);
}

TEST_F(DiagnosticsTest, VerboseDumpLeavesTheCommandAlone) {
  // verbose is a global setting, so it is set back to 0 before the test ends; the command still
  // prints nothing and writes pattern word 3 at both pixels (0x1000 and 0x1002).
  verbose = 1;
  destination_a1(0x1000, pixel_size(16) | width_320 | xinc);
  count(2, 1);
  pattern(0, 0, 0, 3);
  EXPECT_EQ(command(PATDSEL), "");
  verbose = 0;
  EXPECT_EQ(ram_word(0x1002), 3);
}

}  // namespace
