// ADDC Rs,Rd: Rd += Rs + carry, carry out of the 33-bit sum.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void addc_rule(JagRISCState* s) {
  const uint64_t sum = uint64_t{s->regs[D]} + s->regs[S] + s->c_flag;
  const uint32_t r = static_cast<uint32_t>(sum);
  s->regs[D] = r;
  s->c_flag = static_cast<uint8_t>(sum >> 32);
  jagrisc::set_zn(s, r);
}
}  // namespace

JAGRISC_FAMILY(1, ADDC, r, r, addc_rule)
