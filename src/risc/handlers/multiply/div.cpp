// DIV Rs,Rd: Rd /= Rs unsigned, remainder kept; divctrl bit 0 selects 16.16.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void div_rule(JagRISCState* s) {
  const uint32_t divisor = s->regs[S];
  if (divisor == 0) {
    s->remainder = 0;
    s->regs[D] = 0;
    return;
  }
  const uint32_t dividend = s->regs[D];
  if ((s->divctrl & 1u) == 0) {
    s->remainder = dividend % divisor;
    s->regs[D] = dividend / divisor;
    return;
  }
  // 16.16: the dividend sign-extended to 64 bits, scaled by 65536, divided
  // as an unsigned number; the quotient keeps its low 32 bits.
  const uint64_t n = static_cast<uint64_t>(int64_t{static_cast<int32_t>(dividend)}) << 16;
  s->remainder = static_cast<uint32_t>(n % divisor);
  s->regs[D] = static_cast<uint32_t>(n / divisor);
}

}  // namespace

JAGRISC_FAMILY(21, DIV, r, r, div_rule)
