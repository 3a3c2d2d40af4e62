// SHA Rs,Rd: a negative count shifts left by -count; 0 or more ends the process.
#include <cstdlib>
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void sha_rule(JagRISCState* s) {
  const uint32_t k = s->regs[S];
  if (k < 0x80000000u) std::exit(-1);  // the right shift is not implemented
  const uint32_t v = s->regs[D];
  const uint32_t m = 0u - k;
  // The count 0x80000000 negates to itself and shifts by nothing.
  const uint32_t r = k == 0x80000000u ? v : (m > 31 ? 0u : v << m);
  s->c_flag = static_cast<uint8_t>(v >> 31);
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(26, SHA, r, r, sha_rule)
