// ADDQT #q,Rd: Rd += q (1 to 32), flags untouched.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void addqt_rule(JagRISCState* s) {
  s->regs[D] += jagrisc::quick_count(N);
}

}  // namespace

JAGRISC_FAMILY(3, ADDQT, n, r, addqt_rule)
