// RORQ #n,Rd: rotate right by n (0: 32, a whole turn); C = old bit 31.
#include <bit>
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void rorq_rule(JagRISCState* s) {
  const uint32_t v = s->regs[D];
  s->c_flag = static_cast<uint8_t>(v >> 31);
  if constexpr (N == 0) {
    jagrisc::set_zn(s, v);
  } else {
    const uint32_t r = std::rotr(v, static_cast<int>(N));
    s->regs[D] = r;
    jagrisc::set_zn(s, r);
  }
}

}  // namespace

JAGRISC_FAMILY(29, RORQ, n, r, rorq_rule)
