// MOVEQ #n,Rd: Rd = n (0 to 31).
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void moveq_rule(JagRISCState* s) {
  s->regs[D] = N;
}

}  // namespace

JAGRISC_FAMILY(35, MOVEQ, n, r, moveq_rule)
