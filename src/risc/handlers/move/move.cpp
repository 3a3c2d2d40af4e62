// MOVE Rs,Rd with its look-ahead: a following LOADB, LOADW or LOAD (Rn) into
// Rs runs first, inside this step, and Rd receives the loaded value.
#include <bit>

#include "risc/risc_family.h"

namespace {

// Out of line, so that a plain MOVE stays a leaf. ir ends as the MOVE's own
// word, which the run loop need not store before a MOVE.
[[gnu::noinline]] void move_after_load(JagRISCState* s, uint32_t source, uint32_t destination) {
  jagrisc::run_one(s);
  s->ir = 0x8800 | source << 5 | destination;
  s->regs[destination] = s->regs[source];
}

// LOADB, LOADW or LOAD (opcodes 39 to 41) with S in field 2: the word less
// that of LOADB into S, field 1 masked off, is 0, 0x400 or 0x800.
template <uint32_t S>
constexpr bool loads_into(uint32_t word) {
  return std::rotr((word & 0xFC1F) - (0x9C00 | S), 10) <= 2;
}
static_assert(loads_into<3>(0x9C03) && loads_into<3>(0xA3E3) && loads_into<3>(0xA403));
static_assert(!loads_into<3>(0x9803) && !loads_into<3>(0xA803) && !loads_into<3>(0xA404) && !loads_into<3>(0xA402));

template <uint32_t S, uint32_t D>
inline void move_rule(JagRISCState* s) {
  if (loads_into<S>(JagRISC_FetchWord(s, s->pc))) return move_after_load(s, S, D);
  if constexpr (S != D) s->regs[D] = s->regs[S];
}

}  // namespace

JAGRISC_FAMILY(34, MOVE, r, r, move_rule)
