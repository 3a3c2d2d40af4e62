/*
 * Tests saving and loading Jerry's state. A filled machine must survive save_jerry_state followed
 * by load_jerry_state byte for byte. A block cut short after the DSP local RAM must fail and leave
 * the later state untouched. A saved EEPROM address that is out of range must come back clamped. A
 * last test checks that copy_dsp_debug_state copies the DSP pc and bit 0 of ctrl. Each fixture
 * test starts from reset_all.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/memory.h"
#include "jerry/jerry.h"
#include "jerry_test_support.h"
#include "risc/risc.h"

namespace {

// Closing the tmpfile when the unique_ptr is destroyed also removes it.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, FileCloser>;

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override { jerry_test::reset_all(); }
};

// Writes distinct values through Jerry registers and directly into jerry, the cartridge EEPROM
// words, DSP local RAM and DSP state, so a round trip that drops any part shows up in the memcmp
// checks.
void fill_machine() {
  JerryRegWrite(0xF10000, 100);
  JerryRegWrite(0xF10002, 3);
  jerry_pit_tick(30);
  JerryRegWrite(0xF14000, 0xFFFD);
  jerry.sclk = 0x13;
  jerry.smode = 0x15;
  for (uint32_t i = 0; i < 64; ++i) jerry.cart_eeprom.data[i] = static_cast<uint16_t>(i * 0x101);
  for (uint32_t i = 0; i < dsp_local_ram_size; ++i) dsp_local_ram[i] = static_cast<uint8_t>(i * 7);
  dsp_state.regs[5] = 0x12345678;
  dsp_state.pc = 0xF1B100;
}

TEST_F(StateTest, RoundTrip) {
  fill_machine();
  const jerry_struct saved_jerry = jerry;
  const JagRISCState saved_dsp = dsp_state;
  std::vector<uint8_t> saved_ram(dsp_local_ram, dsp_local_ram + dsp_local_ram_size);

  file_ptr file(std::tmpfile());
  ASSERT_TRUE(file);
  ASSERT_EQ(save_jerry_state(file.get()), 1);
  // The save must write exactly jerry_state_block_size bytes, no more and no fewer.
  EXPECT_EQ(std::ftell(file.get()), static_cast<long>(jerry_state_block_size));
  // Resetting between save and load proves that the compared data came from the file.
  jerry_test::reset_all();
  std::rewind(file.get());
  ASSERT_EQ(load_jerry_state(file.get()), 1);
  EXPECT_EQ(std::memcmp(&jerry, &saved_jerry, sizeof jerry), 0);
  EXPECT_EQ(std::memcmp(&dsp_state, &saved_dsp, sizeof dsp_state), 0);
  EXPECT_EQ(std::memcmp(dsp_local_ram, saved_ram.data(), dsp_local_ram_size), 0);
}

TEST_F(StateTest, ShortBlockStopsAfterLocalRam) {
  std::vector<uint8_t> block(dsp_local_ram_size, 0xAB);
  file_ptr file(std::tmpfile());
  ASSERT_TRUE(file);
  std::fwrite(block.data(), 1, block.size(), file.get());
  std::rewind(file.get());
  dsp_state.regs[1] = 42;
  JerryRegWrite(0xF14000, 0x1234);
  // Only dsp_local_ram_size bytes are present. The load reports 0, yet the RAM already holds 0xAB,
  // while the DSP registers and jerry.js keep their values from before the load.
  EXPECT_EQ(load_jerry_state(file.get()), 0);
  EXPECT_EQ(dsp_local_ram[0], 0xAB);
  EXPECT_EQ(dsp_state.regs[1], 42u);
  EXPECT_EQ(jerry.js, 0x1234u);
}

TEST_F(StateTest, EepromAddressIsClamped) {
  file_ptr file(std::tmpfile());
  ASSERT_TRUE(file);
  jerry.cart_eeprom.state = eeprom_write_data;
  jerry.cart_eeprom.address = 0xFFFFFF00;
  jerry.cart_eeprom.bit_count = 15;
  jerry.cart_eeprom.shift = 0x5A5A;
  ASSERT_EQ(save_jerry_state(file.get()), 1);
  jerry_test::reset_all();
  std::rewind(file.get());
  ASSERT_EQ(load_jerry_state(file.get()), 1);
  // The saved address 0xFFFFFF00 comes back as 63, the last index of the 64-word EEPROM. One
  // eeprom_clock in the write-data state, with 15 bits counted, then stores shift into that word.
  EXPECT_EQ(jerry.cart_eeprom.address, 63u);
  eeprom_clock(&jerry.cart_eeprom);
  EXPECT_EQ(jerry.cart_eeprom.data[63], 0x5A5A);
}

TEST(DspDebug, CopyTakesPcAndGoBit) {
  auto record = std::make_unique<risc_debug_record>();
  // 0x80000041 has bit 0 set along with higher bits, so running must equal bit 0 alone.
  for (uint32_t ctrl : {0x0u, 0x1u, 0x80000041u}) {
    dsp_state.pc = 0xF1B124;
    dsp_state.ctrl = ctrl;
    copy_dsp_debug_state(record.get());
    EXPECT_EQ(record->pc, 0xF1B124u);
    EXPECT_EQ(record->running, ctrl & 1);
  }
  // This test has no fixture reset, so it clears ctrl itself.
  dsp_state.ctrl = 0;
}

}  // namespace
