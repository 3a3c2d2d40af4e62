// STORE Rd,(Rs): Rd as a long at Rs.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline void store_rule(JagRISCState* s) {
  memory_group::long_store<D>(s, s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY(47, STORE, r, r, store_rule)
