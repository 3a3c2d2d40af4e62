// Tom's debugging dumps: registers, display mode and object list. Their
// lines go to `dump_printf`; the *_with forms take the printer to use.
#pragma once

#include <cstdint>

using dump_printer = void (*)(const char* format, ...);

void dump_tom_registers();
void dump_display_mode();
void dump_object_list(const char* prefix, uint32_t address);

void dump_tom_registers_with(dump_printer print);
void dump_display_mode_with(dump_printer print);
void dump_object_list_with(dump_printer print, const char* prefix, uint32_t address);
