// MOVEI #imm,Rd: the two following words, low half first.
#include "risc/risc_family.h"

namespace {

template <uint32_t F1, uint32_t D>
inline void movei_rule(JagRISCState* s) {
  const uint32_t p = s->pc;
  const uint32_t lo = JagRISC_FetchWord(s, p);
  const uint32_t hi = JagRISC_FetchWord(s, p + 2);
  s->pc = p + 4;
  s->regs[D] = hi << 16 | lo;
}

}  // namespace

JAGRISC_FAMILY(38, MOVEI, x, r, movei_rule)
