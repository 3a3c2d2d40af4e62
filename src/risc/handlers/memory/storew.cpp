// STOREW Rd,(Rs): bits 15-0 of Rd at Rs; the writer never sees bits 31-16.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t S, uint32_t D>
inline void storew_rule(JagRISCState* s) {
  bus_write16(s->regs[S], s->regs[D] & 0xFFFFu);
}

}  // namespace

JAGRISC_FAMILY(46, STOREW, r, r, storew_rule)
