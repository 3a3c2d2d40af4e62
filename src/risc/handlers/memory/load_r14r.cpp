// LOAD (R14+Rn),Rd: the long at R14 + Rn.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult load_r14r_rule(JagRISCState* s) {
  return memory_group::long_load<D>(s, s->regs[14] + s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(58, LOAD_R14R, r, r, load_r14r_rule)
