// STORE Rd,(R15+Rn): Rd as a long at R15 + Rn.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult store_r15r_rule(JagRISCState* s) {
  return memory_group::long_store<D>(s, s->regs[15] + s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(61, STORE_R15R, r, r, store_r15r_rule)
