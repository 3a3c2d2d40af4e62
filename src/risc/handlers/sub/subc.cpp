// SUBC Rs,Rd: Rd = Rd - Rs + carry; carry = borrow of Rd - Rs alone.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void subc_rule(JagRISCState* s) {
  if constexpr (S == D) {
    const uint8_t c = s->c_flag;
    s->c_flag = 0;
    s->z_flag = c == 0;
    s->n_flag = 0;
    s->regs[D] = c;
  } else {
    jagrisc::sub_adding_carry_setting_flags(s, s->regs[D], s->regs[S]);
  }
}

}  // namespace

JAGRISC_FAMILY(5, SUBC, r, r, subc_rule)
