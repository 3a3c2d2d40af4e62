// Busy-wait loops at no cost. Within a slice nothing but the 68000 changes
// memory or posts an interrupt, so a loop that only compares or tests main
// RAM or cartridge ROM and branches back to itself repeats the same pass to
// the end of the slice: its passes are counted instead of run.
#pragma once

#include <cstdint>

#include "m68k/cpu/m68k_cpu.h"

// Passes counted instead of run, since start-up.
extern uint32_t m68k_idle_passes_skipped;

// Starts the slice whose budget is in c->cycles, on a context whose bus
// callbacks are the binding's. When the program waits in such a loop with
// nothing to take first (no unmasked interrupt, STOP or trace), runs it up
// to its head and one or two passes instruction by instruction, and once a
// pass leaves every register and flag as it found them, takes the time of
// the whole passes the slice still holds. Returns true when the slice is
// over; else the interpreter runs the rest of it (the last, partial pass),
// which leaves exactly what running every pass would have.
bool run_idle_loop(m68k_cpu_context* c);
