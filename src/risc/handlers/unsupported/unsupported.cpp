// The eight opcodes that are not carried out: every word ends the process
// with status -1 and no message, on the GPU and on the DSP alike.
#include <cstdlib>

#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t>
[[noreturn]] inline void unsupported_rule(JagRISCState*) {
  std::exit(-1);
}

}  // namespace

JAGRISC_FAMILY(32, SAT8, x, x, unsupported_rule)
JAGRISC_FAMILY(42, LOADP, x, x, unsupported_rule)
JAGRISC_FAMILY(48, STOREP, x, x, unsupported_rule)
JAGRISC_FAMILY(54, MMULT, x, x, unsupported_rule)
JAGRISC_FAMILY(55, MTOI, x, x, unsupported_rule)
JAGRISC_FAMILY(56, NORMI, x, x, unsupported_rule)
JAGRISC_FAMILY(62, SAT24, x, x, unsupported_rule)
JAGRISC_FAMILY(63, PACKUNPACK, x, x, unsupported_rule)
