// SUBQ #q,Rd: Rd -= q (1 to 32), carry = borrow.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void subq_rule(JagRISCState* s) {
  constexpr uint32_t q = jagrisc::quick_count(N);
  const uint32_t d = s->regs[D];
  const uint32_t r = d - q;
  s->c_flag = d < q;
  jagrisc::set_zn(s, r);
  s->regs[D] = r;
}

}  // namespace

JAGRISC_FAMILY(6, SUBQ, n, r, subq_rule)
