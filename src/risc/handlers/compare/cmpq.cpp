// CMPQ #n,Rd: as CMP with the raw field 0-31 (not 32, not sign-extended).
#include "risc/handlers/compare/compare.h"

namespace {

template <uint32_t N, uint32_t D>
inline void cmpq_rule(JagRISCState* s) {
  compare_group::compare(s, s->regs[D], N);
}

}  // namespace

JAGRISC_FAMILY(31, CMPQ, n, r, cmpq_rule)
