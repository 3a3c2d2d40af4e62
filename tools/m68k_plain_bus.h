// A 68000 context on a bus of the caller's own, as the conformance runner
// and the benchmark use it: one set of functions serves data reads and
// program fetches alike. The interrupt, reset and unrecognised-opcode hooks
// stay null: interrupts are autovectored, RESET touches nothing and an
// unrecognised opcode takes its exception.
#pragma once

#include <cstdint>
#include <cstring>

#include "m68k/cpu/m68k_cpu.h"

struct m68k_plain_bus {
  uint32_t (*read8)(uint32_t address);
  uint32_t (*read16)(uint32_t address);
  uint32_t (*read32)(uint32_t address);
  void (*write8)(uint32_t address, uint32_t value);
  void (*write16)(uint32_t address, uint32_t value);
  void (*write32)(uint32_t address, uint32_t value);
  uintptr_t (*check_pc)(uintptr_t pc);
};

// Clears the context and gives it the bus; registers and pc are the caller's.
inline void m68k_attach_plain_bus(m68k_cpu_context& context, const m68k_plain_bus& bus) {
  std::memset(&context, 0, sizeof context);
  context.read_byte = context.fetch_byte = bus.read8;
  context.read_word = context.fetch_word = bus.read16;
  context.read_long = context.fetch_long = bus.read32;
  context.write_byte = bus.write8;
  context.write_word = bus.write16;
  context.write_long = bus.write32;
  context.check_pc = bus.check_pc;
}
