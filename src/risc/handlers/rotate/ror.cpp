// ROR Rs,Rd: rotate right by Rs & 31; C = old bit 31.
#include <bit>
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void ror_rule(JagRISCState* s) {
  const uint32_t v = s->regs[D];
  const uint32_t r = std::rotr(v, static_cast<int>(s->regs[S] & 31u));
  s->c_flag = static_cast<uint8_t>(v >> 31);
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(28, ROR, r, r, ror_rule)
