// Arithmetic and logic primitives with their condition codes.
#pragma once

#include "m68k/cpu/cpu_core.h"

namespace m68k {

enum AluOp : int { ALU_ADD, ALU_SUB, ALU_AND, ALU_OR, ALU_EOR, ALU_CMP };

// The carry and overflow tests compile to the host's own flag results; on
// ARM, the status word of one 32-bit ADDS or SUBS on operands moved to the
// top, with C inverted for a subtraction (the 68000's C is the borrow).
// With RawSource, s may have any bits above its size: on ARM the ADDS or
// SUBS shifts it up itself, where a mask of s would cost more.
template <int S, bool Sub, bool RawSource = false>
[[gnu::always_inline]] inline uint32_t add_sub_flags(Ctx* c, uint32_t s, uint32_t d, bool set_extend) {
  if constexpr (status_word_flags) {
    constexpr int shift = 32 - size_bits<S>;
    uint32_t top;
    uint32_t status;
    if constexpr (RawSource) {
      status = Sub ? status_of_sub_shifted<shift>(d << shift, s, top) ^ status_c
                   : status_of_add_shifted<shift>(d << shift, s, top);
    } else {
      status = Sub ? status_of_sub(d << shift, s << shift, top) ^ status_c : status_of_add(d << shift, s << shift, top);
    }
    set_status_word(c, status);
    if (set_extend) c->x_flag = status;
    return top >> shift;
  } else {
    s &= size_mask<S>;
    uint_of<S> r;
    int_of<S> signed_r;
    bool carry, overflow;
    if constexpr (Sub) {
      carry = __builtin_sub_overflow(static_cast<uint_of<S>>(d), static_cast<uint_of<S>>(s), &r);
      overflow = __builtin_sub_overflow(static_cast<int_of<S>>(d), static_cast<int_of<S>>(s), &signed_r);
    } else {
      carry = __builtin_add_overflow(static_cast<uint_of<S>>(d), static_cast<uint_of<S>>(s), &r);
      overflow = __builtin_add_overflow(static_cast<int_of<S>>(d), static_cast<int_of<S>>(s), &signed_r);
    }
    set_nz<S>(c, r);
    set_cv(c, carry, overflow);
    if (set_extend) set_x(c, carry);
    return r;
  }
}

template <int S>
[[gnu::always_inline]] inline uint32_t add_flags(Ctx* c, uint32_t s, uint32_t d, bool set_extend) {
  return add_sub_flags<S, false>(c, s, d, set_extend);
}
template <int S>
[[gnu::always_inline]] inline uint32_t sub_flags(Ctx* c, uint32_t s, uint32_t d, bool set_extend) {
  return add_sub_flags<S, true>(c, s, d, set_extend);
}

// With RawSource, s may have any bits above its size.
template <int Op, int S, bool RawSource = false>
[[gnu::always_inline]] inline uint32_t alu(Ctx* c, uint32_t s, uint32_t d) {
  if constexpr (Op == ALU_ADD) {
    return add_sub_flags<S, false, RawSource>(c, s, d, true);
  } else if constexpr (Op == ALU_SUB) {
    return add_sub_flags<S, true, RawSource>(c, s, d, true);
  } else if constexpr (Op == ALU_CMP) {
    return add_sub_flags<S, true, RawSource>(c, s, d, false);
  } else {
    uint32_t r;
    if constexpr (Op == ALU_AND) r = s & d;
    else if constexpr (Op == ALU_OR) r = s | d;
    else r = s ^ d;
    r &= size_mask<S>;
    set_logic_flags<S>(c, r);
    return r;
  }
}

// ADDX and SUBX: Z only ever cleared.
template <int S, bool Sub>
[[gnu::always_inline]] inline uint32_t addx(Ctx* c, uint32_t s, uint32_t d) {
  const uint32_t x = get_x(c) ? 1u : 0u;
  uint32_t r, carry, overflow;
  if constexpr (!Sub) {
    r = (d + s + x) & size_mask<S>;
    carry = ((s & d) | (~r & (s | d))) & size_msb<S>;
    overflow = (s ^ r) & (d ^ r) & size_msb<S>;
  } else {
    r = (d - s - x) & size_mask<S>;
    carry = ((s & ~d) | (r & ~d) | (s & r)) & size_msb<S>;
    overflow = (s ^ d) & (r ^ d) & size_msb<S>;
  }
  set_nz_keep_z<S>(c, r);
  set_cv(c, carry, overflow);
  set_x(c, carry);
  return r;
}

// Decimal add and subtract, with the N and V results the 68000 produces.
inline uint32_t abcd(Ctx* c, uint32_t s, uint32_t d) {
  const uint32_t x = get_x(c) ? 1u : 0u;
  const uint32_t ss = s + d + x;
  const uint32_t bc = ((s & d) | (~ss & (s | d))) & 0x88u;
  const uint32_t dc = (((ss + 0x66u) ^ ss) & 0x110u) >> 1;
  const uint32_t corf = (bc | dc) - ((bc | dc) >> 2);
  const uint32_t rr = ss + corf;
  const bool carry = ((bc | (ss & ~rr)) >> 7) & 1;
  const bool overflow = ((~ss & rr) >> 7) & 1;
  const uint32_t r = rr & 0xFFu;
  set_nz_keep_z<1>(c, r);
  set_cv(c, carry, overflow);
  set_x(c, carry);
  return r;
}

inline uint32_t sbcd(Ctx* c, uint32_t s, uint32_t d) {
  const uint32_t x = get_x(c) ? 1u : 0u;
  const uint32_t dd = d - s - x;
  const uint32_t bc = ((~d & s) | (dd & ~d) | (dd & s)) & 0x88u;
  const uint32_t corf = bc - (bc >> 2);
  const uint32_t rr = dd - corf;
  const bool carry = ((bc | (~dd & rr)) >> 7) & 1;
  const bool overflow = ((dd & ~rr) >> 7) & 1;
  const uint32_t r = rr & 0xFFu;
  set_nz_keep_z<1>(c, r);
  set_cv(c, carry, overflow);
  set_x(c, carry);
  return r;
}

}  // namespace m68k
