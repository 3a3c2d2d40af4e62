// LOAD (R15+Rn),Rd: the long at R15 + Rn.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult load_r15r_rule(JagRISCState* s) {
  return memory_group::long_load<D>(s, s->regs[15] + s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(59, LOAD_R15R, r, r, load_r15r_rule)
