// STORE Rd,(Rs): Rd as a long at Rs.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult store_rule(JagRISCState* s) {
  return memory_group::long_store<D>(s, s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(47, STORE, r, r, store_rule)
