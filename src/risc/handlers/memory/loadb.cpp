// LOADB (Rs),Rd: the byte at Rs, zero-extended; no flags.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t S, uint32_t D>
inline void loadb_rule(JagRISCState* s) {
  s->regs[D] = bus_read8(s->regs[S]);
}

}  // namespace

JAGRISC_FAMILY(39, LOADB, r, r, loadb_rule)
