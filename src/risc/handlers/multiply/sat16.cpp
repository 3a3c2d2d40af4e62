// SAT16 Rd (SAT16S on the DSP): clamps signed Rd to 0-0xFFFF; C and N 0.
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void sat16_rule(JagRISCState* s) {
  const int32_t v = static_cast<int32_t>(s->regs[D]);
  const uint32_t r = v < 0 ? 0u : (v > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(v));
  s->regs[D] = r;
  s->z_flag = r == 0;
  s->c_flag = 0;
  s->n_flag = 0;
}

}  // namespace

JAGRISC_FAMILY(33, SAT16, x, r, sat16_rule)
