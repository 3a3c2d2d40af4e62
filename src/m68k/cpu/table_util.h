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
// The entry stores its opcode in the context for the handler to take again
// after a bus call and for an address error's frame; with Registers, for a
// handler that only uses registers and the instruction stream (no bus
// access, exception or fault), it does not.
template <Handler H, bool Registers = false>
void chained(Ctx* c, uint32_t op) {
  if constexpr (!Registers) c->opcode = op;
  H(c, op);
#if defined(__arm__)
  // Both tests with one branch: the count's sign compared only while the
  // program counter is below the limit.
  const uintptr_t pc = c->pc;
  bool stop;
  asm("cmp %1, %2\n\tcmpcc %3, #0x80000000" : "=@cccs"(stop) : "r"(pc), "r"(c->chain_limit), "r"(c->cycles));
  if (stop) [[unlikely]]
    return;
  // The next entry's address held in r3: otherwise GCC routes it through
  // lr, which leaf handlers then save and restore around the jump.
  const uint32_t next = code_word(pc);
  register Handler h asm("r3") = opcode_table[next];
  asm("" : "+r"(h));
  c->pc = pc + 2;
  return h(c, next);
#else
  if (c->cycles < 0 || c->pc >= c->chain_limit) [[unlikely]]
    return;
  const uintptr_t next = code_word(c->pc);
  c->pc += 2;
  return opcode_table[next](c, static_cast<uint32_t>(next));
#endif
}

template <Handler H>
inline constexpr Handler entry = &chained<H>;
// The entry of a handler that only uses registers and the instruction stream.
template <Handler H>
inline constexpr Handler register_entry = &chained<H, true>;

// Operands of these modes are registers or come from the instruction stream.
inline constexpr bool register_mode(int m) { return m == DN || m == AN || m == IMM; }

// {entry<f.template operator()<0>()>, ..., entry<f.template operator()<N-1>()>}
template <int N, typename F>
constexpr std::array<Handler, N> handler_array(F) {
  return []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<Handler, N>{entry<F{}.template operator()<I>()>...};
  }(std::make_integer_sequence<int, N>{});
}
// The same, with register_entry for the handlers where
// registers.template operator()<I>() is true.
template <int N, typename F, typename R>
constexpr std::array<Handler, N> handler_array(F, R) {
  return []<int... I>(std::integer_sequence<int, I...>) {
    return std::array<Handler, N>{&chained<F{}.template operator()<I>(), R{}.template operator()<I>()>...};
  }(std::make_integer_sequence<int, N>{});
}

}  // namespace m68k
