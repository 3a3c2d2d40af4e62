// Handlers of the shifts and rotates (ASd, LSd, ROXd, ROd) and the single
// bit instructions (BTST, BCHG, BCLR, BSET).
#include "m68k/cpu/cpu_core.h"
#include "m68k/cpu/table_util.h"

namespace m68k {
namespace {

enum ShiftType : int { SH_AS, SH_LS, SH_ROX, SH_RO };

// Shifts v (masked to S) by n (0-63) and sets the flags. 32-bit arithmetic
// but for ROXd.L's 33-bit rotation.
template <int Type, bool Left, int S>
inline uint32_t shift(Ctx* c, uint32_t v, uint32_t n) {
  constexpr uint32_t bits = size_bits<S>;
  constexpr uint32_t mask = size_mask<S>;
  constexpr uint32_t msb = size_msb<S>;
  uint32_t r = v;
  bool carry = false, overflow = false;
  if (n == 0) {
    set_nzcv<S>(c, v, Type == SH_ROX && get_x(c), false);
    return v;
  }
  if constexpr (Type == SH_AS || Type == SH_LS) {
    if constexpr (Left) {
      r = n >= bits ? 0u : (v << n) & mask;
      carry = n < bits ? ((v >> (bits - n)) & 1) : n == bits && (v & 1);
      if constexpr (Type == SH_AS) {
        if (n >= bits) {
          overflow = v != 0;
        } else {
          // The bits shifted out and the new sign must all be equal.
          const uint32_t top = (mask >> (bits - n - 1)) << (bits - n - 1);
          const uint32_t t = v & top;
          overflow = t != 0 && t != top;
        }
      }
    } else {
      if constexpr (Type == SH_AS) {
        const bool sign = v & msb;
        if (n >= bits) {
          r = sign ? mask : 0u;
          carry = sign;
        } else {
          const int32_t sv = static_cast<int32_t>(sign_extend<S>(v));
          r = static_cast<uint32_t>(sv >> n) & mask;
          carry = (v >> (n - 1)) & 1;
        }
      } else {
        r = n >= bits ? 0u : v >> n;
        carry = n <= bits && ((v >> (n - 1)) & 1);
      }
    }
    set_x(c, carry);
  } else if constexpr (Type == SH_RO) {
    const uint32_t k = n & (bits - 1);
    if (k == 0) r = v;
    else if constexpr (Left) r = ((v << k) | (v >> (bits - k))) & mask;
    else r = ((v >> k) | (v << (bits - k))) & mask;
    carry = Left ? (r & 1) : (r & msb);
  } else {
    // X above the operand: S * 8 + 1 bits.
    using wide = std::conditional_t<S == 4, uint64_t, uint32_t>;
    constexpr uint32_t width = bits + 1;
    uint32_t k = n % width;
    if constexpr (!Left) k = (width - k) % width;
    constexpr wide wmask = (wide{1} << width) - 1;
    wide w = (static_cast<wide>(get_x(c) ? 1 : 0) << bits) | v;
    if (k) w = ((w << k) | (w >> (width - k))) & wmask;
    r = static_cast<uint32_t>(w & mask);
    carry = (w >> bits) & 1;
    set_x(c, carry);
  }
  set_nzcv<S>(c, r, carry, overflow);
  return r;
}

#if defined(__arm__) && !defined(__thumb__)
// The shifts whose result and flags ARM's own shifts give: a register-
// specified shift takes the count's low byte, and its C is the last bit
// shifted out, as the 68000's for counts 1 to 63 (0 is not handled here).
// LSL works on the operand at the top of the word, LSR on it zero-extended,
// ASR sign-extended; ROR and ROL on it repeated through the word, so that
// rotating it by any count leaves the rotated operand in every copy and its
// most significant bit in bit 31. ROL's C, the result's bit 0, is shifted out
// by a second MOVS, and TST then sets N and Z of the result, keeping C.
template <int Type, bool Left>
inline constexpr bool host_shift = Type == SH_LS || Type == SH_RO || (Type == SH_AS && !Left);

template <int S>
inline uint32_t repeated(uint32_t v) {
  if constexpr (S == 1) return v * 0x01010101u;
  else if constexpr (S == 2) {
    // Two instructions with the word at the top first, where GCC would mask
    // it below, then add it shifted up.
    uint32_t top = v << 16;
    asm("" : "+r"(top));
    return top | (top >> 16);
  }
  else return v;
}

// Shifts v (masked to S) by n (1-63) and sets N, Z, C (and X but for the
// rotations); V is cleared. The result is in the low S bytes. A constant
// count is an immediate shift. The inputs are read by the first
// instruction only: the outputs may take their registers.
template <int Type, bool Left, int S>
[[gnu::always_inline]] inline uint32_t host_shift_flags(Ctx* c, uint32_t v, uint32_t n) {
  constexpr int unused_bits = 32 - size_bits<S>;
  uint32_t r, status;
  if constexpr (Type == SH_LS && Left) {
    asm("movs %0, %2, lsl %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(v << unused_bits), "rI"(n) : "cc");
    r >>= unused_bits;
  } else if constexpr (Type == SH_LS) {
    asm("movs %0, %2, lsr %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(v), "rI"(n) : "cc");
  } else if constexpr (Type == SH_AS) {
    asm("movs %0, %2, asr %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(sign_extend<S>(v)), "rI"(n) : "cc");
  } else if constexpr (!Left) {
    asm("movs %0, %2, ror %3\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(repeated<S>(v)), "rI"(n) : "cc");
  } else {
    // Left by n: right by 32 - n, the low five bits of -n (a register
    // count of 32 rotates by 0: the operand unchanged).
    asm("mov %0, %2, ror %3\n\t"
        "movs %1, %0, lsr #1\n\t"
        "tst %0, %0\n\t"
        "mrs %1, cpsr"
        : "=r"(r), "=r"(status)
        : "r"(repeated<S>(v)), "rI"((0u - n) & 31)
        : "cc");
  }
  status &= ~status_v;
  set_status_word(c, status);
  if constexpr (Type != SH_RO) c->x_flag = status;
  return r;
}

// ROXL by 1: the operand at the top of the word with X just below it,
// doubled by ADDS (for a long, X comes in as ADCS's carry).
template <int S>
[[gnu::always_inline]] inline uint32_t host_rotate_extend_left_1(Ctx* c, uint32_t v) {
  constexpr int unused_bits = 32 - size_bits<S>;
  uint32_t r, status;
  if constexpr (S == 4) {
    asm("movs %1, %2, lsl #3\n\t"
        "adcs %0, %3, %3\n\t"
        "mrs %1, cpsr"
        : "=&r"(r), "=&r"(status)
        : "r"(c->x_flag), "r"(v)
        : "cc");
  } else {
    const uint32_t t = (v << unused_bits) | ((c->x_flag & x_bit) >> (size_bits<S> - 2));
    asm("adds %0, %2, %2\n\tmrs %1, cpsr" : "=r"(r), "=r"(status) : "r"(t) : "cc");
  }
  status &= ~status_v;
  set_status_word(c, status);
  c->x_flag = status;
  return r >> unused_bits;
}
#else
template <int Type, bool Left>
inline constexpr bool host_shift = false;
template <int Type, bool Left, int S>
inline uint32_t host_shift_flags(Ctx*, uint32_t v, uint32_t) { return v; }
template <int S>
inline uint32_t host_rotate_extend_left_1(Ctx*, uint32_t v) { return v; }
#endif

// Count 0: the count in a data register; 1 to 8: an immediate count.
template <int Type, bool Left, int S, int Count>
void shift_register(Ctx* c, uint32_t op) {
  constexpr bool register_count = Count == 0;
  const uint32_t ry = op & 7;
  const uint32_t n = register_count ? (c->d[(op >> 9) & 7] & 63) : Count;
  uint32_t r;
  constexpr bool host_rotate_extend = status_word_flags && Type == SH_ROX && Left && Count == 1;
  if (host_shift<Type, Left> && (!register_count || n != 0))
    r = host_shift_flags<Type, Left, S>(c, c->d[ry] & size_mask<S>, n);
  else if constexpr (host_rotate_extend)
    r = host_rotate_extend_left_1<S>(c, c->d[ry] & size_mask<S>);
  else
    r = shift<Type, Left, S>(c, c->d[ry] & size_mask<S>, n);
  set_d<S>(c, ry, r);
  c->cycles -= (S == 4 ? 8 : 6) + 2 * static_cast<int32_t>(n);
}

template <int Type, bool Left, int M>
void shift_memory(Ctx* c, uint32_t op) {
  const auto [a, at] = ea_address<M, 2>(c, op & 7, Owed{});
  const auto [v, read] = read_mem<2>(c, a, at);
  c->cycles -= write_mem<2>(c, a, shift<Type, Left, 2>(c, v, 1), read) + 4;
}

enum BitOp : int { B_TST, B_CHG, B_CLR, B_SET };

template <int Op>
[[gnu::always_inline]] inline uint32_t bit_apply(Ctx* c, uint32_t v, uint32_t bit) {
  const uint32_t m = 1u << bit;
  if constexpr (status_word_flags) {
    // Z alone, in the status word: a conditional OR rather than a 0 or 1
    // moved to its place.
    uint32_t w = status_word(c) & ~status_z;
    if (!(v & m)) w |= status_z;
    set_status_word(c, w);
  } else {
    set_z_only(c, !(v & m));
  }
  if constexpr (Op == B_CHG) return v ^ m;
  else if constexpr (Op == B_CLR) return v & ~m;
  else if constexpr (Op == B_SET) return v | m;
  else return v;
}

// An entry for handler H, whose first extension word is read with no
// fetch-region test: a region end refills first, out of line, so that the
// common path calls nothing.
template <Handler E>
[[gnu::noinline]] void entry_after_refill(Ctx* c, uint32_t op) {
  refill_fetch(c);
  return E(c, op);
}
template <Handler H>
void entry_with_word(Ctx* c, uint32_t op) {
  if (c->pc >= c->fetch_limit) [[unlikely]]
    return entry_after_refill<&entry_with_word<H>>(c, op);
  return chained<H>(c, op);
}

template <int Op, bool Static, int M>
void bit_op(Ctx* c, uint32_t op) {
  Owed t = 0;
  uint32_t bit;
  if constexpr (Static) {
    // The bit number's word, in the region (entry_with_word).
    const uintptr_t pc = c->pc;
    bit = code_word(pc);
    c->pc = pc + 2;
    t = access_time<1>;
  } else {
    bit = c->d[(op >> 9) & 7];
  }
  const uint32_t ry = op & 7;
  if constexpr (M == DN) {
    bit &= 31;
    const uint32_t r = bit_apply<Op>(c, c->d[ry], bit);
    if constexpr (Op != B_TST) c->d[ry] = r;
    int32_t own;
    if constexpr (Op == B_TST) own = 6;
    else if constexpr (Op == B_CLR) own = bit < 16 ? 8 : 10;
    else own = bit < 16 ? 6 : 8;
    c->cycles -= t + own;
  } else if constexpr (Op == B_TST) {
    const auto [v, read] = read_ea<M, 1>(c, ry, t);
    bit_apply<Op>(c, v, bit & 7);
    c->cycles -= read + (M == IMM ? 6 : 4);
  } else {
    const auto [a, at] = ea_address<M, 1>(c, ry, t);
    const auto [v, read] = read_mem<1>(c, a, at);
    c->cycles -= write_mem<1>(c, a, bit_apply<Op>(c, v, bit & 7), read) + 4;
  }
}

template <int Type, bool Left>
inline constexpr auto shift_memory_table = handler_array<mode_count>([]<int M>() { return &shift_memory<Type, Left, M>; });
template <int Op, bool Static>
inline constexpr auto bit_table = []<int... M>(std::integer_sequence<int, M...>) {
  if constexpr (Static) return std::array<Handler, mode_count>{&entry_with_word<&bit_op<Op, Static, M>>...};
  else return std::array<Handler, mode_count>{entry<&bit_op<Op, Static, M>>...};
}(std::make_integer_sequence<int, mode_count>{});

// Register shifts indexed by type | left << 2 | size << 3 (0-2), with the
// count in a register, and the same plus 24 times the count field (0 for 8)
// with an immediate count.
template <int I, int Count>
void shift_register_indexed(Ctx* c, uint32_t op) {
  constexpr int size = (I >> 3) == 2 ? 4 : (I >> 3) == 1 ? 2 : 1;
  shift_register<I & 3, ((I >> 2) & 1) != 0, size, Count>(c, op);
}
inline constexpr auto shift_register_count_table =
    handler_array<24>([]<int I>() { return &shift_register_indexed<I, 0>; });
inline constexpr auto shift_immediate_table = handler_array<24 * 8>(
    []<int I>() { return &shift_register_indexed<I % 24, I / 24 == 0 ? 8 : I / 24>; });

template <int Type>
void install_shift_memory(Handler* t) {
  for (uint32_t low = 0; low < 0x40; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_memory_alterable(m)) continue;
    t[0xE0C0 | (Type << 9) | low] = shift_memory_table<Type, false>[m];
    t[0xE1C0 | (Type << 9) | low] = shift_memory_table<Type, true>[m];
  }
}

template <int Op>
void install_bit(Handler* t) {
  for (uint32_t low = 0; low < 0x40; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    const bool dynamic_ok = Op == B_TST ? is_data(m) : is_data_alterable(m);
    const bool static_ok = Op == B_TST ? (is_data(m) && m != IMM) : is_data_alterable(m);
    if (static_ok) t[0x0800 | (Op << 6) | low] = bit_table<Op, true>[m];
    if (!dynamic_ok) continue;
    for (uint32_t rx = 0; rx < 8; ++rx) t[0x0100 | (rx << 9) | (Op << 6) | low] = bit_table<Op, false>[m];
  }
}

}  // namespace

void install_shift_bit(Handler* t) {
  for (uint32_t op = 0xE000; op < 0xF000; ++op) {
    const uint32_t sz = (op >> 6) & 3;
    if (sz == 3) continue;
    const uint32_t type = (op >> 3) & 3;
    const uint32_t left = (op >> 8) & 1;
    const uint32_t reg = (op >> 5) & 1;
    const uint32_t kind = type | (left << 2) | (sz << 3);
    t[op] = reg ? shift_register_count_table[kind] : shift_immediate_table[kind + 24 * ((op >> 9) & 7)];
  }
  install_shift_memory<SH_AS>(t);
  install_shift_memory<SH_LS>(t);
  install_shift_memory<SH_ROX>(t);
  install_shift_memory<SH_RO>(t);
  install_bit<B_TST>(t);
  install_bit<B_CHG>(t);
  install_bit<B_CLR>(t);
  install_bit<B_SET>(t);
}

}  // namespace m68k
