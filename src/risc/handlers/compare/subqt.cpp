// SUBQT #q,Rd: Rd -= q (field 0 stands for 32); no flag changes.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void subqt_rule(JagRISCState* s) {
  s->regs[D] -= jagrisc::quick_count(N);
}

}  // namespace

JAGRISC_FAMILY(7, SUBQT, n, r, subqt_rule)
