// The binding's run accounting and interrupt protocol on the interpreter.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "m68k/m68k.h"

namespace {

constexpr uint16_t nop = 0x4E71;
constexpr uint32_t entry = 0x802000;
constexpr uint32_t handler = 0x802400;

class RunAccountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
    for (uint32_t offset = 0; offset < 0x10000; offset += 2) store_host_word(jaguar_rom, offset, nop);
    m68k_init();
    m68k_context.a[7] = 0x1000;
    // Both vectors that the tests post point at the handler, a NOP stream.
    for (const uint32_t vector : {64u, 65u}) bus_write32(vector * 4, handler);
  }
  void TearDown() override { std::fill_n(jaguar_rom, 0x10000, 0); }

  static void put_words(uint32_t address, std::initializer_list<uint16_t> words) {
    for (const uint16_t w : words) {
      store_host_word(jaguar_rom, address - 0x800000, w);
      address += 2;
    }
  }
  static uint32_t pc() { return static_cast<uint32_t>(m68k_context.pc - static_cast<uintptr_t>(m68k_context.mem_base)); }
  static uint32_t run(int32_t budget) {
    const uint32_t before = m68k_total_cycles();
    m68k_run(budget);
    return m68k_total_cycles() - before;
  }
  std::vector<uint8_t> ram;
};

TEST_F(RunAccountingTest, NopStream) {
  EXPECT_EQ(run(5000), 5004u);
  EXPECT_EQ(pc(), entry + 1251 * 2);
  EXPECT_EQ(run(1), 4u);  // exactly one instruction
  EXPECT_EQ(pc(), entry + 1252 * 2);
  EXPECT_EQ(m68k_total_cycles(), 5008u);
}

TEST_F(RunAccountingTest, InterruptEntryAloneOverrunsABudgetOfOne) {
  m68k_request_irq(7, 64);
  EXPECT_EQ(run(1), 44u);
  EXPECT_EQ(pc(), handler);
  EXPECT_EQ(m68k_context.irq, 0);
  EXPECT_EQ(m68k_context.status_high, 0x27);
  EXPECT_EQ(m68k_context.a[7], 0x1000u - 6);
  EXPECT_EQ(bus_read32(0x1000 - 4), entry);   // the return address
  EXPECT_EQ(bus_read16(0x1000 - 6), 0x2700u);  // the status register
}

TEST_F(RunAccountingTest, StopAndWakeByLevelSeven) {
  put_words(entry, {0x4E72, 0x2700});  // STOP #$2700
  EXPECT_EQ(run(5000), 5004u);
  EXPECT_TRUE(m68k_context.state_flags & m68k_state_stopped);
  for (const int32_t budget : {5000, 1, 123}) {
    EXPECT_EQ(run(budget), static_cast<uint32_t>(budget));
    EXPECT_EQ(pc(), entry + 4);
  }
  m68k_request_irq(7, 64);
  run(5000);
  EXPECT_FALSE(m68k_context.state_flags & m68k_state_stopped);
  EXPECT_EQ(m68k_context.irq, 0);
  EXPECT_EQ(bus_read32(0x1000 - 4), entry + 4);
  EXPECT_GT(pc(), handler);
}

TEST_F(RunAccountingTest, SecondPostReplacesTheFirst) {
  m68k_context.status_high = 0x20;  // mask 0
  m68k_request_irq(2, 64);
  m68k_request_irq(5, 65);
  bus_write32(65 * 4, handler + 0x100);
  EXPECT_EQ(run(1), 44u);
  EXPECT_EQ(pc(), handler + 0x100);
  EXPECT_EQ(m68k_context.status_high, 0x25);
  EXPECT_EQ(m68k_context.irq, 0);
}

// MOVE #$2000,SR after ten NOPs lowers the mask under a pending level 2.
TEST_F(RunAccountingTest, MaskedPostWaitsForTheMaskToDrop) {
  put_words(entry + 20, {0x46FC, 0x2000});
  m68k_context.status_high = 0x22;
  m68k_request_irq(2, 64);
  EXPECT_EQ(run(8), 12u);  // three NOPs (the count reaches 0 after two), nothing taken
  EXPECT_EQ(pc(), entry + 6);
  EXPECT_EQ(m68k_context.irq, 2);
  run(20);
  EXPECT_EQ(m68k_context.irq, 2);
  run(5000);  // taken right after the MOVE
  EXPECT_EQ(m68k_context.irq, 0);
  EXPECT_EQ(bus_read32(0x1000 - 4), entry + 24);
  EXPECT_EQ(bus_read16(0x1000 - 6), 0x2000u);
  EXPECT_EQ(m68k_context.status_high, 0x22);
}

TEST_F(RunAccountingTest, MaskDroppedByTheLastInstructionOfARun) {
  put_words(entry + 20, {0x46FC, 0x2000});
  m68k_context.status_high = 0x22;
  m68k_request_irq(2, 64);
  run(41);  // ten NOPs leave 1 cycle: the MOVE runs and ends the run
  EXPECT_EQ(pc(), entry + 24);
  EXPECT_EQ(m68k_context.irq, 2);
  EXPECT_EQ(run(1), 44u);  // taken at the start of the next run
  EXPECT_EQ(bus_read32(0x1000 - 4), entry + 24);
  EXPECT_EQ(pc(), handler);
}

// JMP to 0x200010 runs RAM offset 0x10 through the mirror; JMP to
// 0xFF802000 continues at 0x802000.
TEST_F(RunAccountingTest, JumpsThroughCheckPc) {
  put_words(entry, {0x4EF9, 0x0020, 0x0010});  // JMP $200010
  store_host_word(jaguar_ram, 0x10, 0x4EF9);     // JMP $FF802100
  store_host_word(jaguar_ram, 0x12, 0xFF80);
  store_host_word(jaguar_ram, 0x14, 0x2100);
  run(1);
  EXPECT_EQ(pc(), 0x200010u);
  EXPECT_EQ(m68k_context.mem_base, static_cast<intptr_t>(reinterpret_cast<uintptr_t>(jaguar_ram) - 0x200000));
  run(1);
  EXPECT_EQ(pc(), 0x802100u);
}

}  // namespace
