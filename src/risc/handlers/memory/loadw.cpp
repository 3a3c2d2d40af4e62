// LOADW (Rs),Rd: bits 15-0 of the word read at Rs, zero-extended; no flags.
#include "risc/handlers/memory/memory.h"

namespace {

template <uint32_t S, uint32_t D>
inline void loadw_rule(JagRISCState* s) {
  s->regs[D] = bus_read16(s->regs[S]) & 0xFFFFu;
}

}  // namespace

JAGRISC_FAMILY(40, LOADW, r, r, loadw_rule)
