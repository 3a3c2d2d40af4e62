/*
 * Checks the blitter's register page against a table of its layout, from which each bus
 * half-word's expected offset in blitter_struct is derived. Tests compare that table with
 * blitter_write_map and with real writes through BlitterRegWrite and the bus. Other tests cover
 * partial and long writes, writes past the page or into gaps, how the command register starts a
 * blit, status reads, the busy countdown, window-width decoding and reset. Tests that write many
 * registers call initialise_blitter between cases so that each write is checked against an
 * otherwise all-zero record.
 */
#include <cstdlib>

#include "blitter_fixture.h"

namespace {

using RegistersTest = BlitterTest;

// One register of the page: its bus address, its byte offset in blitter_record, and whether it
// spans eight bytes instead of four.
struct register_entry {
  uint32_t address;
  uint32_t offset;
  bool wide;  // 64-bit: words in bus order
};

// The register file as the console lays it out.
constexpr register_entry registers[] = {
    {0xF02200, 0, false},   {0xF02204, 4, false},   {0xF02208, 8, false},   {0xF0220C, 12, false},
    {0xF02210, 16, false},  {0xF02214, 20, false},  {0xF02218, 24, false},  {0xF0221C, 28, false},
    {0xF02220, 32, false},  {0xF02224, 36, false},  {0xF02228, 40, false},  {0xF0222C, 44, false},
    {0xF02230, 48, false},  {0xF02234, 52, false},  {0xF02238, 56, false},  {0xF0223C, 60, false},
    {0xF02240, 64, true},   {0xF02248, 72, true},   {0xF02250, 80, true},   {0xF02258, 88, true},
    {0xF02260, 96, true},   {0xF02268, 104, true},  {0xF02270, 112, false}, {0xF02274, 116, false},
    {0xF02278, 120, false}, {0xF0227C, 124, false}, {0xF02280, 128, false}, {0xF02284, 132, false},
    {0xF02288, 136, false}, {0xF0228C, 140, false}, {0xF02290, 144, false}, {0xF02294, 148, false},
    {0xF02298, 152, false},
};

// Expected record offset of the half-word at a bus address, or -1.
int32_t expected_offset(uint32_t address) {
  // Every half-word from 0xF022F0 to 0xF022FE maps to offset 0, the low half of A1_BASE, as
  // HalfWordsAndValues confirms with a write at 0xF022FE.
  if (address >= 0xF022F0 && address <= 0xF022FE) return 0;
  for (const register_entry& e : registers) {
    const uint32_t size = e.wide ? 8 : 4;
    // For a four-byte register k is 0 or 2; for an eight-byte one it is 0, 2, 4 or 6.
    if (address < e.address || address >= e.address + size) continue;
    const uint32_t k = address - e.address;
    // Wide registers keep bus order: 0xF0226C is k = 4 into B_PATD at offset 104, giving offset
    // 108.
    if (e.wide) return static_cast<int32_t>(e.offset + k);
    // Four-byte registers swap halves: the bus's high half (k = 0) is stored at offset + 2. For
    // example, 0xF02224 maps to 36 + 2 = 38, so writing 0x2345 there gives A2_BASE 0x23450000.
    return static_cast<int32_t>(e.offset + (k == 0 ? 2 : 0));
  }
  // For instance 0xF0229C, past the last register, which UnassignedWriteEndsTheProcess expects to
  // end the process.
  return -1;
}

// Copies two bytes at any even offset so that the record can be read without regard to the field
// types laid over it.
uint16_t record_half(uint32_t offset) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&blitter_struct) + offset, sizeof v);
  return v;
}

TEST_F(RegistersTest, WriteMapCoversEveryHalfWord) {
  for (uint32_t i = 0; i < blitter_write_map_size; ++i) {
    EXPECT_EQ(blitter_write_map[i], expected_offset(0xF02200 + 2 * i)) << "half-word " << i;
  }
}

TEST_F(RegistersTest, EveryAssignedHalfWordLandsInItsField) {
  for (uint32_t i = 0; i < blitter_write_map_size; ++i) {
    const uint32_t address = 0xF02200 + 2 * i;
    const int32_t offset = expected_offset(address);
    // 0xF0223A is the low half of the command register, and writing it starts a blit, which would
    // change more than one field.
    if (offset < 0 || address == 0xF0223A) continue;
    initialise_blitter();
    const uint16_t value = static_cast<uint16_t>(0xA500 + i);
    // Bits above the low 16 are set so that a write keeping them would fail the check.
    BlitterRegWrite(address, 0x70000u | value);  // only the low 16 bits count
    EXPECT_EQ(record_half(static_cast<uint32_t>(offset)), value) << std::hex << address;
    // After reset the rest of the record must still be zero, so the write touched exactly one
    // half-word.
    for (uint32_t o = 0; o < sizeof(blitter_record); o += 2) {
      if (o == static_cast<uint32_t>(offset)) continue;
      ASSERT_EQ(record_half(o), 0) << std::hex << address << " " << o;
    }
  }
}

TEST_F(RegistersTest, HalfWordsAndValues) {
  BlitterRegWrite(0xF02224, 0x12345);
  EXPECT_EQ(r().A2_BASE, 0x23450000u);
  BlitterRegWrite(0xF02226, 0xBEEF);
  EXPECT_EQ(r().A2_BASE, 0x2345BEEFu);
  BlitterRegWrite(0xF022FE, 0x1111);
  EXPECT_EQ(r().A1_BASE, 0x1111u);
  // An odd address selects the half-word below it but starts nothing.
  BlitterRegWrite(0xF0223B, 0x0001);
  EXPECT_EQ(r().B_CMD, 1u);
  // A cycle count of zero shows that no blit ran.
  EXPECT_EQ(blitter_frame_cycles, 0u);
}

TEST_F(RegistersTest, WritePastThePageIsDropped) {
  const blitter_record before = blitter_struct;
  // 0xF02300 is one half-word past the page's last one, 0xF022FE.
  BlitterRegWrite(0xF02300, 0xFFFF);
  EXPECT_EQ(std::memcmp(&before, &blitter_struct, sizeof before), 0);
}

// bus_write32 writes two half-words. The write at 0xF02238 puts PATDSEL's low half at 0xF0223A,
// which starts a 3 x 1 pattern fill at 0x1000.
TEST_F(RegistersTest, LongAccessesThroughTheBus) {
  initialise_fast_memory_map();
  bus_write32(0xF02200, 0x1000);                         // A1_BASE
  bus_write32(0xF02204, pixel_size(16) | width_320 | xinc);  // A1_FLAGS
  bus_write32(0xF0223C, 0x00010003);                     // B_COUNT: 3 x 1
  bus_write32(0xF0226C, 0x00004321);                     // B_PATD words 2 and 3
  EXPECT_EQ(printed([] { bus_write32(0xF02238, PATDSEL); }), "");
  EXPECT_EQ(bus_read16(0x1004), 0x4321u);
  // Only three pixels are drawn, so the word after them stays zero.
  EXPECT_EQ(bus_read16(0x1006), 0u);
  // The status long still reads 1 even though the blit just charged busy cycles; Reads checks the
  // same thing with busy set to 1000.
  EXPECT_EQ(bus_read32(0xF02238), 1u);
  // The second half of a long write at the page's last word is dropped.
  const blitter_record before = blitter_struct;
  // The high half 0xAAAA lands at 0xF022FE, which is A1_BASE's low half. The low half 0xBBBB would
  // fall at 0xF02300, off the page.
  bus_write32(0xF022FE, 0xAAAABBBB);
  blitter_record expected = before;
  expected.A1_BASE = 0xAAAA;
  EXPECT_EQ(std::memcmp(&expected, &blitter_struct, sizeof expected), 0);
}

TEST_F(RegistersTest, UnassignedWriteEndsTheProcess) {
  for (uint32_t address : {0xF0229Cu, 0xF022C0u, 0xF022EEu}) {
    // The process must exit with code 255 and print nothing to stderr.
    EXPECT_EXIT(BlitterRegWrite(address, 0), testing::ExitedWithCode(255), "^$") << std::hex << address;
  }
}

TEST_F(RegistersTest, OnlyTheLowHalfOfTheCommandStartsIt) {
  count(4, 1);
  destination_a1(0x1000, pixel_size(16) | xinc);
  pattern(0, 0, 0, 0x1234);
  // Only the high half of the command is stored. PATDSEL's bits stay in place, so the later write
  // of 0 to the low half still selects a pattern fill.
  BlitterRegWrite(0xF02238, PATDSEL >> 16);
  EXPECT_EQ(ram_word(0x1000), 0);
  BlitterRegWrite(0xF0223A, 0);
  EXPECT_EQ(ram_word(0x1000), 0x1234);
  // Four pixels cost four cycles.
  EXPECT_EQ(blitter_frame_cycles, 4u);
}

TEST_F(RegistersTest, Reads) {
  struct read_case {
    uint32_t address;
    uint32_t value;
    const char* message;
  };
  const read_case cases[] = {
      {0xF02238, 0, ""},
      {0xF0223A, 1, ""},
      {0xF02239, 0, "Blitter byte access"},
      {0xF02200, 0, "Blitter reads other than statue"},
      {0xF02268, 0, "Blitter reads other than statue"},
  };
  for (const read_case& c : cases) {
    // 99 is used as a start value so that a read that returns 0 can be told apart from one that
    // never ran.
    uint32_t value = 99;
    EXPECT_EQ(printed([&] { value = BlitterRegRead(c.address); }), c.message);
    EXPECT_EQ(value, c.value) << std::hex << c.address;
  }
  r().blitter_busy = 1000;
  // Busy or not, the two status halves read 0 and 1.
  const uint32_t status = (BlitterRegRead(0xF02238) << 16) | BlitterRegRead(0xF0223A);
  EXPECT_EQ(status, 1u);
}

TEST_F(RegistersTest, BusyTick) {
  struct tick_case {
    int32_t busy;
    int32_t cycles;
    int32_t after;
  };
  // The cases agree with busy decreasing by twice the cycles and stopping at 0: 100 − 2 × 10 = 80,
  // while 100 − 2 × 51 would be −2 and is held at 0. The largest cycle count must not wrap, and a
  // negative count adds (5 + 2 = 7).
  const tick_case cases[] = {
      {100, 0, 100}, {100, 10, 80}, {100, 50, 0}, {100, 51, 0}, {0, 0x7FFFFFFF, 0}, {5, -1, 7},
  };
  for (const tick_case& c : cases) {
    r().blitter_busy = c.busy;
    blitter_busy_tick(c.cycles);
    EXPECT_EQ(r().blitter_busy, c.after) << c.busy << " " << c.cycles;
  }
}

TEST(BlitterWindowWidth, Codes) {
  struct width_case {
    uint32_t flags;
    uint32_t width;
  };
  // The cases agree with width = ((4 + bits 9–10) << bits 11–14) / 4. For example, 0x4200 has
  // exponent 8 and mantissa 1, so (5 << 8) / 4 = 320; 0x0600 gives 7 / 4 = 1.
  const width_case cases[] = {
      {0x4200, 320}, {0x4600, 448}, {0x5800, 2048}, {0x0600, 1}, {0x0800, 2},
      {0x0E00, 3},   {0x4000, 256}, {0x4400, 384},  {0x7E00, 57344},
  };
  for (const width_case& c : cases) EXPECT_EQ(blitter_window_width(c.flags), c.width) << std::hex << c.flags;
}

TEST_F(RegistersTest, InitialiseClearsEverything) {
  // Every byte is filled with 0xAB so that any field reset leaves out shows up in the
  // byte-for-byte compare.
  std::memset(&blitter_struct, 0xAB, sizeof blitter_struct);
  blitter_frame_cycles = 77;
  initialise_blitter();
  const blitter_record zero{};
  EXPECT_EQ(std::memcmp(&zero, &blitter_struct, sizeof zero), 0);
  EXPECT_EQ(blitter_frame_cycles, 0u);
}

}  // namespace
