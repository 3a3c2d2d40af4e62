// ADDC Rs,Rd: Rd += Rs + carry, carry out of the 33-bit sum.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void addc_rule(JagRISCState* s) {
  jagrisc::add_with_carry_setting_flags(s, s->regs[D], s->regs[S]);
}
}  // namespace

JAGRISC_FAMILY(1, ADDC, r, r, addc_rule)
