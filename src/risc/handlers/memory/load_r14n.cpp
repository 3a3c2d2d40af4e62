// LOAD (R14+n),Rd: the long at R14 + 4n (n = 0: 128).
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult load_r14n_rule(JagRISCState* s) {
  return memory_group::long_load<D>(s, s->regs[14] + memory_group::offset_bytes(F));
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(43, LOAD_R14N, n, r, load_r14n_rule)
