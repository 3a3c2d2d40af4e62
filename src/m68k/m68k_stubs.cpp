// Placeholder definitions until the 68000 binding lands.
#include "m68k/m68k.h"

m68k_cpu_context m68k_context;
uint32_t m68k_cycle_total;
uint32_t m68k_irq_vectors[8];

void m68k_init() {}
void m68k_run(int32_t budget) { m68k_cycle_total += static_cast<uint32_t>(budget); }
uint32_t m68k_total_cycles() { return m68k_cycle_total; }
void m68k_clear_total_cycles() { m68k_cycle_total = 0; }
void m68k_request_irq(uint32_t, uint32_t) {}
void m68k_pause_hook() {}
