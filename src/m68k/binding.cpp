// The 68000 interpreter bound to the bus page tables, the scheduler and the
// interrupt logic.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "m68k/idle_loop.h"
#include "m68k/m68k.h"
#include "risc/risc.h"

// The interpreter's whole state. m68k_init zeroes it and installs the callbacks below.
m68k_cpu_context m68k_context;
// The sum of the cycles each m68k_run used, until m68k_clear_total_cycles resets it.
uint32_t m68k_cycle_total;
// One vector per interrupt level, stored by m68k_request_irq and handed back when that level is
// acknowledged.
uint32_t m68k_irq_vectors[8];

namespace {

// Initial supervisor stack pointer 0, initial program counter 0x802000.
constexpr std::array<uint16_t, 4> reset_vector = {0x0000, 0x0000, 0x0080, 0x2000};

// The assert pins the length that MyCheckPc writes without the terminating zero.
constexpr char fallthrough_message[] = "\n+++ MyCheckPc() fallthrough!!! +++\n\n";
static_assert(sizeof fallthrough_message - 1 == 37);

// Each host address is looked up at call time rather than fixed when the table is built.
uintptr_t host_ram() { return reinterpret_cast<uintptr_t>(jaguar_ram); }
uintptr_t host_rom() { return reinterpret_cast<uintptr_t>(jaguar_rom); }
uintptr_t host_gpu_ram() { return reinterpret_cast<uintptr_t>(gpu_local_ram); }
uintptr_t host_dsp_ram() { return reinterpret_cast<uintptr_t>(dsp_local_ram); }

// The regions the 68000 can execute from; everything else is fatal.
struct executable_region {
  bus_range where;
  uintptr_t (*host)();
};
// Searched in order; the first region that contains the address wins.
constexpr std::array<executable_region, 5> executable_regions = {{
    {bus_map::ram, host_ram},
    {bus_map::ram_mirror, host_ram},
    {bus_map::rom_executable, host_rom},
    {bus_map::gpu_ram, host_gpu_ram},
    {bus_map::dsp_ram, host_dsp_ram},
}};

}  // namespace

// Takes a host pointer and returns the host pointer for the same bus address. The bus address is
// recovered with the current mem_base, and mem_base is then rebased to the matching region, so the
// host address is mem_base plus the bus address. Example: bus address where.first + 0x10 maps to
// host() + 0x10. An address in no region prints a message and ends the process.
uintptr_t MyCheckPc(uintptr_t pc) {
  // mem_base still belongs to the region the old PC came from, so subtracting it recovers the bus
  // address. m68k_init sets it to 0 first, so the reset PC passes through as a bus address.
  const uint32_t a = static_cast<uint32_t>(pc - static_cast<uintptr_t>(m68k_context.mem_base)) & bus_address_mask;
  for (const auto& [where, host] : executable_regions) {
    if (a >= where.first && a < where.end) {
      const uintptr_t base = host() - where.first;
      m68k_context.mem_base = static_cast<intptr_t>(base);
      // Sequential fetch may run to the region's end without a new check.
      m68k_context.fetch_start = base + where.first;
      m68k_context.fetch_limit = base + where.end;
      return base + a;
    }
  }
  std::fwrite(fallthrough_message, 1, sizeof fallthrough_message - 1, stdout);
  std::fflush(stdout);
  std::exit(-1);
}

// The interpreter's bus callbacks: the bus helpers, with byte and word
// values masked to the access width.
uint32_t m68k_read8(uint32_t address) { return bus_read8(address); }
uint32_t m68k_read16(uint32_t address) { return bus_read16(address); }
uint32_t m68k_read32(uint32_t address) { return bus_read32(address); }
// Byte and word stores are masked to the access width before they reach the bus.
void m68k_write8(uint32_t address, uint32_t value) { bus_write8(address, value & 0xFF); }
void m68k_write16(uint32_t address, uint32_t value) { bus_write16(address, value & 0xFFFF); }
void m68k_write32(uint32_t address, uint32_t value) { bus_write32(address, value); }

// Acknowledging clears the pending level. The & 7 keeps the index inside the eight-entry table.
int m68k_acknowledge_irq(int level) {
  m68k_context.irq = 0;
  return static_cast<int>(m68k_irq_vectors[static_cast<uint32_t>(level) & 7]);
}

void m68k_reset_hook() {}
int m68k_unrecognised_hook() { return 0; }
void m68k_pause_hook() {}

void m68k_init() {
  // The reset words go through page 0's word handler before the context is set up, because a[7]
  // and pc are then read from bus addresses 0 and 4.
  const bus_write_handler write_page_0 = write16_pages[0];
  for (uint32_t i = 0; i < reset_vector.size(); ++i) write_page_0(i * 2, reset_vector[i]);

  std::memset(&m68k_context, 0, sizeof m68k_context);
  m68k_build_opcode_table();

  m68k_context.check_pc = MyCheckPc;
  m68k_context.read_byte = m68k_read8;
  m68k_context.read_word = m68k_read16;
  m68k_context.read_long = m68k_read32;
  m68k_context.write_byte = m68k_write8;
  m68k_context.write_word = m68k_write16;
  m68k_context.write_long = m68k_write32;
  m68k_context.fetch_byte = m68k_read8;
  m68k_context.fetch_word = m68k_read16;
  m68k_context.fetch_long = m68k_read32;
  m68k_context.irq_callback = m68k_acknowledge_irq;
  m68k_context.reset_callback = m68k_reset_hook;
  m68k_context.unrecognised_callback = m68k_unrecognised_hook;

  m68k_context.status_high = 0x27;
  m68k_context.state_flags = 0;
  m68k_context.a[7] = m68k_read32(0);
  // With mem_base at 0, check_pc treats the reset vector's PC as a plain bus address.
  m68k_context.mem_base = 0;
  m68k_context.pc = m68k_context.check_pc(m68k_context.read_long(4));
  m68k_cycle_total = 0;
}

void m68k_run(int32_t budget) {
  // The core counts `cycles` down from the budget, and the run may overshoot below zero. The
  // unsigned difference still gives the cycles used: a budget of 100 ending at -4 adds 104. The
  // idle loop may stand in for execution when it reports handling the slice.
  m68k_context.cycles = budget;
  if (!run_idle_loop(&m68k_context)) m68k_execute(&m68k_context);
  m68k_cycle_total += static_cast<uint32_t>(budget) - static_cast<uint32_t>(m68k_context.cycles);
}

uint32_t m68k_total_cycles() { return m68k_cycle_total; }
void m68k_clear_total_cycles() { m68k_cycle_total = 0; }

void m68k_request_irq(uint32_t level, uint32_t vector) {
  // The vector is stored before the level is raised. A later request replaces a still-pending
  // level, since only one level is kept.
  m68k_irq_vectors[level & 7] = vector;
  m68k_context.irq = static_cast<uint8_t>(level);
}

// The debugger entries do nothing and read 0.
uint32_t m68k_debug_read_register() { return 0; }
uint32_t m68k_debug_peek() { return 0; }
void m68k_debug_step() {}
void m68k_debug_continue() {}

// Empties the 16 text lines of a RISC debugger record.
void m68k_debug_dump(risc_debug_record* record) {
  // Each line is emptied by zeroing its first character only.
  for (std::size_t i = 0; i < 16; ++i) record->lines[i].text[0] = 0;
}
