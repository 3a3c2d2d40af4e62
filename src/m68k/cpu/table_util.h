// Compile-time generation of the opcode table's entries.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

#include "m68k/cpu/cpu_core.h"

namespace m68k {

// An opcode table entry: handler H, then, while the count lasts and nothing
// needs the run loop (trace, a single step, the end of the fetch region), the
// next instruction's entry as a tail call, so that the run loop is passed
// once per run of instructions rather than once per instruction. A stopping
// instruction leaves the count negative. Optimised builds turn the call into
// a jump; unoptimised ones nest at most one frame per instruction of the run.
template <Handler H>
void chained(Ctx* c, uint32_t op) {
  H(c, op);
#if defined(__arm__)
  const uintptr_t pc = c->pc;
  bool stop;
#if !defined(__thumb__)
  // Both tests with one branch: the count's sign compared only while the
  // program counter is below the limit.
  asm("cmp %1, %2\n\tcmpcc %3, #0x80000000" : "=@cccs"(stop) : "r"(pc), "r"(c->chain_limit), "r"(c->cycles));
#else
  stop = c->cycles < 0 || pc >= c->chain_limit;
#endif
  if (stop) [[unlikely]]
    return;
  // The next entry's address held in r3: otherwise GCC routes it through
  // lr, which leaf handlers then save and restore around the jump.
  const uint32_t next = code_word(pc);
  register Handler h asm("r3") = opcode_table[next];
  asm("" : "+r"(h));
  c->opcode = next;
  c->pc = pc + 2;
  return h(c, next);
#else
  if (c->cycles < 0 || c->pc >= c->chain_limit) [[unlikely]]
    return;
  const uintptr_t next = code_word(c->pc);
  c->pc += 2;
  c->opcode = static_cast<uint32_t>(next);
  return opcode_table[next](c, static_cast<uint32_t>(next));
#endif
}

template <Handler H>
inline constexpr Handler entry = &chained<H>;

// {entry<f.template operator()<0>()>, ..., entry<f.template operator()<N-1>()>}
template <int N, typename F>
constexpr std::array<Handler, N> handler_array(F) {
  return []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<Handler, N>{entry<F{}.template operator()<I>()>...};
  }(std::make_integer_sequence<int, N>{});
}

}  // namespace m68k
