// STORE Rd,(R14+n): Rd as a long at R14 + 4n (n = 0: 128).
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult store_r14n_rule(JagRISCState* s) {
  return memory_group::long_store<D>(s, s->regs[14] + memory_group::offset_bytes(F));
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(49, STORE_R14N, n, r, store_r14n_rule)
