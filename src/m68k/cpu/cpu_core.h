// Internals shared by the handler families: register and flag access,
// instruction fetch through the host pointer, bus access with address-error
// detection, and the effective-address dataflow templates.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "m68k/cpu/m68k_cpu.h"

namespace m68k {

using Ctx = m68k_cpu_context;
using Handler = void (*)(Ctx*, uint32_t);

extern Handler opcode_table[65536];

// Condition flags as held in the context's flags byte between runs.
inline constexpr uint8_t flag_v = 1;
inline constexpr uint8_t flag_c = 2;
inline constexpr uint8_t flag_z = 4;
inline constexpr uint8_t flag_n = 8;
inline constexpr uint32_t x_bit = 1u << 29;

inline constexpr uint8_t sr_trace = 0x80;       // in status_high
inline constexpr uint8_t sr_supervisor = 0x20;  // in status_high

template <int S> inline constexpr uint32_t size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> inline constexpr uint32_t size_msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> inline constexpr int size_bits = S * 8;
// The host integer types of an operand size.
template <int S>
using uint_of = std::conditional_t<S == 1, uint8_t, std::conditional_t<S == 2, uint16_t, uint32_t>>;
template <int S>
using int_of = std::make_signed_t<uint_of<S>>;

template <int S>
inline constexpr uint32_t sign_extend(uint32_t v) {
  if constexpr (S == 1) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  else if constexpr (S == 2) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
  else return v;
}

// Effective-address modes, the table's template parameter.
enum Mode : int { DN, AN, IND, POSTINC, PREDEC, D16, D8X, ABSW, ABSL, PCD16, PCD8X, IMM, mode_count };

inline constexpr int mode_of(int mode_field, int reg_field) {
  return mode_field < 7 ? mode_field : (reg_field <= 4 ? 7 + reg_field : -1);
}
inline constexpr bool is_data(int m) { return m >= 0 && m != AN; }
inline constexpr bool is_memory(int m) { return m >= IND; }
inline constexpr bool is_alterable(int m) { return m >= 0 && m <= ABSL; }
inline constexpr bool is_data_alterable(int m) { return m >= 0 && m <= ABSL && m != AN; }
inline constexpr bool is_memory_alterable(int m) { return m >= IND && m <= ABSL; }
inline constexpr bool is_control(int m) {
  return m == IND || m == D16 || m == D8X || m == ABSW || m == ABSL || m == PCD16 || m == PCD8X;
}
inline constexpr bool is_pc_relative(int m) { return m == PCD16 || m == PCD8X; }

// Address error, thrown from the access that faults and caught by the run
// loop, which builds the group-0 frame.
struct AddressFault {
  uint32_t address;
  uint32_t stacked_pc;
  uint16_t access;  // R/W (bit 4), I/N (bit 3); the function code is added later
};
inline constexpr uint16_t access_read = 0x10;
inline constexpr uint16_t access_not_data = 0x08;
inline constexpr uint16_t access_program = 0x100;  // program-space access
inline constexpr uint16_t access_target = 0x200;   // the fault stacks the address as pc
// The prefetch from an odd jump target.
inline constexpr uint16_t access_jump = access_read | access_not_data | access_program | access_target;

// ---------------------------------------------------------------- status

// While a run lasts, the condition codes are held in the form the host
// produces cheapest; the flags byte is unused. begin_run_flags and
// end_run_flags convert from and to the outside form (flags byte N/Z/C/V, X
// in bit 29 of x_flag).
// - ARM (status_word_flags): N, Z, C and V where the ARM status register
//   holds them, bits 31-28 of interpreter_words[0], read with MRS after one
//   32-bit ADDS, SUBS or CMN on operands moved to the top of a word, which
//   gives every flag of an operand of any size at once. X is bit 29 of
//   x_flag, where an addition's status word goes unchanged (its other bits
//   are ignored).
// - Other hosts: N and Z as one 64-bit word in interpreter_words (N is bit
//   63, Z is set when the low 32 bits are 0), so that a result sets both
//   with one store of its sign-extended value; X, C and V as the first three
//   bytes of x_flag, each 0 or 1, so that each is one byte store of the
//   host's own flag.
#if defined(__arm__) && !defined(__thumb__)
inline constexpr bool status_word_flags = true;
#else
inline constexpr bool status_word_flags = false;
#endif
inline constexpr uint32_t status_n = 1u << 31;
inline constexpr uint32_t status_z = 1u << 30;
inline constexpr uint32_t status_c = 1u << 29;
inline constexpr uint32_t status_v = 1u << 28;
static_assert(status_c == x_bit);

// The status word (N, Z, C, V in bits 31-28, as ARM's) of a 32-bit addition,
// subtraction (C set when there is no borrow, as on ARM) or test (C and V
// clear); the ARM instruction itself on ARM.
#if defined(__arm__) && !defined(__thumb__)
inline uint32_t status_of_add(uint32_t a, uint32_t b, uint32_t& sum) {
  uint32_t status;
  asm("adds %0, %2, %3\n\tmrs %1, cpsr" : "=r"(sum), "=r"(status) : "r"(a), "r"(b) : "cc");
  return status;
}
inline uint32_t status_of_sub(uint32_t a, uint32_t b, uint32_t& difference) {
  uint32_t status;
  asm("subs %0, %2, %3\n\tmrs %1, cpsr" : "=r"(difference), "=r"(status) : "r"(a), "r"(b) : "cc");
  return status;
}
[[gnu::always_inline]] inline uint32_t status_of_test(uint32_t v) {
  if (__builtin_constant_p(v)) return (v & status_n) | (v == 0 ? status_z : 0u);  // CLR
  uint32_t status;
  asm("cmn %1, #0\n\tmrs %0, cpsr" : "=r"(status) : "r"(v) : "cc");
  return status;
}
// The same with b shifted left by Shift first, in the instruction's own
// operand shift.
template <int Shift>
inline uint32_t status_of_add_shifted(uint32_t a, uint32_t b, uint32_t& sum) {
  uint32_t status;
  asm("adds %0, %2, %3, lsl %4\n\tmrs %1, cpsr" : "=r"(sum), "=r"(status) : "r"(a), "r"(b), "i"(Shift) : "cc");
  return status;
}
template <int Shift>
inline uint32_t status_of_sub_shifted(uint32_t a, uint32_t b, uint32_t& difference) {
  uint32_t status;
  asm("subs %0, %2, %3, lsl %4\n\tmrs %1, cpsr" : "=r"(difference), "=r"(status) : "r"(a), "r"(b), "i"(Shift) : "cc");
  return status;
}
#else
inline uint32_t status_of_result(uint32_t r) { return (r & status_n) | (r == 0 ? status_z : 0u); }
inline uint32_t status_of_add(uint32_t a, uint32_t b, uint32_t& sum) {
  sum = a + b;
  return status_of_result(sum) | (sum < a ? status_c : 0u) | ((((a ^ sum) & (b ^ sum)) >> 3) & status_v);
}
inline uint32_t status_of_sub(uint32_t a, uint32_t b, uint32_t& difference) {
  difference = a - b;
  return status_of_result(difference) | (a >= b ? status_c : 0u) |
         ((((a ^ b) & (a ^ difference)) >> 3) & status_v);
}
inline uint32_t status_of_test(uint32_t v) { return status_of_result(v); }
#endif

inline uint32_t status_word(const Ctx* c) { return c->interpreter_words[0]; }
inline void set_status_word(Ctx* c, uint32_t w) { c->interpreter_words[0] = w; }

inline uint64_t nz_word(const Ctx* c) {
  uint64_t v;
  std::memcpy(&v, c->interpreter_words, sizeof v);
  return v;
}
inline void set_nz_word(Ctx* c, uint64_t v) { std::memcpy(c->interpreter_words, &v, sizeof v); }

enum RunFlag : size_t { run_x, run_c, run_v };
inline bool run_flag(const Ctx* c, RunFlag f) { return reinterpret_cast<const uint8_t*>(&c->x_flag)[f]; }
inline void set_run_flag(Ctx* c, RunFlag f, bool v) { reinterpret_cast<uint8_t*>(&c->x_flag)[f] = v; }

inline bool flag_n_set(const Ctx* c) {
  if constexpr (status_word_flags) return status_word(c) & status_n;
  else return nz_word(c) >> 63;
}
inline bool flag_z_set(const Ctx* c) {
  if constexpr (status_word_flags) return status_word(c) & status_z;
  else return static_cast<uint32_t>(nz_word(c)) == 0;
}
inline bool flag_c_set(const Ctx* c) {
  if constexpr (status_word_flags) return status_word(c) & status_c;
  else return run_flag(c, run_c);
}
inline bool flag_v_set(const Ctx* c) {
  if constexpr (status_word_flags) return status_word(c) & status_v;
  else return run_flag(c, run_v);
}
inline bool get_x(const Ctx* c) {
  if constexpr (status_word_flags) return c->x_flag & x_bit;
  else return run_flag(c, run_x);
}
inline void set_x(Ctx* c, bool x) {
  if constexpr (status_word_flags) c->x_flag = x ? x_bit : 0u;
  else set_run_flag(c, run_x, x);
}

// N and Z of an S-sized result.
template <int S>
[[gnu::always_inline]] inline void set_nz(Ctx* c, uint32_t r) {
  if constexpr (status_word_flags)
    set_status_word(c, (status_word(c) & (status_c | status_v)) | (status_of_test(r << (32 - size_bits<S>)) & (status_n | status_z)));
  else set_nz_word(c, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int_of<S>>(r))));
}
// N and Z given as flags.
inline void set_nz_flags(Ctx* c, bool n, bool z) {
  if constexpr (status_word_flags)
    set_status_word(c, (status_word(c) & (status_c | status_v)) | (n ? status_n : 0u) | (z ? status_z : 0u));
  else set_nz_word(c, (n ? 0xFFFFFFFF00000000ull : 0u) | (z ? 0u : 1u));
}
// ADDX, SUBX, ABCD, SBCD, NBCD: N of the result, Z cleared by a result
// other than 0 and else kept.
template <int S>
inline void set_nz_keep_z(Ctx* c, uint32_t r) {
  if (static_cast<uint_of<S>>(r) != 0) set_nz<S>(c, r);
  else if constexpr (status_word_flags) set_status_word(c, status_word(c) & ~status_n);
  else set_nz_word(c, nz_word(c) & 0xFFFFFFFFu);
}
// Z alone; N kept.
inline void set_z_only(Ctx* c, bool z) {
  if constexpr (status_word_flags) set_status_word(c, (status_word(c) & ~status_z) | (z ? status_z : 0u));
  else set_nz_word(c, (nz_word(c) & 0xFFFFFFFF00000000ull) | (z ? 0u : 1u));
}
inline void set_cv(Ctx* c, bool carry, bool overflow) {
  if constexpr (status_word_flags) {
    set_status_word(c, (status_word(c) & (status_n | status_z)) | (carry ? status_c : 0u) | (overflow ? status_v : 0u));
  } else {
    set_run_flag(c, run_c, carry);
    set_run_flag(c, run_v, overflow);
  }
}
inline void clear_c(Ctx* c) {
  if constexpr (status_word_flags) set_status_word(c, status_word(c) & ~status_c);
  else set_run_flag(c, run_c, false);
}
// N and Z of an S-sized result, C and V given.
template <int S>
[[gnu::always_inline]] inline void set_nzcv(Ctx* c, uint32_t r, bool carry, bool overflow) {
  if constexpr (status_word_flags) {
    set_status_word(c, status_of_test(r << (32 - size_bits<S>)) | (carry ? status_c : 0u) | (overflow ? status_v : 0u));
  } else {
    set_nz<S>(c, r);
    set_cv(c, carry, overflow);
  }
}
// N and Z of the result, V and C cleared: the logical operations and moves.
template <int S>
[[gnu::always_inline]] inline void set_logic_flags(Ctx* c, uint32_t r) {
  if constexpr (status_word_flags) {
    set_status_word(c, status_of_test(r << (32 - size_bits<S>)));
  } else {
    set_nz<S>(c, r);
    set_cv(c, false, false);
  }
}

inline uint32_t get_ccr(const Ctx* c) {
  return (get_x(c) ? 0x10u : 0u) | (flag_n_set(c) ? 8u : 0u) | (flag_z_set(c) ? 4u : 0u) |
         (flag_v_set(c) ? 2u : 0u) | (flag_c_set(c) ? 1u : 0u);
}
inline uint32_t get_sr(const Ctx* c) { return (static_cast<uint32_t>(c->status_high) << 8) | get_ccr(c); }

inline void set_ccr(Ctx* c, uint32_t v) {
  set_nz_flags(c, v & 8u, v & 4u);
  set_cv(c, v & 1u, v & 2u);
  set_x(c, v & 0x10u);
}

// From the outside form to the run's, and back.
inline void begin_run_flags(Ctx* c) {
  if constexpr (status_word_flags) {
    // flags byte N, Z, C, V in bits 3-0: the status word's bits 31-28.
    set_status_word(c, static_cast<uint32_t>(c->flags) << 28);
    set_x(c, c->x_flag != 0);
  } else {
    const uint32_t f = c->flags;
    const bool x = c->x_flag != 0;
    c->x_flag = 0;
    set_x(c, x);
    set_cv(c, f & flag_c, f & flag_v);
    set_nz_flags(c, f & flag_n, f & flag_z);
  }
}
inline void end_run_flags(Ctx* c) {
  if constexpr (status_word_flags) {
    c->flags = static_cast<uint8_t>(status_word(c) >> 28);
    c->x_flag &= x_bit;
  } else {
    c->flags = static_cast<uint8_t>((flag_n_set(c) ? flag_n : 0u) | (flag_z_set(c) ? flag_z : 0u) |
                                    (flag_c_set(c) ? flag_c : 0u) | (flag_v_set(c) ? flag_v : 0u));
    c->x_flag = get_x(c) ? x_bit : 0u;
  }
}

// Whether the run loop must take over after each instruction: trace on, or
// a single step.
inline bool loop_wanted(const Ctx* c) { return (c->status_high & sr_trace) != 0 || c->single_step != 0; }
// Kept by every writer of fetch_limit, the trace bit and single_step.
inline void update_chain_limit(Ctx* c) { c->chain_limit = loop_wanted(c) ? 0 : c->fetch_limit; }

inline void set_status_high(Ctx* c, uint32_t high) {
  const uint8_t next = static_cast<uint8_t>(high & 0xA7u);
  const uint8_t changed = next ^ c->status_high;
  if (changed & sr_supervisor) {
    const uint32_t sp = c->a[7];
    c->a[7] = c->other_sp;
    c->other_sp = sp;
  }
  c->status_high = next;
  if (changed & sr_trace) [[unlikely]]
    update_chain_limit(c);
}

inline void set_sr(Ctx* c, uint32_t v) {
  set_status_high(c, v >> 8);
  set_ccr(c, v);
}

inline bool supervisor(const Ctx* c) { return c->status_high & sr_supervisor; }

template <int CC>
inline bool condition(const Ctx* c) {
  if constexpr (CC == 0) return true;                                                  // T
  else if constexpr (CC == 1) return false;                                            // F
  else if constexpr (CC == 2) return !flag_c_set(c) && !flag_z_set(c);                 // HI
  else if constexpr (CC == 3) return flag_c_set(c) || flag_z_set(c);                   // LS
  else if constexpr (CC == 4) return !flag_c_set(c);                                   // CC
  else if constexpr (CC == 5) return flag_c_set(c);                                    // CS
  else if constexpr (CC == 6) return !flag_z_set(c);                                   // NE
  else if constexpr (CC == 7) return flag_z_set(c);                                    // EQ
  else if constexpr (CC == 8) return !flag_v_set(c);                                   // VC
  else if constexpr (CC == 9) return flag_v_set(c);                                    // VS
  else if constexpr (CC == 10) return !flag_n_set(c);                                  // PL
  else if constexpr (CC == 11) return flag_n_set(c);                                   // MI
  else if constexpr (CC == 12) return flag_n_set(c) == flag_v_set(c);                  // GE
  else if constexpr (CC == 13) return flag_n_set(c) != flag_v_set(c);                  // LT
  else if constexpr (CC == 14) return !flag_z_set(c) && flag_n_set(c) == flag_v_set(c);  // GT
  else return flag_z_set(c) || flag_n_set(c) != flag_v_set(c);                         // LE
}

// ---------------------------------------------------------------- program counter

// The 68000 program counter (24 bits) of the host pointer.
inline uint32_t pc_address(const Ctx* c, uintptr_t pc) {
  return static_cast<uint32_t>(pc - static_cast<uintptr_t>(c->mem_base)) & 0xFFFFFFu;
}
inline uint32_t pc_address(const Ctx* c) { return pc_address(c, c->pc); }
// The program counter as program-counter-relative addressing sees it:
// sign-extended from bit 23.
inline uint32_t pc_relative_base(const Ctx* c, uintptr_t pc) { return (pc_address(c, pc) ^ 0x800000u) - 0x800000u; }
inline uint32_t pc_relative_base(const Ctx* c) { return pc_relative_base(c, c->pc); }

// fetch_limit while check_pc has not told the bounds: no host address is 1,
// and every fetch from such a region first works them out.
inline constexpr uintptr_t bounds_unknown = 1;

// Loads the program counter through check_pc.
inline void jump_to(Ctx* c, uint32_t address) {
  c->fetch_limit = bounds_unknown;
  c->pc = c->check_pc(static_cast<uintptr_t>(c->mem_base) + address);
  // 0 stays 0: the run loop wants each instruction.
  if (c->chain_limit != 0) c->chain_limit = c->fetch_limit;
}
// Sequential fetch reached the end of the region, or its bounds are unknown.
void refill_fetch(Ctx* c);

// The instruction word at host address at: a halfword load, since the
// program counter is always even and the regions' host buffers are
// word-aligned.
[[gnu::always_inline]] inline uint32_t code_word(uintptr_t at) {
  uint16_t w;
  std::memcpy(&w, std::assume_aligned<2>(reinterpret_cast<const unsigned char*>(at)), sizeof w);
  return w;
}

// refill_fetch, called from a handler with every register kept: a handler
// whose only call it is then stays a leaf function, with nothing to save on
// its common path. The stack is 8-byte aligned for the call.
[[gnu::always_inline]] inline void refill_fetch_keeping_registers(Ctx* c) {
#if defined(__arm__) && !defined(__thumb__)
  asm volatile(
      "push {r0, r1, r2, r3, r4, ip, lr}\n\t"
      "mov r0, %0\n\t"
      "mov r4, sp\n\t"
      "bic sp, sp, #7\n\t"
      "bl %c1\n\t"
      "mov sp, r4\n\t"
      "pop {r0, r1, r2, r3, r4, ip, lr}"
      :
      : "r"(c), "i"(&refill_fetch)
      : "cc", "memory");
#else
  refill_fetch(c);
#endif
}

[[gnu::always_inline]] inline uint32_t next_word(Ctx* c) {
  if (c->pc >= c->fetch_limit) [[unlikely]]
    refill_fetch_keeping_registers(c);
  const uint32_t w = code_word(c->pc);
  c->pc += 2;
  return w;
}
// Both words with one test of the region's end, unless the second lies
// past it.
inline uint32_t next_long(Ctx* c) {
  const uintptr_t pc = c->pc;
  if (pc + 2 >= c->fetch_limit) [[unlikely]] {
    const uint32_t high = next_word(c);
    return (high << 16) | next_word(c);
  }
  c->pc = pc + 4;
  return (code_word(pc) << 16) | code_word(pc + 2);
}

// ---------------------------------------------------------------- bus

[[noreturn]] void raise_address_error(Ctx* c, uint32_t address, uint16_t access);
// With the stacked program counter given.
[[noreturn]] void raise_address_error_at(uint32_t address, uint16_t access, uint32_t stacked_pc);

// Time an instruction owes for its address calculations and bus accesses,
// summed while it runs (a constant where the handler is inlined) and
// charged with one subtraction at its end. An address error first charges
// what is owed up to the faulting access. Each step takes what is owed by
// value and returns what is owed after it, and the time is a plain number: a
// reference to it, or a record's copy (which binds one), would keep it on
// the stack in the sanitizer build, whose handlers' chained calls would then
// nest instead of being jumps.
using Owed = int32_t;

// A step's result with what is owed after it.
struct Timed {
  uint32_t value;
  Owed owed;
};

template <int S>
inline constexpr int32_t access_time = S == 4 ? 8 : 4;

template <int S>
[[gnu::always_inline]] inline void check_even(Ctx* c, uint32_t a, uint16_t access, Owed t) {
  if (S != 1 && (a & 1)) [[unlikely]] {
    c->cycles -= t;
    raise_address_error(c, a, access);
  }
}

// A bus callback's call. ARMv4T has no call through a register: GCC loads
// the callback, then sets lr and branches (three instructions); loading the
// pc from the context takes two. The callbacks are ARM code.
#if defined(__arm__) && !defined(__thumb__)
[[gnu::always_inline]] inline uint32_t call_read(uint32_t (*const& callback)(uint32_t), uint32_t a) {
  register uint32_t r0 asm("r0") = a;
  asm volatile("mov lr, pc\n\tldr pc, %1" : "+r"(r0) : "m"(callback) : "r1", "r2", "r3", "ip", "lr", "cc", "memory");
  return r0;
}
[[gnu::always_inline]] inline void call_write(void (*const& callback)(uint32_t, uint32_t), uint32_t a, uint32_t v) {
  register uint32_t r0 asm("r0") = a;
  register uint32_t r1 asm("r1") = v;
  asm volatile("mov lr, pc\n\tldr pc, %2"
               : "+r"(r0), "+r"(r1)
               : "m"(callback)
               : "r2", "r3", "ip", "lr", "cc", "memory");
}
#else
[[gnu::always_inline]] inline uint32_t call_read(uint32_t (*const& callback)(uint32_t), uint32_t a) {
  return callback(a);
}
[[gnu::always_inline]] inline void call_write(void (*const& callback)(uint32_t, uint32_t), uint32_t a, uint32_t v) {
  callback(a, v);
}
#endif

// A data read, or with Program a program-space read (program-counter-
// relative operands), at an address known to be even (or of a byte).
template <int S, bool Program = false>
[[gnu::always_inline]] inline Timed read_even(Ctx* c, uint32_t a, Owed t) {
  uint32_t v;
  if constexpr (S == 1) v = call_read(Program ? c->fetch_byte : c->read_byte, a) & 0xFFu;
  else if constexpr (S == 2) v = call_read(Program ? c->fetch_word : c->read_word, a) & 0xFFFFu;
  else v = call_read(Program ? c->fetch_long : c->read_long, a);
  return {v, t + access_time<S>};
}
template <int S>
[[gnu::always_inline]] inline Owed write_even(Ctx* c, uint32_t a, uint32_t v, Owed t) {
  if constexpr (S == 1) call_write(c->write_byte, a, v & 0xFFu);
  else if constexpr (S == 2) call_write(c->write_word, a, v & 0xFFFFu);
  else call_write(c->write_long, a, v);
  return t + access_time<S>;
}

// The same at any address: an odd one takes the address error.
template <int S, bool Program = false>
[[gnu::always_inline]] inline Timed read_mem(Ctx* c, uint32_t a, Owed t) {
  check_even<S>(c, a, access_read, t);
  return read_even<S, Program>(c, a, t);
}
template <int S>
[[gnu::always_inline]] inline Owed write_mem(Ctx* c, uint32_t a, uint32_t v, Owed t) {
  check_even<S>(c, a, 0, t);
  return write_even<S>(c, a, v, t);
}

// The same, charged at once.
template <int S>
[[gnu::always_inline]] inline uint32_t read_mem(Ctx* c, uint32_t a) {
  const auto [v, t] = read_mem<S>(c, a, Owed{});
  c->cycles -= t;
  return v;
}
template <int S>
[[gnu::always_inline]] inline void write_mem(Ctx* c, uint32_t a, uint32_t v) {
  c->cycles -= write_mem<S>(c, a, v, Owed{});
}

inline void push_long(Ctx* c, uint32_t v) {
  const uint32_t sp = c->a[7] - 4;
  write_mem<4>(c, sp, v);
  c->a[7] = sp;
}
inline void push_word(Ctx* c, uint32_t v) {
  const uint32_t sp = c->a[7] - 2;
  write_mem<2>(c, sp, v);
  c->a[7] = sp;
}

// ---------------------------------------------------------------- registers

// The opcode op, after reading a source operand in mode M. When that read
// called the bus, it is taken again from the context (the run loop stores
// the running instruction's opcode there) rather than kept in a register
// across the call, which would cost the handler a register save and
// restore on every run.
template <int M>
inline uint32_t opcode_after_read(const Ctx* c, uint32_t op) {
  if constexpr (is_memory(M) && M != IMM) return c->opcode;
  else return op;
}

// A byte or word result replaces the register's low part only: on a
// little-endian host, a store of that part alone.
template <int S>
[[gnu::always_inline]] inline void set_d(Ctx* c, uint32_t r, uint32_t v) {
  if constexpr (S == 4) {
    c->d[r] = v;
  } else if constexpr (std::endian::native == std::endian::little) {
    const uint_of<S> low = static_cast<uint_of<S>>(v);
    std::memcpy(std::assume_aligned<alignof(uint32_t)>(reinterpret_cast<unsigned char*>(&c->d[r])), &low, sizeof low);
  } else {
    c->d[r] = (c->d[r] & ~size_mask<S>) | (v & size_mask<S>);
  }
}

// Dn given by its byte offset in d (4n): the opcode's register field at
// bits 11-9 gives it with one shift and one mask, and ARM's byte and
// halfword stores, which have no scaled index, take it as it is.
inline constexpr uint32_t rx_offset(uint32_t op) { return (op >> 7) & 28; }
[[gnu::always_inline]] inline uint32_t d_at(const Ctx* c, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, std::assume_aligned<alignof(uint32_t)>(reinterpret_cast<const unsigned char*>(c->d) + offset), sizeof v);
  return v;
}
template <int S>
[[gnu::always_inline]] inline void set_d_at(Ctx* c, uint32_t offset, uint32_t v) {
  unsigned char* at = std::assume_aligned<alignof(uint32_t)>(reinterpret_cast<unsigned char*>(c->d) + offset);
  if constexpr (S == 4 || std::endian::native == std::endian::little) {
    const uint_of<S> low = static_cast<uint_of<S>>(v);
    std::memcpy(at, &low, sizeof low);
  } else {
    uint32_t old;
    std::memcpy(&old, at, sizeof old);
    old = (old & ~size_mask<S>) | (v & size_mask<S>);
    std::memcpy(at, &old, sizeof old);
  }
}

inline uint32_t index_value(const Ctx* c, uint32_t ext) {
  const uint32_t r = (ext >> 12) & 15;
  uint32_t x = r < 8 ? c->d[r] : c->a[r - 8];
  if (!(ext & 0x800)) x = sign_extend<2>(x);
  return x + sign_extend<1>(ext);
}

// Address-register step for (An)+ and -(An): bytes keep A7 even.
template <int S>
inline uint32_t an_step(uint32_t r) {
  if constexpr (S == 1) return r == 7 ? 2 : 1;
  else return S;
}

// -(An) for an operand read in two halves, low word first: an odd address
// faults on the low word with An moved by 2 only.
template <int S>
inline uint32_t predecrement(Ctx* c, uint32_t r) {
  const uint32_t a = c->a[r] - an_step<S>(r);
  if constexpr (S == 4) {
    if (a & 1) [[unlikely]] {
      c->a[r] = a + 2;
      raise_address_error(c, a + 2, access_read);
    }
  }
  c->a[r] = a;
  return a;
}

// ---------------------------------------------------------------- effective addresses

// The address calculation's time of a memory operand: extension words and
// the -(An) idle cycles.
template <int M>
inline constexpr int32_t ea_time = M == PREDEC                             ? 2
                                   : (M == D16 || M == ABSW || M == PCD16) ? 4
                                   : (M == D8X || M == PCD8X)              ? 6
                                   : M == ABSL                             ? 8
                                                                           : 0;

// The address of a memory operand. Charges the calculation time, unless
// asked not to; the operand access itself is charged by the access.
template <int M, int S, bool Charge = true>
[[gnu::always_inline]] inline uint32_t ea_address(Ctx* c, uint32_t r) {
  if constexpr (Charge && ea_time<M> != 0) c->cycles -= ea_time<M>;
  if constexpr (M == IND) {
    return c->a[r];
  } else if constexpr (M == POSTINC) {
    const uint32_t a = c->a[r];
    c->a[r] = a + an_step<S>(r);
    return a;
  } else if constexpr (M == PREDEC) {
    const uint32_t a = c->a[r] - an_step<S>(r);
    c->a[r] = a;
    return a;
  } else if constexpr (M == D16) {
    return c->a[r] + sign_extend<2>(next_word(c));
  } else if constexpr (M == D8X) {
    return c->a[r] + index_value(c, next_word(c));
  } else if constexpr (M == ABSW) {
    return sign_extend<2>(next_word(c));
  } else if constexpr (M == ABSL) {
    return next_long(c);
  } else if constexpr (M == PCD16) {
    const uint32_t base = pc_relative_base(c);
    return base + sign_extend<2>(next_word(c));
  } else if constexpr (M == PCD8X) {
    const uint32_t base = pc_relative_base(c);
    return base + index_value(c, next_word(c));
  } else {
    return 0;  // register and immediate modes: never installed here
  }
}

// The address of a memory operand, its calculation time owed.
template <int M, int S>
[[gnu::always_inline]] inline Timed ea_address(Ctx* c, uint32_t r, Owed t) {
  return {ea_address<M, S, false>(c, r), t + ea_time<M>};
}

// Reads a source operand (value masked to its size).
template <int M, int S>
[[gnu::always_inline]] inline Timed read_ea(Ctx* c, uint32_t r, Owed t) {
  if constexpr (M == DN) {
    return {c->d[r] & size_mask<S>, t};
  } else if constexpr (M == AN) {
    return {c->a[r] & size_mask<S>, t};
  } else if constexpr (M == IMM) {
    if constexpr (S == 4) return {next_long(c), t + access_time<S>};
    else return {next_word(c) & size_mask<S>, t + access_time<S>};
  } else {
    const auto [a, at] = ea_address<M, S>(c, r, t);
    return read_mem<S, is_pc_relative(M)>(c, a, at);
  }
}
template <int M, int S>
[[gnu::always_inline]] inline uint32_t read_ea(Ctx* c, uint32_t r) {
  const auto [v, t] = read_ea<M, S>(c, r, Owed{});
  c->cycles -= t;
  return v;
}

// ---------------------------------------------------------------- exceptions

// Group 1 and 2 exception entry: stacks pc and SR, loads the vector. Cycles
// are charged by the caller.
void enter_exception(Ctx* c, uint32_t vector, uint32_t stacked_pc);
void privilege_violation(Ctx* c);        // handler entered after the opcode
void trap_exception(Ctx* c, uint32_t vector, int32_t cycles);  // stacks the next pc
void illegal_instruction(Ctx* c);  // asks unrecognised_callback first
void line_exception(Ctx* c, uint32_t op);
// Takes the pending interrupt when it is not masked; after SR writes.
void check_interrupt(Ctx* c);

// ---------------------------------------------------------------- table building

// Calls f.template operator()<I>() for I in [0, N).
template <int N, typename F>
inline void static_for(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) { (f.template operator()<I>(), ...); }
  (std::make_integer_sequence<int, N>{});
}

void install_alu(Handler* t);
void install_shift_bit(Handler* t);
void install_move(Handler* t);
void install_flow(Handler* t);

}  // namespace m68k
