// NOP: nothing at all.
#include "risc/risc_family.h"

namespace {

template <uint32_t F1, uint32_t F2>
inline void nop_rule(JagRISCState*) {}

}  // namespace

JAGRISC_FAMILY(57, NOP, x, x, nop_rule)
