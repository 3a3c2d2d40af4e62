// ADDC Rs,Rd: Rd += Rs + carry, carry out of the 33-bit sum.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void addc_rule(JagRISCState* s) {
  // At most one of the two additions can carry.
  uint32_t sum, r;
  const bool carry = __builtin_add_overflow(s->regs[D], s->regs[S], &sum);
  const bool carry_in = __builtin_add_overflow(sum, uint32_t{s->c_flag}, &r);
  jagrisc::set_znc(s, r, carry || carry_in);
  s->regs[D] = r;
}

}  // namespace

JAGRISC_FAMILY(1, ADDC, r, r, addc_rule)
