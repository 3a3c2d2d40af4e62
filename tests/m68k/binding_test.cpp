/*
 * Tests the glue between the Jaguar memory map and the 68000 context. It covers the reset vectors,
 * registers, memory base and callback pointers after m68k_init, and MyCheckPc's mapping of
 * executable regions along with its exit on anything else. It also covers the paged bus handlers
 * behind the 8-, 16- and 32-bit accessors, interrupt posting and acknowledgement, the cycle total
 * and the debug stubs. Each fixture test installs a fresh zeroed RAM buffer as jaguar_ram,
 * rebuilds the fast memory map and zeroes the ROM.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "m68k/m68k.h"
#include "risc/risc.h"

namespace {

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector owns the RAM and jaguar_ram only points into it, so the pointer stays valid only
    // while the fixture lives.
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
    std::memset(jaguar_rom, 0, rom_image_size);
  }
  std::vector<uint8_t> ram;
};

uintptr_t host(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST_F(BindingTest, ResetState) {
  // Set to a non-zero value first, so the later check shows that m68k_init clears it.
  m68k_cycle_total = 1234;
  m68k_init();
  EXPECT_EQ(bus_read16(0), 0x0000u);
  EXPECT_EQ(bus_read16(2), 0x0000u);
  // The reset vector reads back as an initial pc of 0x802000, which is 0x2000 into the ROM mapped
  // at 0x800000.
  EXPECT_EQ(bus_read16(4), 0x0080u);
  EXPECT_EQ(bus_read16(6), 0x2000u);
  EXPECT_EQ(m68k_read32(0), 0u);
  EXPECT_EQ(m68k_read32(4), 0x802000u);

  EXPECT_EQ(m68k_context.a[7], 0u);
  EXPECT_EQ(m68k_context.status_high, 0x27);
  EXPECT_EQ(m68k_context.flags, 0);
  EXPECT_EQ(m68k_context.x_flag, 0u);
  EXPECT_EQ(m68k_context.state_flags, 0);
  EXPECT_EQ(m68k_context.irq, 0);
  // mem_base is the host ROM address minus 0x800000, so pc minus mem_base gives the 68000 address
  // 0x802000 again.
  EXPECT_EQ(m68k_context.mem_base, static_cast<intptr_t>(host(jaguar_rom) - 0x800000));
  EXPECT_EQ(m68k_context.pc, host(jaguar_rom) + 0x2000);
  EXPECT_EQ(m68k_context.pc - static_cast<uintptr_t>(m68k_context.mem_base), 0x802000u);
  EXPECT_EQ(m68k_cycle_total, 0u);

  EXPECT_EQ(m68k_context.check_pc, &MyCheckPc);
  EXPECT_EQ(m68k_context.read_byte, &m68k_read8);
  EXPECT_EQ(m68k_context.fetch_byte, &m68k_read8);
  EXPECT_EQ(m68k_context.read_word, &m68k_read16);
  EXPECT_EQ(m68k_context.fetch_word, &m68k_read16);
  EXPECT_EQ(m68k_context.read_long, &m68k_read32);
  EXPECT_EQ(m68k_context.fetch_long, &m68k_read32);
  EXPECT_EQ(m68k_context.write_byte, &m68k_write8);
  EXPECT_EQ(m68k_context.write_word, &m68k_write16);
  EXPECT_EQ(m68k_context.write_long, &m68k_write32);
  EXPECT_EQ(m68k_context.irq_callback, &m68k_acknowledge_irq);
  EXPECT_EQ(m68k_context.reset_callback, &m68k_reset_hook);
  EXPECT_EQ(m68k_context.unrecognised_callback, &m68k_unrecognised_hook);
  EXPECT_EQ(m68k_unrecognised_hook(), 0);
}

// The five executable regions, entered from another region's mem_base too.
TEST_F(BindingTest, CheckPcRegions) {
  struct region_case {
    uint32_t address;  // as the program formed it
    uintptr_t buffer;
    uint32_t base;
  };
  // Both ends of each region are tested, plus 0xFF802000. The expected pointer uses address &
  // 0xFFFFFF, so its top byte must be ignored.
  const region_case cases[] = {
      {0x000000, host(jaguar_ram), 0x000000},   {0x1FFFFE, host(jaguar_ram), 0x000000},
      {0x200010, host(jaguar_ram), 0x200000},   {0x3FFFFE, host(jaguar_ram), 0x200000},
      {0x802000, host(jaguar_rom), 0x800000},   {0xFF802000, host(jaguar_rom), 0x800000},
      {0xBFFFFE, host(jaguar_rom), 0x800000},   {0xF03000, host(gpu_local_ram), 0xF03000},
      {0xF03FFE, host(gpu_local_ram), 0xF03000}, {0xF1B000, host(dsp_local_ram), 0xF1B000},
      {0xF1CFFE, host(dsp_local_ram), 0xF1B000},
  };
  // MyCheckPc receives a host pointer formed with whatever mem_base was current. Each case
  // therefore runs once with base 0 and once with the GPU local RAM's base.
  const intptr_t previous_bases[] = {0, static_cast<intptr_t>(host(gpu_local_ram) - 0xF03000)};
  for (const intptr_t previous : previous_bases) {
    for (const region_case& c : cases) {
      SCOPED_TRACE(c.address);
      m68k_context.mem_base = previous;
      const uintptr_t p = MyCheckPc(static_cast<uintptr_t>(previous) + c.address);
      EXPECT_EQ(m68k_context.mem_base, static_cast<intptr_t>(c.buffer - c.base));
      // For example, 0x200010 in the window based at 0x200000 gives the RAM host pointer plus
      // 0x10.
      EXPECT_EQ(p, c.buffer + ((c.address & 0xFFFFFF) - c.base));
      // Fetch limits are 4 KB for GPU RAM, 8 KB for DSP RAM, 4 MB for ROM and 2 MB for each RAM
      // window.
      const uint32_t region_size = c.base == 0xF03000 ? 0x1000 : c.base == 0xF1B000 ? 0x2000
                                   : c.base == 0x800000 ? 0x400000 : 0x200000;
      EXPECT_EQ(m68k_context.fetch_start, c.buffer);
      EXPECT_EQ(m68k_context.fetch_limit, c.buffer + region_size);
    }
  }
}

TEST_F(BindingTest, CheckPcFallthroughEndsTheRun) {
  // Addresses just past or between the executable regions must end the process with code 255 after
  // printing the fallthrough line. dup2 sends stdout to stderr, where EXPECT_EXIT matches it.
  for (const uint32_t address : {0xF0B000u, 0x400000u, 0xC00000u, 0xE00000u, 0xF1D000u}) {
    SCOPED_TRACE(address);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          m68k_context.mem_base = 0;
          MyCheckPc(address);
        },
        ::testing::ExitedWithCode(255), "^\n\\+\\+\\+ MyCheckPc\\(\\) fallthrough!!! \\+\\+\\+\n\n$");
  }
}

// Page handlers that record which page's entry was called with what.
struct bus_call {
  char kind;
  int page;
  uint32_t address;
  uint32_t value;
  bool operator==(const bus_call&) const = default;
};
// A shared record of handler calls, cleared before each case.
std::vector<bus_call> calls;

template <int Page>
uint32_t recording_read8(uint32_t a) {
  calls.push_back({'b', Page, a, 0});
  // The returned value marks the handler type in its high half and echoes the low address bits, so
  // a wrong handler or a wrong address shows up in the result.
  return 0xABCD0000u | (a & 0xFF);
}
template <int Page>
uint32_t recording_read16(uint32_t a) {
  calls.push_back({'r', Page, a, 0});
  return 0xFFFF0000u | (a & 0xFFFF);
}
template <int Page>
void recording_write8(uint32_t a, uint32_t v) {
  calls.push_back({'c', Page, a, v});
}
template <int Page>
void recording_write16(uint32_t a, uint32_t v) {
  calls.push_back({'w', Page, a, v});
}

TEST_F(BindingTest, BusCallbacksGoThroughThePageOfTheFirstAddress) {
  for (int page : {0x0001, 0x0002}) {
    read8_pages[page] = page == 1 ? recording_read8<1> : recording_read8<2>;
    read16_pages[page] = page == 1 ? recording_read16<1> : recording_read16<2>;
    write8_pages[page] = page == 1 ? recording_write8<1> : recording_write8<2>;
    write16_pages[page] = page == 1 ? recording_write16<1> : recording_write16<2>;
  }
  struct callback_case {
    const char* name;
    uint32_t (*run)();
    uint32_t result;
    std::vector<bus_call> expected;
  };
  // In these cases the page number is bit 8 upward of the 24-bit address. read32 at 0x0001FE reads
  // 0x1FE and 0x200 both through page 1's handler, even though 0x200 lies on page 2, and joins the
  // low halves into 0x01FE0200. The 8-bit and 16-bit writes pass on only the low 8 or 16 bits of
  // the value.
  const callback_case cases[] = {
      {"read8", [] { return m68k_read8(0xFF0001FF); }, 0xABCD00FF, {{'b', 1, 0x0001FF, 0}}},
      {"read16", [] { return m68k_read16(0x12000200); }, 0xFFFF0200, {{'r', 2, 0x000200, 0}}},
      {"read32", [] { return m68k_read32(0x0001FE); }, 0x01FE0200, {{'r', 1, 0x1FE, 0}, {'r', 1, 0x200, 0}}},
      {"read32 high", [] { return m68k_read32(0xFF0002FE); },
       0x02FE0300, {{'r', 2, 0x2FE, 0}, {'r', 2, 0x300, 0}}},
      {"write8", [] { m68k_write8(0x80000100, 0x1234); return 0u; }, 0, {{'c', 1, 0x100, 0x34}}},
      {"write16", [] { m68k_write16(0x000200, 0x12345678); return 0u; }, 0, {{'w', 2, 0x200, 0x5678}}},
      {"write32", [] { m68k_write32(0xFF0001FE, 0xAABBCCDD); return 0u; },
       0, {{'w', 1, 0x1FE, 0xAABB}, {'w', 1, 0x200, 0xCCDD}}},
  };
  for (const callback_case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(calls, c.expected);
  }
}

TEST_F(BindingTest, SignExtendedRomAddressesReadTheRom) {
  // The words are stored at ROM offset 0x12344. With its top byte dropped, 0xFF812344 is 0x812344,
  // which is 0x12344 into the ROM at 0x800000. The byte at 0x...45 is the low half of the
  // big-endian word 0xBEEF.
  store_host_word(jaguar_rom, 0x12344, 0xBEEF);
  store_host_word(jaguar_rom, 0x12346, 0x1234);
  EXPECT_EQ(m68k_read16(0xFF812344), 0xBEEFu);
  EXPECT_EQ(m68k_read32(0xFF812344), 0xBEEF1234u);
  EXPECT_EQ(m68k_read8(0xFF812345), 0xEFu);
}

TEST_F(BindingTest, InterruptPostAndAcknowledge) {
  m68k_init();
  m68k_request_irq(2, 64);
  EXPECT_EQ(m68k_context.irq, 2);
  EXPECT_EQ(m68k_irq_vectors[2], 64u);
  // Only one level is pending at a time. The second request overwrites irq, while the vector table
  // keeps level 2's entry.
  m68k_request_irq(5, 70);  // replaces the first
  EXPECT_EQ(m68k_context.irq, 5);
  // Acknowledging returns the level's stored vector and clears the pending level.
  EXPECT_EQ(m68k_acknowledge_irq(5), 70);
  EXPECT_EQ(m68k_context.irq, 0);
  EXPECT_EQ(m68k_irq_vectors[2], 64u);
}

TEST_F(BindingTest, CycleTotal) {
  m68k_cycle_total = 7;
  m68k_clear_total_cycles();
  EXPECT_EQ(m68k_total_cycles(), 0u);
}

TEST(BindingStubs, DumpEmptiesSixteenTextLines) {
  risc_debug_record record;
  std::memset(&record, 'x', sizeof record);
  m68k_debug_dump(&record);
  // Seventeen entries are checked, so the untouched seventeenth proves the dump stops at sixteen
  // and clears only the first byte of each text. 0x78787878 is four 'x' bytes, meaning the field
  // was left alone.
  for (std::size_t i = 0; i < 17; ++i) {
    EXPECT_EQ(record.lines[i].text[0], i < 16 ? 0 : 'x') << i;
    EXPECT_EQ(record.lines[i].text[1], 'x');
    EXPECT_EQ(record.lines[i].address, 0x78787878u);
  }
  EXPECT_EQ(record.start_address, 0x78787878u);
  EXPECT_EQ(m68k_debug_read_register(), 0u);
  EXPECT_EQ(m68k_debug_peek(), 0u);
}

}  // namespace
