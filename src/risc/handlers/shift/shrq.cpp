// SHRQ #n,Rd: logical right shift by n (0: 32, clearing Rd); C = old bit 0.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void shrq_rule(JagRISCState* s) {
  if constexpr (N == 0) {
    const uint32_t v = s->regs[D];
    s->regs[D] = 0;
    s->c_flag = static_cast<uint8_t>(v & 1u);
    s->z_flag = 1;
    s->n_flag = 0;
  } else {
    jagrisc::shift_right_setting_flags<N>(s, s->regs[D]);
  }
}

}  // namespace

JAGRISC_FAMILY(25, SHRQ, n, r, shrq_rule)
