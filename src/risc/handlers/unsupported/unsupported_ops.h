// The eight opcodes that are not carried out: every word ends the process
// with status -1 and no message, on either processor.
#pragma once

#include <cstdlib>

#include "risc/risc.h"

namespace risc_ops {

template <unsigned Opcode>
struct unsupported {
  template <unsigned, unsigned>
  [[noreturn]] static void run(JagRISCState&) {
    std::exit(-1);
  }
};

using SAT8 = unsupported<32>;
using LOADP = unsupported<42>;
using STOREP = unsupported<48>;
using MMULT = unsupported<54>;
using MTOI = unsupported<55>;
using NORMI = unsupported<56>;
using SAT24 = unsupported<62>;
using PACKUNPACK = unsupported<63>;

}  // namespace risc_ops
