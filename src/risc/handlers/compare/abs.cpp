// ABS Rd: the magnitude of Rd (0x80000000 stays); C is the old bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void abs_rule(JagRISCState* s) {
  const uint32_t v = s->regs[D];
  if (v < 0x80000000u) {
    s->z_flag = v == 0;
    s->c_flag = 0;
    s->n_flag = 0;
    return;
  }
  const uint32_t r = 0u - v;
  s->regs[D] = r;
  s->z_flag = 0;
  s->c_flag = 1;
  s->n_flag = static_cast<uint8_t>(r >> 31);
}

}  // namespace

JAGRISC_FAMILY(22, ABS, x, r, abs_rule)
