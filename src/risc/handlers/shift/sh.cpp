// SH Rs,Rd: a count of 0 or more shifts right, a negative one left by -count.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void sh_rule(JagRISCState* s) {
  const uint32_t k = s->regs[S];
  const uint32_t v = s->regs[D];
  uint32_t r;
  if (k < 32) {
    r = v >> k;
    s->c_flag = static_cast<uint8_t>(v & 1u);
  } else if (k > 0u - 32) {  // -31 to -1
    r = v << (0u - k);
    s->c_flag = static_cast<uint8_t>(v >> 31);
  } else {  // every bit shifted out
    r = 0;
    s->c_flag = static_cast<uint8_t>(k < 0x80000000u ? v & 1u : v >> 31);
  }
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}
}  // namespace

JAGRISC_FAMILY(23, SH, r, r, sh_rule)
