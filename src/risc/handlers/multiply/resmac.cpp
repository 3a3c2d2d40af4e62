// RESMAC Rd: Rd = the low word of the accumulator.
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void resmac_rule(JagRISCState* s) {
  s->regs[D] = s->mac_lo;
}

}  // namespace

JAGRISC_FAMILY(19, RESMAC, x, r, resmac_rule)
