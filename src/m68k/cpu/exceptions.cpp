// Exception processing: group 0 (address error), group 1 and 2 traps,
// illegal and unimplemented opcodes, privilege violation, trace and
// interrupts; and program-counter loading through check_pc.
#include "m68k/cpu/exceptions.h"

namespace m68k {

// If the bounds are known, jump_to reloads the fetch region through check_pc. The second test is
// not an else because it is made again after that call, which may itself leave the bounds unknown.
void refill_fetch(Ctx* c) {
  if (c->fetch_limit != bounds_unknown) jump_to(c, pc_address(c));
  if (c->fetch_limit == bounds_unknown) {
    // No bounds from check_pc: the 4 KB page of the program counter.
    const uint32_t offset = pc_address(c) & 0xFFFu;
    c->fetch_start = c->pc - offset;
    c->fetch_limit = c->fetch_start + 0x1000u;
    update_chain_limit(c);
  }
}

// A data access stacks the pc of the word after the last extension word
// fetched, less 2; a prefetch from an odd jump target stacks the target
// less 4.
void raise_address_error(Ctx* c, uint32_t address, uint16_t access) {
  const uint32_t stacked_pc = (access & access_target) ? address - 4 : pc_address(c) - 2;
  throw AddressFault{address, stacked_pc, access};
}

// The same fault, with a stacked pc supplied by the caller.
void raise_address_error_at(uint32_t address, uint16_t access, uint32_t stacked_pc) {
  throw AddressFault{address, stacked_pc, access};
}

namespace {

inline void enter_supervisor(Ctx* c) {
  // Sets supervisor and clears trace, so the handler's first instruction is not traced.
  set_status_high(c, (c->status_high | sr_supervisor) & ~sr_trace);
}

inline void load_vector(Ctx* c, uint32_t vector) {
  // Vector n is read at n*4; vector 3 reads address 0x0C. Clearing the low bit keeps the target
  // even.
  const uint32_t target = c->read_long(vector * 4);
  jump_to(c, target & ~1u);
}

}  // namespace

void enter_exception(Ctx* c, uint32_t vector, uint32_t stacked_pc) {
  // The status register is read before supervisor mode is entered, so the frame holds the
  // interrupted state.
  const uint32_t sr = get_sr(c);
  c->state_flags |= m68k_state_exception;
  enter_supervisor(c);
  // The 6-byte frame has the status register at sp and the pc at sp+2.
  const uint32_t sp = c->a[7] - 6;
  c->a[7] = sp;
  c->write_long(sp + 2, stacked_pc);
  c->write_word(sp, sr);
  load_vector(c, vector);
  c->state_flags &= ~m68k_state_exception;
}

void address_error(Ctx* c, const AddressFault& f) {
  const uint32_t sr = get_sr(c);
  // For example, a supervisor program fetch gives fc 4|2 = 6.
  const uint32_t fc = (supervisor(c) ? 4u : 0u) | ((f.access & access_program) ? 2u : 1u);
  const uint32_t status = (c->ir & 0xFFE0u) | (f.access & (access_read | access_not_data)) | fc;
  c->state_flags |= m68k_state_exception;
  enter_supervisor(c);
  // The 14-byte frame holds, from sp: status word, fault address, ir, status register, pc.
  const uint32_t sp = c->a[7] - 14;
  c->a[7] = sp;
  c->write_long(sp + 10, f.stacked_pc);
  c->write_word(sp + 8, sr);
  c->write_word(sp + 6, c->ir);
  c->write_long(sp + 2, f.address);
  c->write_word(sp, status);
  load_vector(c, 3);
  c->state_flags &= ~m68k_state_exception;
  c->cycles -= 50;
}

void privilege_violation(Ctx* c) {
  enter_exception(c, 8, pc_address(c) - 2);
  c->cycles -= 34;
}

void trap_exception(Ctx* c, uint32_t vector, int32_t cycles) {
  enter_exception(c, vector, pc_address(c));
  c->cycles -= cycles;
}

void illegal_instruction(Ctx* c) {
  // A nonzero result from the callback means the opcode was handled. Only 4 cycles are charged and
  // no exception is taken.
  if (c->unrecognised_callback && c->unrecognised_callback() != 0) {
    c->cycles -= 4;
    return;
  }
  enter_exception(c, 4, pc_address(c) - 2);
  c->cycles -= 34;
}

void line_exception(Ctx* c, uint32_t op) {
  // Opcodes 0xAxxx take vector 10; all others take vector 11.
  enter_exception(c, (op >> 12) == 0xA ? 10 : 11, pc_address(c) - 2);
  c->cycles -= 34;
}

void trace_exception(Ctx* c) {
  c->state_flags &= ~m68k_state_trace_pending;
  enter_exception(c, 9, pc_address(c));
  c->cycles -= 34;
}

void take_interrupt(Ctx* c) {
  // Levels above 7 are clamped to 7.
  const uint32_t level = c->irq < 7 ? c->irq : 7u;
  const uint32_t sr = get_sr(c);
  c->state_flags |= m68k_state_exception;
  set_status_high(c, (((c->status_high | sr_supervisor) & ~sr_trace) & ~7u) | level);
  c->a[7] -= 4;
  c->write_long(c->a[7], pc_address(c));
  c->a[7] -= 2;
  c->write_word(c->a[7], sr);
  c->state_flags &= ~(m68k_state_stopped | m68k_state_trace_pending);
  int vector = c->irq_callback ? c->irq_callback(static_cast<int>(level)) : -1;
  // -1 asks for the autovector 24+level, so level 3 gives 27. -2 gives vector 24.
  if (vector == -1) vector = 24 + static_cast<int>(level);
  else if (vector == -2) vector = 24;
  load_vector(c, static_cast<uint32_t>(vector) & 0xFFu);
  c->state_flags &= ~m68k_state_exception;
  c->cycles -= 44;
}

void check_interrupt(Ctx* c) {
  // Only taken while the cycle count is not negative.
  if (c->cycles >= 0 && interrupt_ready(c)) take_interrupt(c);
}

}  // namespace m68k
