// RORQ #n,Rd: rotate right by n (0: 32, a whole turn); C = old bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void rorq_rule(JagRISCState* s) {
  if constexpr (N == 0) {
    const uint32_t v = s->regs[D];
    s->c_flag = static_cast<uint8_t>(v >> 31);
    jagrisc::set_zn(s, v);
  } else {
    jagrisc::rotate_right_setting_flags(s, s->regs[D], N);
  }
}

}  // namespace

JAGRISC_FAMILY(29, RORQ, n, r, rorq_rule)
