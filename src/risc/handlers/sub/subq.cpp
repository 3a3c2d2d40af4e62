// SUBQ #q,Rd: Rd -= q (1 to 32), carry = borrow.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void subq_rule(JagRISCState* s) {
  constexpr uint32_t q = jagrisc::quick_count(N);
  jagrisc::sub_setting_flags(s, s->regs[D], q);
}

}  // namespace

JAGRISC_FAMILY(6, SUBQ, n, r, subq_rule)
