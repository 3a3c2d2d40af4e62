// The 68000 as the rest of the emulator sees it.
#pragma once

#include <cstdint>

#include "m68k/cpu/m68k_cpu.h"

struct risc_debug_record;

extern m68k_cpu_context m68k_context;
extern uint32_t m68k_cycle_total;
extern uint32_t m68k_irq_vectors[8];

void m68k_init();
void m68k_run(int32_t budget);
uint32_t m68k_total_cycles();
void m68k_clear_total_cycles();
void m68k_request_irq(uint32_t level, uint32_t vector);
void m68k_pause_hook();

// Callbacks installed in the context.
uintptr_t MyCheckPc(uintptr_t pc);
uint32_t m68k_read8(uint32_t address);
uint32_t m68k_read16(uint32_t address);
uint32_t m68k_read32(uint32_t address);
void m68k_write8(uint32_t address, uint32_t value);
void m68k_write16(uint32_t address, uint32_t value);
void m68k_write32(uint32_t address, uint32_t value);
int m68k_acknowledge_irq(int level);
void m68k_reset_hook();
int m68k_unrecognised_hook();

// Debugger entry points with no caller.
uint32_t m68k_debug_read_register();
uint32_t m68k_debug_peek();
void m68k_debug_step();
void m68k_debug_continue();
void m68k_debug_dump(risc_debug_record* record);
