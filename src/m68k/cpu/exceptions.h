// Exception entry points used by the run loop.
#pragma once

#include "m68k/cpu/cpu_core.h"

namespace m68k {

void address_error(Ctx* c, const AddressFault& f);
void trace_exception(Ctx* c);
void take_interrupt(Ctx* c);

inline bool interrupt_ready(const Ctx* c) {
  return c->irq != 0 && (c->irq >= 7 || c->irq > (c->status_high & 7u));
}

}  // namespace m68k
