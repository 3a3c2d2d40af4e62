// Busy-wait loops counted instead of run: for a table of loops, entry points,
// condition codes and budgets, a slice through m68k_run must leave what the
// same slice leaves run whole by the interpreter and run instruction by
// instruction; loops that write, read a device or change state are not
// counted.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "m68k/idle_loop.h"
#include "m68k/m68k.h"

namespace {

constexpr uint16_t nop = 0x4E71;
constexpr uint32_t rom_code = 0x802000;
constexpr uint32_t ram_code = 0x4000;
constexpr uint32_t handler = 0x802400;  // a NOP stream
constexpr uint32_t device = 0xE00000;   // a page of the test's own counting handlers
constexpr uint32_t used_ram = 0x4100;   // variables, stack, the loop in RAM

uint32_t device_reads;
uint32_t device_writes;
uint32_t counting_read16(uint32_t) {
  ++device_reads;
  return 0;
}
void counting_write16(uint32_t, uint32_t) { ++device_writes; }

void put_words(uint32_t address, const std::vector<uint16_t>& words) {
  for (const uint16_t w : words) {
    bus_write16(address, w);
    if (address >= 0x800000) store_host_word(jaguar_rom, address - 0x800000, w);
    address += 2;
  }
}

uint32_t pc_address() { return static_cast<uint32_t>(m68k_context.pc - static_cast<uintptr_t>(m68k_context.mem_base)) & 0xFFFFFF; }

void set_pc(uint32_t address) {
  m68k_context.pc = m68k_context.check_pc(static_cast<uintptr_t>(m68k_context.mem_base) + address);
}

// What a slice leaves.
struct outcome {
  uint32_t pc;
  std::array<uint32_t, 8> d;
  std::array<uint32_t, 8> a;
  uint32_t sr;
  uint32_t other_sp;
  int32_t state_flags;
  uint8_t irq;
  uint32_t cycles;
  uint32_t device_reads;
  uint32_t device_writes;
  std::vector<uint8_t> ram;

  bool operator==(const outcome&) const = default;
};

outcome observe(uint32_t cycles) {
  outcome o{};
  o.pc = pc_address();
  std::memcpy(o.d.data(), m68k_context.d, sizeof m68k_context.d);
  std::memcpy(o.a.data(), m68k_context.a, sizeof m68k_context.a);
  o.sr = (static_cast<uint32_t>(m68k_context.status_high) << 8) | (m68k_context.x_flag ? 0x10u : 0u) |
         m68k_context.flags;
  o.other_sp = m68k_context.other_sp;
  o.state_flags = m68k_context.state_flags;
  o.irq = m68k_context.irq;
  o.cycles = cycles;
  o.device_reads = device_reads;
  o.device_writes = device_writes;
  o.ram.assign(jaguar_ram, jaguar_ram + used_ram);
  return o;
}

std::string describe(const outcome& o) {
  std::string s = "pc " + std::to_string(o.pc) + " sr " + std::to_string(o.sr) + " cycles " + std::to_string(o.cycles);
  for (const uint32_t r : o.d) s += " d " + std::to_string(r);
  for (const uint32_t r : o.a) s += " a " + std::to_string(r);
  s += " reads " + std::to_string(o.device_reads) + " writes " + std::to_string(o.device_writes);
  return s;
}

// The condition-code byte in the context's outside form.
void set_ccr(uint32_t ccr) {
  m68k_context.flags = static_cast<uint8_t>(((ccr & 8) ? 8 : 0) | ((ccr & 4) ? 4 : 0) | ((ccr & 1) ? 2 : 0) |
                                            ((ccr & 2) ? 1 : 0));
  m68k_context.x_flag = (ccr & 0x10) ? 1u << 29 : 0;
}

struct loop_case {
  const char* name;
  uint32_t code;  // the loop's head
  std::vector<uint16_t> words;
  std::vector<uint32_t> entries;  // offsets from the head where slices start
  bool counted;                             // whole passes are counted, given the budget
  void (*prepare)();
};

const loop_case cases[] = {
    // The forms that are counted.
    {"cmp.l abs.w,d0 / beq.s", rom_code, {0xB0B8, 0x0800, 0x67FA}, {0, 4}, true, nullptr},
    {"cmp.l abs.l,d0 / beq.s", rom_code, {0xB0B9, 0x0000, 0x0800, 0x67F8}, {0, 6}, true, nullptr},
    {"tst.w (a0) / bne.s", rom_code, {0x4A50, 0x66FC}, {0, 2}, true, nullptr},
    {"tst.w (a0) / bne.w", rom_code, {0x4A50, 0x6600, 0xFFFC}, {0, 2}, true, nullptr},
    {"tst.b 16(a0) / beq.s", rom_code, {0x4A28, 0x0010, 0x67FA}, {0, 4}, true, nullptr},
    {"tst.w 5(a0,d1.w) / beq.s", rom_code, {0x4A70, 0x1005, 0x67FA}, {0, 4}, true, nullptr},
    {"tst.w mirror abs.l / beq.s", rom_code, {0x4A79, 0x0020, 0x0900, 0x67F8}, {0}, true, nullptr},
    {"btst #3,abs.l / beq.s", rom_code, {0x0839, 0x0003, 0x0000, 0x0900, 0x67F6}, {0, 8}, true, nullptr},
    {"btst d1,(a0) / beq.s", rom_code, {0x0310, 0x67FC}, {0, 2}, true, nullptr},
    {"cmpi.w #5,2(a0) / bne.s", rom_code, {0x0C68, 0x0005, 0x0002, 0x66F8}, {0, 6}, true, nullptr},
    {"cmpa.l abs.w,a1 / bne.s", rom_code, {0xB3F8, 0x0900, 0x66FA}, {0, 4}, true, nullptr},
    {"cmpa.w (a0),a2 / bne.s", rom_code, {0xB4D0, 0x66FC}, {0, 2}, true, nullptr},
    {"cmp.b abs.w,d0 / beq.s", rom_code, {0xB038, 0x1001, 0x67FA}, {0, 4}, true, nullptr},
    {"cmpi.l #,abs.w / beq.s", rom_code, {0x0CB8, 0x0000, 0x1234, 0x0800, 0x67F6}, {0, 8}, true, nullptr},
    {"cmp.w d16(pc),d0 / beq.s (ROM operand)", rom_code, {0xB07A, 0x000E, 0x67FA}, {0, 4}, true, [] {
       put_words(rom_code + 0x10, {0x1234});
     }},
    {"cmp.w (a0),d0 / tst.w 2(a0) / bpl.s", rom_code, {0xB050, 0x4A68, 0x0002, 0x6AF8}, {0, 2, 6}, true, nullptr},
    {"tst.l abs.w / beq.s in RAM", ram_code, {0x4AB8, 0x0900, 0x67FA}, {0, 4}, true, nullptr},
    {"bra.s to itself", rom_code, {0x60FE}, {0}, true, nullptr},
    {"masked interrupt pending", rom_code, {0xB0B8, 0x0800, 0x67FA}, {0, 4}, true, [] {
       m68k_request_irq(2, 64);  // the mask is 7
     }},
    // Loops run as before.
    {"the loop ends: cmp.l abs.w,d0 / beq.s", rom_code, {0xB0B8, 0x0800, 0x67FA}, {0, 4}, false, [] {
       bus_write32(0x800, 1);
     }},
    {"reads a device: tst.w abs.l / beq.s", rom_code, {0x4A79, 0x00E0, 0x0000, 0x67F8}, {0, 6}, false, nullptr},
    {"writes RAM: move.w d0,(a1) / tst.w (a0) / bne.s", rom_code, {0x3280, 0x4A50, 0x66FA}, {0, 2, 4}, false,
     nullptr},
    {"writes a device: move.w d0,abs.l / tst.w (a0) / bne.s", rom_code, {0x33C0, 0x00E0, 0x0000, 0x4A50, 0x66F6},
     {0, 6}, false, nullptr},
    {"counts down: subq.w #1,d1 / bne.s", rom_code, {0x5341, 0x66FC}, {0, 2}, false, [] {
       m68k_context.d[1] = 0x7FFF;
     }},
    {"post-increment: tst.w (a0)+ / bne.s", rom_code, {0x4A58, 0x66FC}, {0, 2}, false, [] {
       for (uint32_t i = 0; i < 0x400; i += 2) bus_write16(0x1000 + i, 0x8000);
     }},
    {"odd address: tst.w 1(a0) / bne.s", rom_code, {0x4A68, 0x0001, 0x66FA}, {0}, false, nullptr},
    {"interrupt above the mask", rom_code, {0xB0B8, 0x0800, 0x67FA}, {0, 4}, false, [] {
       m68k_context.status_high = 0x21;
       m68k_request_irq(2, 64);
     }},
    {"trace", rom_code, {0xB0B8, 0x0800, 0x67FA}, {0, 4}, false, [] { m68k_context.status_high = 0xA7; }},
    {"stopped before the loop", rom_code, {0x4E72, 0x2700, 0x4A50, 0x66FC}, {4}, false, [] {
       m68k_context.cycles = 0;
       m68k_execute(&m68k_context);  // STOP
     }},
};

constexpr std::array<int32_t, 9> budgets = {0, 1, 9, 27, 28, 29, 100, 5000, 5033};
constexpr std::array<uint32_t, 4> ccrs = {0x00, 0x04, 0x0B, 0x1F};

class M68kIdleLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
    fill_read16_pages(device, device + 0x100, counting_read16);
    fill_write16_pages(device, device + 0x100, counting_write16);
    m68k_init();
  }
  void TearDown() override { std::fill_n(jaguar_rom, 0x10000, 0); }

  // The machine before a slice: registers, variables, vectors, the loop.
  static void prepare(const loop_case& c, uint32_t entry, uint32_t ccr) {
    std::fill_n(jaguar_ram, used_ram, 0);
    for (uint32_t offset = 0; offset < 0x1000; offset += 2) store_host_word(jaguar_rom, offset + 0x2000, nop);
    for (uint32_t offset = 0; offset < 0x100; offset += 2) store_host_word(jaguar_ram, ram_code + offset, nop);
    for (const uint32_t vector : {3u, 9u, 64u}) bus_write32(vector * 4, handler);
    bus_write32(0x800, 0x1234);  // equal to d0
    bus_write32(0x900, 0);
    bus_write16(0x1000, 0x1234);  // bit 3 of its high byte clear
    bus_write16(0x1002, 0x0001);
    put_words(c.code, c.words);
    const uint32_t d[8] = {0x1234, 3, 0xFFFF0000, 0x80000000, 5, 6, 7, 8};
    const uint32_t a[8] = {0x1000, 0x2000, 0x3000, 0x3100, 0x3200, 0x3300, 0x3400, 0x1F00};
    std::memcpy(m68k_context.d, d, sizeof d);
    std::memcpy(m68k_context.a, a, sizeof a);
    m68k_context.other_sp = 0x1E00;
    m68k_context.status_high = 0x27;
    m68k_context.irq = 0;
    m68k_context.state_flags = 0;
    set_pc(c.code);
    if (c.prepare) c.prepare();
    set_pc(c.code + entry);
    set_ccr(ccr);
    device_reads = 0;
    device_writes = 0;
  }

  // The slice through the binding, the loop counted where it can be.
  static outcome counted_slice(int32_t budget) {
    const uint32_t before = m68k_total_cycles();
    m68k_run(budget);
    return observe(m68k_total_cycles() - before);
  }
  // The slice run whole by the interpreter.
  static outcome whole_slice(int32_t budget) {
    m68k_context.cycles = budget;
    m68k_execute(&m68k_context);
    return observe(static_cast<uint32_t>(budget - m68k_context.cycles));
  }
  // The slice one instruction at a time: the first whatever the budget, the
  // next ones while it lasts.
  // A stopped 68000 runs nothing.
  static outcome stepped_slice(int32_t budget) {
    if (m68k_context.state_flags & m68k_state_stopped) return whole_slice(budget);
    int32_t left = budget;
    do {
      m68k_context.cycles = 0;
      m68k_execute(&m68k_context);
      left += m68k_context.cycles;
    } while (left >= 0);
    m68k_context.cycles = left;
    return observe(static_cast<uint32_t>(budget - left));
  }

  std::vector<uint8_t> ram;
};

TEST_F(M68kIdleLoop, CountedSlicesLeaveWhatRunningThemLeaves) {
  for (const loop_case& c : cases) {
    for (const uint32_t entry : c.entries) {
      for (const uint32_t ccr : ccrs) {
        for (const int32_t budget : budgets) {
          SCOPED_TRACE(std::string(c.name) + ", entry +" + std::to_string(entry) + ", ccr " + std::to_string(ccr) +
                       ", budget " + std::to_string(budget));
          prepare(c, entry, ccr);
          const outcome whole = whole_slice(budget);
          prepare(c, entry, ccr);
          const outcome stepped = stepped_slice(budget);
          prepare(c, entry, ccr);
          const uint32_t skipped_before = m68k_idle_passes_skipped;
          const outcome counted = counted_slice(budget);
          const uint32_t skipped = m68k_idle_passes_skipped - skipped_before;

          EXPECT_EQ(whole, stepped) << describe(whole) << "\n" << describe(stepped);
          EXPECT_EQ(counted, whole) << describe(counted) << "\n" << describe(whole);
          // Counted when the program stays in the loop (an entry at the
          // branch with the condition false leaves it at once).
          const bool stayed = whole.pc >= c.code && whole.pc < c.code + 2 * c.words.size();
          if (!c.counted) {
            EXPECT_EQ(skipped, 0u);
          } else if (budget >= 5000) {
            EXPECT_EQ(skipped > 100, stayed) << skipped;
            EXPECT_TRUE(stayed || entry != 0);  // from the head, the loop holds
          }
        }
      }
    }
  }
}

// A slice that ends inside the loop goes on from there: the next ones are
// counted too, and the total stays the interpreter's to the cycle.
TEST_F(M68kIdleLoop, SuccessiveSlicesKeepTheTotal) {
  const loop_case& c = cases[0];
  prepare(c, 0, 0);
  int32_t total_whole = 0;
  for (int i = 0; i < 40; ++i) total_whole += static_cast<int32_t>(whole_slice(97 + 13 * i).cycles);
  const outcome whole = observe(static_cast<uint32_t>(total_whole));
  prepare(c, 0, 0);
  int32_t total_counted = 0;
  for (int i = 0; i < 40; ++i) total_counted += static_cast<int32_t>(counted_slice(97 + 13 * i).cycles);
  EXPECT_EQ(observe(static_cast<uint32_t>(total_counted)), whole);
}

}  // namespace
