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
    jagrisc::sub_setting_flags(s, s->regs[D], s->regs[S]);
  }
}

}  // namespace

JAGRISC_FAMILY(4, SUB, r, r, sub_rule)
