// STOREB Rd,(Rs): the low byte of Rd at Rs.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t S, uint32_t D>
inline void storeb_rule(JagRISCState* s) {
  bus_write8(s->regs[S], s->regs[D]);
}

}  // namespace

JAGRISC_FAMILY(45, STOREB, r, r, storeb_rule)
