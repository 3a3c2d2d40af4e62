/*
 * Tests Tom's register writes and reads, the interrupt latch, the palette and its mirror, the GPU
 * register window, the programmable timer and state save and load. SetUp points the global `tom`
 * at a zeroed tom_struct and runs initialise_tom with NTSC timings. bytes() and at() view that
 * record as raw bytes, so layout checks compare byte offsets directly. write_and_capture wraps one
 * TomRegWrite in a stdout capture, so a test can assert either silence or the diagnostic a write
 * prints.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "risc/risc.h"
#include "tom/tom.h"

namespace {

class TomRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    record = tom_struct{};
    // op_request is set before initialise_tom so the first test can show that initialisation keeps
    // it.
    record.op_request = 1;
    tom = &record;
    ntsc_mode = 1;
    initialise_tom();
  }
  void TearDown() override { tom = nullptr; }

  std::vector<uint8_t> bytes() const {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return {p, p + sizeof record};
  }
  uint16_t at(std::size_t offset) const {
    uint16_t v;
    // memcpy reads the 16-bit field at an arbitrary byte offset without an aligned or type-punned
    // access.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof v);
    return v;
  }
  static std::string write_and_capture(uint32_t address, uint32_t value) {
    ::testing::internal::CaptureStdout();
    TomRegWrite(address, value);
    return ::testing::internal::GetCapturedStdout();
  }

  tom_struct record;
};

TEST_F(TomRegisters, InitialiseWritesTheTimingSets) {
  struct timing_case {
    uint32_t ntsc;
    std::vector<uint16_t> values;  // HP HBB HBE HS HVS HDB1 HDB2 HDE HEQ VP VBB VBE VS VDB VDE VEB VEE
  };
  const timing_case cases[] = {
      {1, {844, 1713, 125, 1741, 651, 166, 166, 1696, 784, 523, 500, 24, 517, 46, 496, 511, 6}},
      {0, {850, 1711, 158, 1749, 501, 166, 166, 1696, 787, 623, 564, 34, 618, 46, 526, 600, 6}},
  };
  for (const auto& c : cases) {
    record = tom_struct{};
    record.op_request = 1;
    // A nonzero byte of GPU RAM and a nonzero GPU pc are planted here so the checks below show
    // that initialise_tom clears both.
    gpu_local_ram[17] = 0x55;
    gpu_state.pc = 0x1234;
    ntsc_mode = c.ntsc;
    initialise_tom();
    // This order must match the values' order in timing_case.
    const uint16_t* fields[] = {&record.HP,  &record.HBB, &record.HBE, &record.HS,  &record.HVS, &record.HDB1,
                                &record.HDB2, &record.HDE, &record.HEQ, &record.VP,  &record.VBB, &record.VBE,
                                &record.VS,  &record.VDB, &record.VDE, &record.VEB, &record.VEE};
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(*fields[i], c.values[i]) << i;
    EXPECT_EQ(record.op_request, 1u);
    EXPECT_EQ(record.OLP_high | record.OLP_low | record.VMODE | record.INT1 | record.PIT, 0);
    EXPECT_EQ(gpu_local_ram[17], 0);
    EXPECT_EQ(gpu_state.pc, 0u);
  }
  ntsc_mode = 1;
  initialise_tom();
  // NTSC gives HDE - HDB1 = 1696 - 166 = 1530.
  EXPECT_EQ(record.HDE - record.HDB1, 1530);
}

TEST_F(TomRegisters, WritesLandAtTheirOffsets) {
  struct field_case {
    uint32_t address;
    std::size_t offset;
  };
  // Addresses do not map in offset order: 0xF00020 lands at 0x36 and 0xF00022 at 0x34, and
  // 0xF0004E lands at 0x00C.
  const field_case cases[] = {
      {0xF00020, 0x036}, {0xF00022, 0x034}, {0xF00028, 0x00E}, {0xF0002E, 0x010}, {0xF00030, 0x012},
      {0xF00032, 0x014}, {0xF00034, 0x016}, {0xF00036, 0x018}, {0xF00038, 0x01A}, {0xF0003A, 0x01C},
      {0xF0003C, 0x01E}, {0xF0003E, 0x022}, {0xF00040, 0x024}, {0xF00042, 0x026}, {0xF00044, 0x028},
      {0xF00046, 0x02A}, {0xF00048, 0x02C}, {0xF0004A, 0x02E}, {0xF0004C, 0x030}, {0xF0004E, 0x00C},
      {0xF00054, 0x020}, {0xF00058, 0x044}, {0xF0005A, 0x046},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::vector<uint8_t> expected = bytes();
    const uint16_t v = 0xA5C3;
    std::memcpy(expected.data() + c.offset, &v, 2);
    // Only the low half, 0xA5C3, is stored, in host byte order, and only those two bytes of the
    // record may change.
    EXPECT_EQ(write_and_capture(c.address, 0x1234A5C3), "");  // low 16 bits stored
    EXPECT_EQ(bytes(), expected);
  }
}

TEST_F(TomRegisters, ObjectListPointerHalves) {
  TomRegWrite(0xF00022, 0x0012);
  TomRegWrite(0xF00020, 0x3456);
  EXPECT_EQ(at(0x34), 0x0012);
  EXPECT_EQ(at(0x36), 0x3456);
}

TEST_F(TomRegisters, ThroughTheBus) {
  std::vector<uint8_t> ram(ram_size);
  jaguar_ram = ram.data();
  initialise_fast_memory_map();
  // A long write puts its high half at 0xF00020 (OLP low half).
  bus_write32(0xF00020, 0x34560012);
  EXPECT_EQ((uint32_t{record.OLP_high} << 16) | record.OLP_low, 0x00123456u);
  bus_write16(0xF000E0, 0x0001);
  EXPECT_EQ(record.INT1, 1);
  bus_write16(0xF000E4, 0xAAAA);  // the palette handlers take the rest of the page
  bus_write16(0xF00404, 0x5A5A);
  // A write at 0xF00404 reads back at 0xF00604, 0x200 higher, through the palette mirror.
  EXPECT_EQ(bus_read16(0xF00604), 0x5A5Au);
  record.INTV = 1;
  EXPECT_EQ(bus_read16(0xF000E0), 1u);
  jaguar_ram = nullptr;
}

TEST_F(TomRegisters, IgnoredAndUnknownWrites) {
  const std::vector<uint8_t> before = bytes();
  // These addresses are dropped without output; the next list prints a message, including the odd
  // addresses.
  for (uint32_t a : {0xF00024u, 0xF00026u, 0xF0002Au, 0xF0002Cu, 0xF0005Cu, 0xF0005Eu})
    EXPECT_EQ(write_and_capture(a, 0xFFFF), "") << a;
  for (uint32_t a : {0xF00002u, 0xF00021u, 0xF0002Fu, 0xF00056u, 0xF000E1u, 0xF000E3u, 0xF000DEu})
    EXPECT_EQ(write_and_capture(a, 0xFFFF), "Tom unknown address write\n") << a;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_and_capture(0xF00000, 0x1234), "");
  // The write to 0xF00000 prints its address and data in hex to stderr and nothing to stdout, and
  // no write in this test changes the record.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TomRegWrite address (0xf00000) data (0x1234)\n");
  EXPECT_EQ(bytes(), before);
}

TEST_F(TomRegisters, InterruptEnables) {
  struct int_case {
    uint32_t value;
    uint16_t stored;
    const char* message;
  };
  // Only the low byte is stored: 0x1234 keeps 0x34 and 0x0100 keeps 0. 0x09 passes silently, while
  // 0x19 and 0x34 set other bits and print the message.
  const int_case cases[] = {
      {0x0009, 0x09, ""},
      {0x0019, 0x19, "Interrupt enables other than VBL and timer\n"},
      {0x1234, 0x34, "Interrupt enables other than VBL and timer\n"},
      {0x0100, 0x00, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_and_capture(0xF000E0, c.value), c.message) << c.value;
    EXPECT_EQ(record.INT1, c.stored);
  }
}

TEST_F(TomRegisters, VerticalBlankLatchesUntilCleared) {
  EXPECT_EQ(tom_vblank_interrupt(), 0);
  EXPECT_EQ(TomRegRead(0xF000E0), 0u);
  TomRegWrite(0xF000E0, 1);
  EXPECT_EQ(tom_vblank_interrupt(), 1);
  EXPECT_EQ(TomRegRead(0xF000E0), 1u);
  // Reading the latch does not clear it.
  EXPECT_EQ(TomRegRead(0xF000E0), 1u);
  record.INTV |= 8;
  // A write to 0xF000E2 clears the latched bits, here 1 and 8, so the next read gives 0.
  TomRegWrite(0xF000E2, 0x1234);
  EXPECT_EQ(TomRegRead(0xF000E0), 0u);
}

TEST_F(TomRegisters, RegisterReads) {
  record.INTV = 9;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(TomRegRead(0xF000E1), 0u);
  EXPECT_EQ(TomRegRead(0xF00028), 0u);
  // A byte address and any register other than the interrupt one both read as 0, each with its own
  // message.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "TOM byte access\nTom reg reads other than int\n");
}

TEST_F(TomRegisters, PaletteAndItsMirror) {
  TomClutWrite(0xF00402, 0xBEEF);
  // The palette index is (address - 0xF00400) / 2, and a write to the first half also copies to
  // the entry 256 later.
  EXPECT_EQ(record.clut[1], 0xBEEF);
  EXPECT_EQ(record.clut[257], 0xBEEF);
  EXPECT_EQ(TomClutRead(0xF00602), 0xBEEFu);
  // An odd address reads the same entry as the even one below it.
  EXPECT_EQ(TomClutRead(0xF00403), 0xBEEFu);
  TomClutWrite(0xF00602, 0x1111);  // the second half only follows the first
  TomClutWrite(0xF00405, 0x2222);  // odd
  TomClutWrite(0xF00800, 0x3333);
  TomClutWrite(0xF000E4, 0x4444);
  EXPECT_EQ(record.clut[257], 0xBEEF);
  EXPECT_EQ(record.clut[2], 0);
  TomClutWrite(0xF005FE, 0x5555);
  EXPECT_EQ(record.clut[255], 0x5555);
  EXPECT_EQ(record.clut[511], 0x5555);
  EXPECT_EQ(TomClutRead(0xF007FE), 0x5555u);
  // Reads outside 0xF00400 to 0xF007FF return 0.
  EXPECT_EQ(TomClutRead(0xF00800), 0u);
  EXPECT_EQ(TomClutRead(0xF000E4), 0u);
  EXPECT_EQ(TomClutRead(0xF0FFFE), 0u);
}

TEST_F(TomRegisters, GpuWindowRepeatsEvery64Bytes) {
  TomGpuRegWrite(0xF02150, 0x00F0);  // PC, high half
  TomGpuRegWrite(0xF021D2, 0x3008);  // PC, low half
  // Offsets repeat every 0x40 bytes: 0x50 and 0xD2 reduce to 0x10 and 0x12, the PC's high and low
  // halves.
  EXPECT_EQ(gpu_state.pc, 0xF03008u);
  TomGpuRegWrite(0xF02114, 0x0000);  // CTRL, high half
  gpu_state.ctrl |= 0x0040;
  EXPECT_EQ(TomGpuRegRead(0xF02156), 0x0040u);
  EXPECT_EQ(TomGpuRegRead(0xF02116), 0x0040u);
  ::testing::internal::CaptureStdout();
  // A byte access reads 0 and prints a message.
  EXPECT_EQ(TomGpuRegRead(0xF02101), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GPU byte access\n");
}

// Timer: a script of register writes and ticks with the expected count,
// result and latch after each tick.
struct tick {
  // n is passed to tom_pit_tick; pit is the expected count after it, and raised is the expected
  // return.
  uint32_t n;
  int32_t pit;
  int raised;
};
struct timer_case {
  const char* name;
  uint16_t int1;
  uint16_t high, low;  // reload factors, 0xF00052 then 0xF00050
  // start is high × low, for example 10 × 100 = 1000.
  int32_t start;       // PIT after the writes
  std::vector<tick> ticks;
};

TEST_F(TomRegisters, Timer) {
  const timer_case cases[] = {
      {"counts down by 2n", 8, 10, 100, 1000, {{100, 800, 0}, {199, 402, 0}}},
      {"lands exactly on 0", 8, 10, 100, 1000, {{500, 1000, 1}}},
      {"overshoot is lost", 8, 10, 100, 1000, {{499, 2, 0}, {7, 1000, 1}}},
      {"one expiry per call", 8, 1, 2, 2, {{1000, 2, 1}}},
      {"disabled keeps reloading", 1, 10, 100, 1000, {{500, 1000, 0}, {600, 1000, 0}}},
      {"factor 0 stops it", 8, 0, 100, 0, {{1, 0, 0}, {0xFFFFFFFF, 0, 0}}},
      {"largest positive product", 8, 0x7FFF, 0xFFFF, 0x7FFE8001,
       {{0x3FFF0000, 0x7FFE8001 - 0x7FFE0000, 0}, {0xFFFFFFFF, 0x7FFE8001, 1}}},
      {"largest product is negative", 8, 0xFFFF, 0xFFFF, static_cast<int32_t>(0xFFFE0001u),
       {{0, static_cast<int32_t>(0xFFFE0001u), 1}, {0xFFFFFFFF, static_cast<int32_t>(0xFFFE0001u), 1}}},
      {"2^31 and above is negative", 8, 0x8001, 0xFFFF, static_cast<int32_t>(0x80007FFFu),
       {{1, static_cast<int32_t>(0x80007FFFu), 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // INTV is cleared for each case; afterwards it must hold 8 exactly when some tick raised.
    record.INTV = 0;
    TomRegWrite(0xF000E0, c.int1);
    TomRegWrite(0xF00052, c.high);
    TomRegWrite(0xF00050, c.low);
    ASSERT_EQ(record.PIT, c.start);
    int raised = 0;
    for (const auto& t : c.ticks) {
      EXPECT_EQ(tom_pit_tick(t.n), t.raised) << t.n;
      EXPECT_EQ(record.PIT, t.pit) << t.n;
      raised |= t.raised;
    }
    EXPECT_EQ(record.INTV, raised ? 8 : 0);
  }
}

TEST_F(TomRegisters, ReloadFactorsTakeEffect) {
  TomRegWrite(0xF00052, 3);
  EXPECT_EQ(record.PIT, 0);  // the high factor alone starts nothing
  TomRegWrite(0xF00050, 5);
  // Writing the low factor loads PIT with 3 × 5 = 15; pit_reload packs the factors as (3 << 16) |
  // 5.
  EXPECT_EQ(record.PIT, 15);
  EXPECT_EQ(record.pit_reload, 0x00030005u);
  TomRegWrite(0xF00052, 7);  // changes the next period only
  EXPECT_EQ(record.PIT, 15);
  tom_pit_tick(8);
  // 8 ticks take 16 from 15 and cross zero, so PIT reloads with the new period, 7 × 5 = 35.
  EXPECT_EQ(record.PIT, 35);
}

TEST_F(TomRegisters, StateSaveAndLoad) {
  // Each byte is i × 7 truncated to 8 bits, so byte 100 holds 700 mod 256 = 188.
  for (uint32_t i = 0; i < gpu_local_ram_size; ++i) gpu_local_ram[i] = static_cast<uint8_t>(i * 7);
  gpu_state.pc = 0xF03010;
  record.VMODE = 0x6C1;
  record.clut[300] = 0x1357;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(save_tom_state(f), 1);
  // The file holds GPU RAM, gpu_state and the record, 8428 bytes in all.
  EXPECT_EQ(std::ftell(f), 8428);

  const std::vector<uint8_t> saved_record = bytes();
  std::memset(gpu_local_ram, 0, gpu_local_ram_size);
  gpu_state.pc = 0;
  record = tom_struct{};
  std::rewind(f);
  EXPECT_EQ(load_tom_state(f), 1);
  EXPECT_EQ(gpu_local_ram[100], static_cast<uint8_t>(700));
  EXPECT_EQ(gpu_state.pc, 0xF03010u);
  EXPECT_EQ(bytes(), saved_record);

  // A short block: the records after the short one stay as they were.
  std::FILE* s = std::tmpfile();
  ASSERT_NE(s, nullptr);
  std::fwrite(gpu_local_ram, 1, gpu_local_ram_size, s);
  // This block holds a full GPU RAM image and only 100 bytes of gpu_state, so loading returns 0
  // and the record keeps VMODE 0x42.
  std::fwrite(&gpu_state, 1, 100, s);
  std::rewind(s);
  record.VMODE = 0x42;
  EXPECT_EQ(load_tom_state(s), 0);
  EXPECT_EQ(record.VMODE, 0x42);
  std::fclose(s);
  std::fclose(f);

  // A file that takes no writes.
  std::FILE* r = std::fopen("/dev/null", "r");
  ASSERT_NE(r, nullptr);
  // /dev/null is opened read-only, so the writes fail and save returns 0.
  EXPECT_EQ(save_tom_state(r), 0);
  std::fclose(r);
}

}  // namespace
