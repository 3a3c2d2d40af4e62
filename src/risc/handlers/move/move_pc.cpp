// MOVE PC,Rd: Rd = the instruction's own address - 2.
#include "risc/risc_family.h"

namespace {

template <uint32_t F1, uint32_t D>
inline void move_pc_rule(JagRISCState* s) {
  s->regs[D] = s->pc - 4;
}

}  // namespace

JAGRISC_FAMILY(51, MOVE_PC, x, r, move_pc_rule)
