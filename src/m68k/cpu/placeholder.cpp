// Placeholder definitions until the interpreter lands.
#include "m68k/cpu/m68k_cpu.h"

void m68k_execute(m68k_cpu_context* context) { context->cycles = -1; }
void m68k_build_opcode_table() {}
