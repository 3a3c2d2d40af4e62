// MOVEFA Rs,Rd: Rd = Rs of the other bank.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void movefa_rule(JagRISCState* s) {
  s->regs[D] = s->alt_regs[S];
}

}  // namespace

JAGRISC_FAMILY(37, MOVEFA, r, r, movefa_rule)
