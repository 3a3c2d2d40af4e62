// Tom's debugging dumps: registers, display mode and object list. Their
// lines go to `dump_printf`; the *_with forms take the printer to use.
// The GPU's state goes to a debugger record.
#pragma once

#include <cstdint>

#include "risc/risc.h"

using dump_printer = void (*)(const char* format, ...);

void dump_tom_registers();
void dump_display_mode();
void dump_object_list(const char* prefix, uint32_t address);

void dump_tom_registers_with(dump_printer print);
void dump_display_mode_with(dump_printer print);
void dump_object_list_with(dump_printer print, const char* prefix, uint32_t address);

// The GPU's disassembly, registers and control lines (bank flag: 0 the
// current bank, else the other one), and its PC and GO bit for a debugger.
void dump_gpu_state(risc_debug_record* record, uint32_t other_bank);
void copy_gpu_debug_state(risc_debug_record* record);
