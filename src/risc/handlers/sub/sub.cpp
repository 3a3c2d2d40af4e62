// SUB Rs,Rd: Rd -= Rs, carry = borrow.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void sub_rule(JagRISCState* s) {
  if constexpr (S == D) {
    s->c_flag = 0;
    s->z_flag = 1;
    s->n_flag = 0;
    s->regs[D] = 0;
  } else {
    const uint32_t d = s->regs[D];
    const uint32_t src = s->regs[S];
    const uint32_t r = d - src;
    s->c_flag = d < src;
    jagrisc::set_zn(s, r);
    s->regs[D] = r;
  }
}

}  // namespace

JAGRISC_FAMILY(4, SUB, r, r, sub_rule)
