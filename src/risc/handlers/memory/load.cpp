// LOAD (Rs),Rd: the long at Rs.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t F, uint32_t D>
inline RiscHandlerResult load_rule(JagRISCState* s) {
  return memory_group::long_load<D>(s, s->regs[F]);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(41, LOAD, r, r, load_rule)
