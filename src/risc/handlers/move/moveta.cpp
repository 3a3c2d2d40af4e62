// MOVETA Rs,Rd: Rd of the other bank = Rs.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void moveta_rule(JagRISCState* s) {
  s->alt_regs[D] = s->regs[S];
}

}  // namespace

JAGRISC_FAMILY(36, MOVETA, r, r, moveta_rule)
