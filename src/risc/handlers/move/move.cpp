// MOVE Rs,Rd with its look-ahead: a following LOADB, LOADW or LOAD (Rn) into
// Rs runs first, inside this step, and Rd receives the loaded value.
#include "risc/risc_family.h"

namespace {

// Out of line, so that a plain MOVE stays a leaf. ir ends as the MOVE's own
// word, which the run loop need not store before a MOVE. On ARM hosts the
// result is a null pointer, which tells the run loop that pc may have moved.
[[gnu::noinline]] RiscHandlerResult move_after_load(JagRISCState* s, uint32_t source, uint32_t destination) {
  jagrisc::run_one(s);
  s->ir = risc_word(risc_opcode::MOVE, source, destination);
  s->regs[destination] = s->regs[source];
#if defined(__arm__)
  return nullptr;
#endif
}

// The word at pc: in the local RAM that holds pc (where the MOVE itself came
// from), 0 past its end. The GPU's RAM is tested first, without the window
// that fetch_offset names.
[[gnu::always_inline]] inline uint32_t next_word(JagRISCState* s) {
  const uint32_t pc = s->pc;
  if (pc - gpu_local_ram_base < gpu_local_ram_size) [[likely]] return load_host_word(gpu_local_ram, pc - gpu_local_ram_base);
  return JagRISC_FetchWord(s, pc);
}

// LOADB, LOADW or LOAD (consecutive opcodes) with S in field 2: the word
// less the first LOADB word is below three opcodes' worth, and field 2 (its
// low five bits) is S. The opcode test comes first: it rejects most words.
static_assert(risc_opcode::LOADW == risc_opcode::LOADB + 1 && risc_opcode::LOAD == risc_opcode::LOADB + 2);
template <uint32_t S>
constexpr bool loads_into(uint32_t word) {
  return word - risc_word(risc_opcode::LOADB, 0, 0) < risc_words_per_opcode * 3 && (word & 31) == S;
}
static_assert(loads_into<3>(risc_word(risc_opcode::LOADB, 0, 3)) && loads_into<3>(risc_word(risc_opcode::LOADW, 31, 3)) &&
              loads_into<3>(risc_word(risc_opcode::LOAD, 0, 3)) && loads_into<0>(risc_word(risc_opcode::LOAD, 31, 0)));
static_assert(!loads_into<3>(risc_word(risc_opcode::MOVEI, 0, 3)) && !loads_into<3>(risc_word(risc_opcode::LOADP, 0, 3)) &&
              !loads_into<3>(risc_word(risc_opcode::LOAD, 0, 4)) && !loads_into<3>(risc_word(risc_opcode::LOAD, 0, 2)) &&
              !loads_into<31>(risc_word(risc_opcode::LOADW, 31, 0)) && !loads_into<0>(risc_word(risc_opcode::LOADB, 0, 31)) &&
              !loads_into<0>(risc_word(risc_opcode::MOVEI, 31, 0)));

template <uint32_t S, uint32_t D>
inline RiscHandlerResult move_rule(JagRISCState* s) {
  if (loads_into<S>(next_word(s))) [[unlikely]] return move_after_load(s, S, D);
  if constexpr (S != D) s->regs[D] = s->regs[S];
  return static_cast<RiscHandlerResult>(s);
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(34, MOVE, r, r, move_rule)
