// SH Rs,Rd: a count of 0 or more shifts right, a negative one left by -count.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void sh_rule(JagRISCState* s) {
  const uint32_t k = s->regs[S];
  const uint32_t v = s->regs[D];
  uint32_t r;
  if (k < 0x80000000u) {
    r = k > 31 ? 0u : v >> k;
    s->c_flag = static_cast<uint8_t>(v & 1u);
  } else {
    const uint32_t m = 0u - k;  // 1 to 0x80000000
    r = m > 31 ? 0u : v << m;
    s->c_flag = static_cast<uint8_t>(v >> 31);
  }
  jagrisc::set_zn(s, r);
  s->regs[D] = r;
}

}  // namespace

JAGRISC_FAMILY(23, SH, r, r, sh_rule)
