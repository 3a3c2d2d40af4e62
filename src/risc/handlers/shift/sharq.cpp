// SHARQ #n,Rd: arithmetic right shift by n (0: 32); C = old bit 0.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void sharq_rule(JagRISCState* s) {
  // A count of 32 gives what 31 gives: every bit a copy of bit 31.
  constexpr uint32_t count = N == 0 ? 31 : N;
  jagrisc::shift_right_arithmetic_setting_flags<count>(s, s->regs[D]);
}

}  // namespace

JAGRISC_FAMILY(27, SHARQ, n, r, sharq_rule)
