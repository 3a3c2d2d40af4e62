// The 68000 as the rest of the emulator sees it.
#pragma once

#include <cstdint>

#include "m68k/cpu/m68k_cpu.h"

extern m68k_cpu_context m68k_context;
extern uint32_t m68k_cycle_total;
extern uint32_t m68k_irq_vectors[8];

void m68k_init();
void m68k_run(int32_t budget);
uint32_t m68k_total_cycles();
void m68k_clear_total_cycles();
void m68k_request_irq(uint32_t level, uint32_t vector);
void m68k_pause_hook();
