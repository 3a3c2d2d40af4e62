// STORE Rd,(R14+Rn): Rd as a long at R14 + Rn.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult store_r14r_rule(JagRISCState* s) {
  return memory_group::long_store<D>(s, s->regs[14] + s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(60, STORE_R14R, r, r, store_r14r_rule)
