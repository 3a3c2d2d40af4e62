// Instruction families: one rule per opcode, expanded into 1,024 handlers.
//
// Adding a family:
//  1. Create src/risc/handlers/<group>/ with one source file per family and a
//     CMakeLists.txt that registers each file with the families it defines:
//         jagrisc_family(and.cpp AND)
//     The build finds every handlers/<group>/CMakeLists.txt by itself and
//     stops when an opcode of risc_opcodes.h has no registered family.
//  2. In the source, write the rule once as a template over the two operand
//     fields (field 1 = bits 9-5, field 2 = bits 4-0) and expand it:
//         template <uint32_t S, uint32_t D>
//         inline void and_rule(JagRISCState* state) { ... }
//         JAGRISC_FAMILY(9, AND, r, r, and_rule)
//     The opcode, family name and field tags must match risc_opcodes.h (checked
//     at compile time). This defines extern "C" JagRISC_AND_r<f1>_r<f2> for
//     all 32 x 32 fields; RiscHandlerTable (risc_table.cpp) refers to them by
//     name, so nothing else needs editing.
//  Rules may read and write the state, the local RAMs and the bus (core/memory.h
//  bus_* helpers), call JagRISC_FetchWord and jagrisc::run_one, and end
//  the process with std::exit(-1).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "risc/risc.h"
#include "risc/risc_opcodes.h"

namespace jagrisc {

struct opcode_info {
  const char* family;
  const char* tag1;
  const char* tag2;
};

#define JAGRISC_OPCODE_INFO(op, F, T1, T2) opcode_info{#F, #T1, #T2},
inline constexpr opcode_info opcode_map[64] = {JAGRISC_OPCODES(JAGRISC_OPCODE_INFO)};
#undef JAGRISC_OPCODE_INFO

constexpr bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool opcode_matches(uint32_t op, const char* family, const char* tag1, const char* tag2) {
  return op < 64 && same_text(opcode_map[op].family, family) && same_text(opcode_map[op].tag1, tag1) &&
         same_text(opcode_map[op].tag2, tag2);
}

// Field 1 read as a quick count: 0 stands for 32.
constexpr uint32_t quick_count(uint32_t field) { return field == 0 ? 32 : field; }
// Field 1 read as a signed 5-bit number.
constexpr int32_t signed_field(uint32_t field) { return field < 16 ? static_cast<int32_t>(field) : static_cast<int32_t>(field) - 32; }

// Flag helpers: each flag byte holds exactly 0 or 1.
inline void set_zn(JagRISCState* s, uint32_t result) {
  s->z_flag = result == 0;
  s->n_flag = static_cast<uint8_t>(result >> 31);
}

// Ends the process for a pc outside both local RAMs.
[[noreturn]] void pc_outside_local_ram();

// The local RAM that holds a RISC address.
struct fetch_window {
  uint8_t* host;
  uint32_t base;
  uint32_t size;
};

[[gnu::always_inline]] inline bool window_for(uint32_t address, fetch_window& w) {
  if (address - gpu_local_ram_base < gpu_local_ram_size) [[likely]] {
    w = {gpu_local_ram, gpu_local_ram_base, gpu_local_ram_size};
    return true;
  }
  if (address - dsp_local_ram_base < dsp_local_ram_size) {
    w = {dsp_local_ram, dsp_local_ram_base, dsp_local_ram_size};
    return true;
  }
  return false;
}

// Selects the window for pc and records it; a pc in neither RAM ends the run.
[[gnu::always_inline]] inline fetch_window select_window(JagRISCState* s) {
  fetch_window w;
  if (!window_for(s->pc, w)) pc_outside_local_ram();
  s->fetch_offset = static_cast<int32_t>(w.base);
  return w;
}

// Clears the break request (out of line: the rare end of a step).
[[gnu::cold]] void clear_break(JagRISCState* s);

// JagRISC_Run(state, 1): the one instruction of a delay slot or a look-ahead.
[[gnu::always_inline]] inline void run_one(JagRISCState* s) {
  if (s->spinlock) return;
  const uint32_t pc = s->pc;
  const fetch_window w = select_window(s);
  if ((s->ctrl & (risc_ctrl_go | risc_ctrl_break)) != risc_ctrl_go) [[unlikely]] return clear_break(s);
  const uint32_t ir = load_host_word(w.host, pc - w.base);
  s->pc = pc + 2;
  s->ir = ir;
  JagRISC_Dispatch(s, ir);
  s->executed += 1;
  s->ctrl &= ~risc_ctrl_break;
}

// Z, C and N together, for a result and a carry (or borrow, or bit shifted
// out). On ARM hosts one word store, the unused fourth byte written as 0 (a
// store fewer than three bytes); x86 stores its flag bytes straight from
// the condition codes.
#if defined(__arm__)
inline constexpr bool flags_in_one_store = std::endian::native == std::endian::little;
#else
inline constexpr bool flags_in_one_store = false;
#endif

inline void set_znc(JagRISCState* s, uint32_t result, bool carry) {
  if constexpr (flags_in_one_store) {
    static_assert(offsetof(JagRISCState, c_flag) == offsetof(JagRISCState, z_flag) + 1 &&
                  offsetof(JagRISCState, n_flag) == offsetof(JagRISCState, z_flag) + 2 &&
                  offsetof(JagRISCState, reserved_flag) == offsetof(JagRISCState, z_flag) + 3 &&
                  offsetof(JagRISCState, z_flag) % 4 == 0);
    const uint32_t flags = uint32_t{result == 0} | uint32_t{carry} << 8 | (result >> 31) << 16;
    std::memcpy(std::assume_aligned<4>(reinterpret_cast<unsigned char*>(s) + offsetof(JagRISCState, z_flag)), &flags, sizeof flags);
  } else {
    s->c_flag = carry;
    set_zn(s, result);
  }
}

#if defined(__arm__)
// On ARM hosts the Z, C and N bytes come from the host's own condition codes:
// the status register read after the operation indexes a table of flag words
// by its bits 31-28 (N, Z, C, V). Bits 27-26 read 0 in ARM state on ARMv4T
// (on later cores: Q, set only by saturating instructions, and an IT bit),
// so the status register shifted right by 26 is the byte offset of the word.
enum class host_carry_rule { carry, borrow, overflow_clear };

constexpr uint32_t flag_word(bool z, bool c, bool n) {
  const uint32_t bytes[4] = {z, c, n, 0};
  return std::endian::native == std::endian::little ? bytes[0] | bytes[1] << 8 | bytes[2] << 16
                                                    : bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8;
}

constexpr std::array<uint32_t, 16> flag_words_of_status(host_carry_rule rule) {
  std::array<uint32_t, 16> words{};
  for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    const bool n = nzcv & 8, z = nzcv & 4, c = nzcv & 2, v = nzcv & 1;
    const bool carry = rule == host_carry_rule::carry ? c : rule == host_carry_rule::borrow ? !c : !v;
    words[nzcv] = flag_word(z, carry, n);
  }
  return words;
}

// GPU C is ARM C for additions (and where the code set ARM C to it), its
// inverse for subtractions, and the inverse of V where a compare with
// 0x80000000 left bit 31 there.
alignas(64) inline constexpr std::array<uint32_t, 16> flags_after_add = flag_words_of_status(host_carry_rule::carry);
alignas(64) inline constexpr std::array<uint32_t, 16> flags_after_sub = flag_words_of_status(host_carry_rule::borrow);
alignas(64) inline constexpr std::array<uint32_t, 16> flags_after_top_bit_test =
    flag_words_of_status(host_carry_rule::overflow_clear);

[[gnu::always_inline]] inline uint32_t flags_of_status(const std::array<uint32_t, 16>& table, uint32_t status) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(table.data());
  return *reinterpret_cast<const uint32_t*>(bytes + (status >> 26));
}

[[gnu::always_inline]] inline void store_flag_word(JagRISCState* s, uint32_t word) {
  std::memcpy(std::assume_aligned<4>(reinterpret_cast<unsigned char*>(s) + offsetof(JagRISCState, z_flag)), &word,
              sizeof word);
}

// The result to d, then the flag word of the host's status: the table read
// first, so that its load is not used by the next instruction.
[[gnu::always_inline]] inline void store_result_and_flags(JagRISCState* s, uint32_t& d, uint32_t result,
                                                          const std::array<uint32_t, 16>& table, uint32_t status) {
  const uint32_t flags = flags_of_status(table, status);
  d = result;
  store_flag_word(s, flags);
}
#endif

// The operations below write their result to d (a register of the state)
// before the flags.

// d += b with Z, C (carry out) and N of the sum.
[[gnu::always_inline]] inline void add_setting_flags(JagRISCState* s, uint32_t& d, uint32_t b) {
#if defined(__arm__)
  uint32_t sum, status;
  asm("adds %0, %2, %3\n\tmrs %1, cpsr" : "=r"(sum), "=r"(status) : "r"(d), "rI"(b) : "cc");
  store_result_and_flags(s, d, sum, flags_after_add, status);
#else
  uint32_t sum;
  const bool carry = __builtin_add_overflow(d, b, &sum);
  d = sum;
  set_znc(s, sum, carry);
#endif
}

// d += b + C with Z, C (carry out of the 33-bit sum) and N of the sum.
[[gnu::always_inline]] inline void add_with_carry_setting_flags(JagRISCState* s, uint32_t& d, uint32_t b) {
#if defined(__arm__)
  uint32_t sum;
  uint32_t status = s->c_flag;  // the carry in, then the status register
  asm("cmp %1, #1\n\tadcs %0, %2, %3\n\tmrs %1, cpsr" : "=r"(sum), "+r"(status) : "r"(d), "r"(b) : "cc");
  store_result_and_flags(s, d, sum, flags_after_add, status);
#else
  const uint64_t wide = uint64_t{d} + b + s->c_flag;
  const uint32_t sum = static_cast<uint32_t>(wide);
  d = sum;
  s->c_flag = static_cast<uint8_t>(wide >> 32);
  set_zn(s, sum);
#endif
}

// d -= b with Z, C (borrow) and N of the difference.
[[gnu::always_inline]] inline void sub_setting_flags(JagRISCState* s, uint32_t& d, uint32_t b) {
#if defined(__arm__)
  uint32_t difference, status;
  asm("subs %0, %2, %3\n\tmrs %1, cpsr" : "=r"(difference), "=r"(status) : "r"(d), "rI"(b) : "cc");
  store_result_and_flags(s, d, difference, flags_after_sub, status);
#else
  uint32_t difference;
  const bool borrow = __builtin_sub_overflow(d, b, &difference);
  d = difference;
  set_znc(s, difference, borrow);
#endif
}

// d <<= k (1-31) with Z and N of the result and C = the old bit 31.
template <uint32_t K>
[[gnu::always_inline]] inline void shift_left_setting_flags(JagRISCState* s, uint32_t& d) {
  static_assert(K >= 1 && K <= 31);
  const uint32_t v = d;
#if defined(__arm__)
  uint32_t r, status;
  // The compare leaves V clear exactly when bit 31 is set; the shift keeps V.
  asm("cmp %2, #0x80000000\n\tmovs %0, %2, lsl %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(v), "I"(K) : "cc");
  store_result_and_flags(s, d, r, flags_after_top_bit_test, status);
#else
  const uint32_t r = v << K;
  d = r;
  set_znc(s, r, v >> 31);
#endif
}

// d = d - b + C with Z and N of the result and C = the borrow of d - b alone.
[[gnu::always_inline]] inline void sub_adding_carry_setting_flags(JagRISCState* s, uint32_t& d, uint32_t b) {
#if defined(__arm__)
  uint32_t r;
  uint32_t status = s->c_flag;  // the carry in, then the status register
  // The add and the test keep the host's C of the subtraction.
  asm("subs %0, %2, %3\n\tadd %0, %0, %1\n\tteq %0, #0\n\tmrs %1, cpsr" : "=r"(r), "+r"(status) : "r"(d), "r"(b) : "cc");
  store_result_and_flags(s, d, r, flags_after_sub, status);
#else
  uint32_t difference;
  const bool borrow = __builtin_sub_overflow(d, b, &difference);
  const uint32_t r = difference + s->c_flag;
  d = r;
  set_znc(s, r, borrow);
#endif
}

// d = 0 - d with Z and N of the result and C = the borrow (d was not 0).
[[gnu::always_inline]] inline void negate_setting_flags(JagRISCState* s, uint32_t& d) {
#if defined(__arm__)
  uint32_t r, status;
  asm("rsbs %0, %2, #0\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(d) : "cc");
  store_result_and_flags(s, d, r, flags_after_sub, status);
#else
  const uint32_t v = d;
  const uint32_t r = 0u - v;
  s->c_flag = v != 0;
  d = r;
  set_zn(s, r);
#endif
}

// d >>= k (1-31) arithmetically with Z and N of the result and C = the old
// bit 0.
template <uint32_t K>
[[gnu::always_inline]] inline void shift_right_arithmetic_setting_flags(JagRISCState* s, uint32_t& d) {
  static_assert(K >= 1 && K <= 31);
  const uint32_t v = d;
#if defined(__arm__)
  uint32_t r, status;
  // C from the first shift; the second and the test keep it.
  asm("movs %0, %2, lsr #1\n\tmov %0, %2, asr %3\n\tteq %0, #0\n\tmrs %1, cpsr"
      : "=&r"(r), "=r"(status) : "r"(v), "I"(K) : "cc");
  store_result_and_flags(s, d, r, flags_after_add, status);
#else
  const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(v) >> K);
  s->c_flag = static_cast<uint8_t>(v & 1u);
  d = r;
  set_zn(s, r);
#endif
}

// d rotated right by count (taken modulo 32) with Z and N of the result and
// C = the old bit 31.
[[gnu::always_inline]] inline void rotate_right_setting_flags(JagRISCState* s, uint32_t& d, uint32_t count) {
  const uint32_t v = d;
#if defined(__arm__)
  uint32_t r, status;
  // As for the left shift; a rotation by a multiple of 32 leaves the value.
  asm("cmp %2, #0x80000000\n\tmovs %0, %2, ror %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(v), "rI"(count) : "cc");
  store_result_and_flags(s, d, r, flags_after_top_bit_test, status);
#else
  const uint32_t r = std::rotr(v, static_cast<int>(count & 31u));
  s->c_flag = static_cast<uint8_t>(v >> 31);
  d = r;
  set_zn(s, r);
#endif
}

// d >>= k (1-31) with Z of the result, N = 0 and C = the old bit 0.
template <uint32_t K>
[[gnu::always_inline]] inline void shift_right_setting_flags(JagRISCState* s, uint32_t& d) {
  static_assert(K >= 1 && K <= 31);
  const uint32_t v = d;
#if defined(__arm__)
  uint32_t r;
  uint32_t flags = flag_word(false, v & 1u, false);
  asm("movs %0, %2, lsr %3\n\torreq %1, %1, %4" : "=r"(r), "+r"(flags) : "r"(v), "I"(K), "I"(flag_word(true, false, false)) : "cc");
  d = r;
  store_flag_word(s, flags);
#else
  const uint32_t r = v >> K;
  d = r;
  set_znc(s, r, v & 1u);
#endif
}

// Whether condition code cc (0-31) holds for the flags: bit 0 requires Z
// clear, bit 1 Z set, bit 2 the flag clear and bit 3 the flag set, the flag
// being C for codes 0-15 and N for 16-31. Both requirements of a pair never
// hold together. RiscConditionTable holds this rule for every code and flags.
constexpr bool condition_holds_for(uint32_t cc, bool z, bool c, bool n) {
  if ((cc & 3) == 3 || (cc & 12) == 12) return false;
  if ((cc & 1) && z) return false;
  if ((cc & 2) && !z) return false;
  if (cc & 12) {
    const bool flag = cc < 16 ? c : n;
    if ((cc & 4) && flag) return false;
    if ((cc & 8) && !flag) return false;
  }
  return true;
}

// The branch condition of JUMP and JR: only the flag bytes the code tests
// are read.
template <uint32_t CC>
inline bool condition_holds(const JagRISCState* s) {
  if constexpr ((CC & 3) == 3 || (CC & 12) == 12) {
    return false;
  } else {
    const bool z = (CC & 3) ? s->z_flag != 0 : false;
    const bool flag = (CC & 12) ? (CC < 16 ? s->c_flag : s->n_flag) != 0 : false;
    return condition_holds_for(CC, z, CC < 16 && flag, CC >= 16 && flag);
  }
}

}  // namespace jagrisc

// Repeaters over the two 5-bit fields. Macros only because handler names
// must be distinct symbols; the behaviour lives in the templates.
#define JAGRISC_EACH_F2(M, f1, ...)                                                                  \
  M(f1, 0, __VA_ARGS__) M(f1, 1, __VA_ARGS__) M(f1, 2, __VA_ARGS__) M(f1, 3, __VA_ARGS__)            \
  M(f1, 4, __VA_ARGS__) M(f1, 5, __VA_ARGS__) M(f1, 6, __VA_ARGS__) M(f1, 7, __VA_ARGS__)            \
  M(f1, 8, __VA_ARGS__) M(f1, 9, __VA_ARGS__) M(f1, 10, __VA_ARGS__) M(f1, 11, __VA_ARGS__)          \
  M(f1, 12, __VA_ARGS__) M(f1, 13, __VA_ARGS__) M(f1, 14, __VA_ARGS__) M(f1, 15, __VA_ARGS__)        \
  M(f1, 16, __VA_ARGS__) M(f1, 17, __VA_ARGS__) M(f1, 18, __VA_ARGS__) M(f1, 19, __VA_ARGS__)        \
  M(f1, 20, __VA_ARGS__) M(f1, 21, __VA_ARGS__) M(f1, 22, __VA_ARGS__) M(f1, 23, __VA_ARGS__)        \
  M(f1, 24, __VA_ARGS__) M(f1, 25, __VA_ARGS__) M(f1, 26, __VA_ARGS__) M(f1, 27, __VA_ARGS__)        \
  M(f1, 28, __VA_ARGS__) M(f1, 29, __VA_ARGS__) M(f1, 30, __VA_ARGS__) M(f1, 31, __VA_ARGS__)
#define JAGRISC_EACH_WORD(M, ...)                                                                    \
  JAGRISC_EACH_F2(M, 0, __VA_ARGS__) JAGRISC_EACH_F2(M, 1, __VA_ARGS__)                              \
  JAGRISC_EACH_F2(M, 2, __VA_ARGS__) JAGRISC_EACH_F2(M, 3, __VA_ARGS__)                              \
  JAGRISC_EACH_F2(M, 4, __VA_ARGS__) JAGRISC_EACH_F2(M, 5, __VA_ARGS__)                              \
  JAGRISC_EACH_F2(M, 6, __VA_ARGS__) JAGRISC_EACH_F2(M, 7, __VA_ARGS__)                              \
  JAGRISC_EACH_F2(M, 8, __VA_ARGS__) JAGRISC_EACH_F2(M, 9, __VA_ARGS__)                              \
  JAGRISC_EACH_F2(M, 10, __VA_ARGS__) JAGRISC_EACH_F2(M, 11, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 12, __VA_ARGS__) JAGRISC_EACH_F2(M, 13, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 14, __VA_ARGS__) JAGRISC_EACH_F2(M, 15, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 16, __VA_ARGS__) JAGRISC_EACH_F2(M, 17, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 18, __VA_ARGS__) JAGRISC_EACH_F2(M, 19, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 20, __VA_ARGS__) JAGRISC_EACH_F2(M, 21, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 22, __VA_ARGS__) JAGRISC_EACH_F2(M, 23, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 24, __VA_ARGS__) JAGRISC_EACH_F2(M, 25, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 26, __VA_ARGS__) JAGRISC_EACH_F2(M, 27, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 28, __VA_ARGS__) JAGRISC_EACH_F2(M, 29, __VA_ARGS__)                            \
  JAGRISC_EACH_F2(M, 30, __VA_ARGS__) JAGRISC_EACH_F2(M, 31, __VA_ARGS__)

#define JAGRISC_HANDLER_NAME(F, T1, f1, T2, f2) JagRISC_##F##_##T1##f1##_##T2##f2

#define JAGRISC_DEFINE_HANDLER(f1, f2, F, T1, T2, RULE) \
  extern "C" RiscHandlerResult JAGRISC_HANDLER_NAME(F, T1, f1, T2, f2)(JagRISCState * state, uint32_t) { \
    RULE<f1, f2>(state);                                                                              \
    return static_cast<RiscHandlerResult>(state);                                                    \
  }

#define JAGRISC_FAMILY(OPCODE, F, T1, T2, RULE)                                 \
  static_assert(jagrisc::opcode_matches(OPCODE, #F, #T1, #T2),                  \
                "family does not match its line in risc_opcodes.h");            \
  JAGRISC_EACH_WORD(JAGRISC_DEFINE_HANDLER, F, T1, T2, RULE)

// A family whose rule returns the handler's result itself.
#define JAGRISC_DEFINE_HANDLER_WITH_RESULT(f1, f2, F, T1, T2, RULE) \
  extern "C" RiscHandlerResult JAGRISC_HANDLER_NAME(F, T1, f1, T2, f2)(JagRISCState * state, uint32_t) { \
    return RULE<f1, f2>(state);                                                                        \
  }

#define JAGRISC_FAMILY_WITH_RESULT(OPCODE, F, T1, T2, RULE)                     \
  static_assert(jagrisc::opcode_matches(OPCODE, #F, #T1, #T2),                  \
                "family does not match its line in risc_opcodes.h");            \
  JAGRISC_EACH_WORD(JAGRISC_DEFINE_HANDLER_WITH_RESULT, F, T1, T2, RULE)
