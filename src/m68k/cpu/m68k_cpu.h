// The 68000 interpreter: its context record, run entry and opcode table.
// A context cleared to zero and then given its callbacks, registers and
// program counter is valid.
#pragma once

#include <cstdint>

struct m68k_cpu_context {
  uint32_t d[8];             // D0-D7
  uint32_t a[8];             // A0-A7; A7 is the active stack pointer
  uintptr_t pc;              // host address of the next instruction word
  uint8_t status_high;       // SR bits 15-8: T (bit 7), S (bit 5), mask (bits 2-0)
  uint8_t single_step;       // the interpreter's own: not 0 while it runs one instruction only
  uint8_t flags;             // between runs N bit 3, Z bit 2, C bit 1, V bit 0 (*)
  uint8_t irq;               // pending interrupt level, 0 none
  uint32_t other_sp;         // stack pointer of the inactive mode
  uint32_t x_flag;           // between runs X in bit 29 (*)
  uint32_t interpreter_words[2];  // the interpreter's own
  // (*) While m68k_execute runs, the interpreter keeps the condition codes in
  // its own form in x_flag and interpreter_words, and flags is stale: a
  // callback called during a run reads neither.
  int32_t state_flags;       // bit 0 stopped, bit 1 trace pending, bit 2 in exception
  int32_t cycles;            // budget before a run, cycles left after it
  intptr_t mem_base;         // host address of the executable region minus its 68000 base

  uintptr_t (*check_pc)(uintptr_t pc);
  uint32_t (*read_byte)(uint32_t address);
  uint32_t (*read_word)(uint32_t address);
  uint32_t (*read_long)(uint32_t address);
  void (*write_byte)(uint32_t address, uint32_t value);
  void (*write_word)(uint32_t address, uint32_t value);
  void (*write_long)(uint32_t address, uint32_t value);
  uint32_t (*fetch_byte)(uint32_t address);
  uint32_t (*fetch_word)(uint32_t address);
  uint32_t (*fetch_long)(uint32_t address);
  int (*irq_callback)(int level);
  void (*reset_callback)();
  int (*unrecognised_callback)();

  // The interpreter's run-time bookkeeping.
  // Host bounds [fetch_start, fetch_limit) of the region check_pc selected.
  // The interpreter sets fetch_limit to 1 before each check_pc call;
  // check_pc stores its region's bounds there when it knows them, and when
  // it leaves fetch_limit at 1 the interpreter takes the 4 KB page of the new
  // 68000 address as the region. Sequential fetch that reaches fetch_limit, or an 8-bit branch
  // that leaves the bounds, calls check_pc again, so instruction words are
  // never read outside the region's host buffer.
  uintptr_t fetch_start;
  uintptr_t fetch_limit;
  // fetch_limit, or 0 while trace or a single step wants the run loop after
  // each instruction: the one test before an instruction goes on to the next.
  uintptr_t chain_limit;
  uint32_t ir;               // opcode of the last address error
  uint32_t opcode;           // opcode of the instruction running
};

inline constexpr int32_t m68k_state_stopped = 1;
inline constexpr int32_t m68k_state_trace_pending = 2;
inline constexpr int32_t m68k_state_exception = 4;

// Runs until the cycle count drops below zero, or STOP: takes an unmasked
// pending interrupt first (44 cycles), else runs the first instruction
// whatever the count; a stopped 68000 runs nothing and leaves the count 0.
void m68k_execute(m68k_cpu_context* context);
// Builds the 65,536-entry opcode table once; later calls do nothing.
void m68k_build_opcode_table();
