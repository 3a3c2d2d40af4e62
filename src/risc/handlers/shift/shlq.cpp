// SHLQ #n,Rd: field 1 holds 32 minus the count (0: 32, clearing Rd); C = old bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t F, uint32_t D>
inline void shlq_rule(JagRISCState* s) {
  if constexpr (F == 0) {
    const uint32_t v = s->regs[D];
    s->regs[D] = 0;
    s->c_flag = static_cast<uint8_t>(v >> 31);
    s->z_flag = 1;
    s->n_flag = 0;
  } else {
    jagrisc::shift_left_setting_flags<32 - F>(s, s->regs[D]);
  }
}

}  // namespace

JAGRISC_FAMILY(24, SHLQ, n, r, shlq_rule)
