// STORE Rd,(R15+n): Rd as a long at R15 + 4n (n = 0: 128).
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult store_r15n_rule(JagRISCState* s) {
  return memory_group::long_store<D>(s, s->regs[15] + memory_group::offset_bytes(F));
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(50, STORE_R15N, n, r, store_r15n_rule)
