// MOVE Rs,Rd with its look-ahead: a following LOADB, LOADW or LOAD (Rn) into
// Rs runs first, inside this step, and Rd receives the loaded value.
#include "risc/risc_family.h"

namespace {

// Out of line, so that a plain MOVE stays a leaf.
[[gnu::noinline]] void move_after_load(JagRISCState* s, uint32_t source, uint32_t destination) {
  const uint32_t ir = s->ir;
  jagrisc::run_one(s);
  s->ir = ir;
  s->regs[destination] = s->regs[source];
}

template <uint32_t S, uint32_t D>
inline void move_rule(JagRISCState* s) {
  const uint32_t next = JagRISC_FetchWord(s, s->pc) & 0xFC1F;
  if (next == (0x9C00 | S) || next == (0xA000 | S) || next == (0xA400 | S)) return move_after_load(s, S, D);
  if constexpr (S != D) s->regs[D] = s->regs[S];
}

}  // namespace

JAGRISC_FAMILY(34, MOVE, r, r, move_rule)
