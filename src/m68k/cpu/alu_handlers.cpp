// Handlers of the arithmetic and logic instructions: ADD, SUB, AND, OR,
// EOR, CMP with their address, immediate, quick and extended forms, the
// single-operand group, decimal arithmetic, multiply, divide, CHK, EXT,
// SWAP and EXG.
#include "m68k/cpu/alu_ops.h"
#include "m68k/cpu/table_util.h"

namespace m68k {
namespace {

// Bits set in a byte, and in a 16-bit value: two table lookups.
inline constexpr std::array<uint8_t, 256> byte_ones = [] {
  // Built at compile time from std::popcount.
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(std::popcount(i));
  return t;
}();
// Only the low 16 bits count: 0x0F01 gives 4 + 1 = 5.
inline int ones16(uint32_t v) { return byte_ones[v & 0xFFu] + byte_ones[(v >> 8) & 0xFFu]; }

// The register fields of the opcode: bits 9-11 and bits 0-2.
inline uint32_t rx_of(uint32_t op) { return (op >> 9) & 7; }
inline uint32_t ry_of(uint32_t op) { return op & 7; }

// <ea>,Dn
template <int Op, int S, int M>
void alu_ea_dn(Ctx* c, uint32_t op) {
  // Byte and word take 4. Long takes 6 for CMP or any source other than Dn, An or immediate, and 8
  // otherwise. Example: ADD.L D1,D0 costs 8 plus the source's time.
  constexpr int32_t time = S != 4 ? 4 : (Op == ALU_CMP || !(M == DN || M == AN || M == IMM)) ? 6 : 8;
  // Both branches read the source, take the destination register from the opcode returned by
  // opcode_after_read, combine the two through alu and store unless comparing. They differ only in
  // how the data register is addressed and stored.
  if constexpr (status_word_flags) {
    // A register source unmasked: the ADDS or SUBS shifts its high bits
    // out. Dn by its byte offset, which the halfword and byte stores take.
    constexpr bool register_source = M == DN || M == AN;
    const auto [s, t] = register_source ? Timed{(M == DN ? c->d : c->a)[ry_of(op)], Owed{}}
                                        : read_ea<M, S>(c, ry_of(op), Owed{});
    const uint32_t dx = rx_offset(opcode_after_read<M>(c, op));
    const uint32_t r = alu<Op, S, register_source || M == IMM>(c, s, d_at(c, dx) & size_mask<S>);
    if constexpr (Op != ALU_CMP) set_d_at<S>(c, dx, r);
    c->cycles -= t + time;
  } else {
    const auto [s, t] = read_ea<M, S>(c, ry_of(op), Owed{});
    const uint32_t rx = rx_of(opcode_after_read<M>(c, op));
    const uint32_t r = alu<Op, S>(c, s, c->d[rx] & size_mask<S>);
    if constexpr (Op != ALU_CMP) set_d<S>(c, rx, r);
    c->cycles -= t + time;
  }
}

// Dn,<ea>
template <int Op, int S, int M>
void alu_dn_ea(Ctx* c, uint32_t op) {
  // In the register form the source is passed unmasked, with the third alu argument set. The
  // memory form masks it to the operand size.
  const uint32_t s = c->d[rx_of(op)] & size_mask<S>;
  if constexpr (M == DN) {
    const uint32_t ry = ry_of(op);
    set_d<S>(c, ry, alu<Op, S, true>(c, c->d[rx_of(op)], c->d[ry] & size_mask<S>));
    c->cycles -= S == 4 ? 8 : 4;
  } else {
    // The address is formed once and then used for both the read and the write.
    const auto [a, at] = ea_address<M, S>(c, ry_of(op), Owed{});
    const auto [d, read] = read_mem<S>(c, a, at);
    // Written back where it was read: the read tested the address.
    c->cycles -= write_even<S>(c, a, alu<Op, S>(c, s, d), read) + 4;
  }
}

// ADDA, SUBA, CMPA
template <int Op, int S, int M>
void alu_address(Ctx* c, uint32_t op) {
  const auto [source, t] = read_ea<M, S>(c, ry_of(op), Owed{});
  // The source is sign-extended to 32 bits, so a word 0xFFFF adds as 0xFFFFFFFF. ADDA and SUBA
  // change the whole register and set no flags; CMPA compares at long size. Timing: CMPA 6, word
  // ADDA/SUBA 8, long 8 for Dn, An or immediate sources and 6 otherwise, plus the source's time.
  const uint32_t s = sign_extend<S>(source);
  const uint32_t rx = rx_of(opcode_after_read<M>(c, op));
  if constexpr (Op == ALU_ADD) c->a[rx] += s;
  else if constexpr (Op == ALU_SUB) c->a[rx] -= s;
  else sub_flags<4>(c, s, c->a[rx], false);
  c->cycles -= t + (Op == ALU_CMP ? 6 : S == 2 ? 8 : (M == DN || M == AN || M == IMM) ? 8 : 6);
}

// ORI, ANDI, SUBI, ADDI, EORI, CMPI
template <int Op, int S, int M>
void alu_immediate(Ctx* c, uint32_t op) {
  // The immediate is read before the destination address is formed, the order in which the
  // extension words follow the opcode. The immediate's time is carried into the address step.
  const auto [s, t] = read_ea<IMM, S>(c, 0, Owed{});
  if constexpr (M == DN) {
    const uint32_t ry = ry_of(op);
    const uint32_t r = alu<Op, S, true>(c, s, c->d[ry] & size_mask<S>);
    if constexpr (Op != ALU_CMP) set_d<S>(c, ry, r);
    // Byte and word take 4; long takes 6 for CMPI and 8 for the others.
    c->cycles -= t + (S != 4 ? 4 : Op == ALU_CMP ? 6 : 8);
  } else {
    const auto [a, at] = ea_address<M, S>(c, ry_of(op), t);
    const auto [d, read] = read_mem<S>(c, a, at);
    const uint32_t r = alu<Op, S, true>(c, s, d);
    // Written back where it was read: the read tested the address.
    if constexpr (Op != ALU_CMP) c->cycles -= write_even<S>(c, a, r, read) + 4;
    else c->cycles -= read + 4;
  }
}

// ADDQ, SUBQ
template <int Op, int S, int M>
void alu_quick(Ctx* c, uint32_t op) {
  // The data field, 0 standing for 8.
  const uint32_t field = op & 0xE00u;
  // Example: a field of 0xE00 gives 7, and a field of 0 gives 0x1000 >> 9 = 8.
  const uint32_t q = (field != 0 ? field : 0x1000u) >> 9;
  if constexpr (M == DN) {
    const uint32_t ry = ry_of(op);
    set_d<S>(c, ry, alu<Op, S, true>(c, q, c->d[ry] & size_mask<S>));
    c->cycles -= S == 4 ? 8 : 4;
  } else if constexpr (M == AN) {
    const uint32_t ry = ry_of(op);
    // The full 32 bits change whatever the size, and no flags are set. The installer gives no byte
    // entry for An.
    c->a[ry] = Op == ALU_ADD ? c->a[ry] + q : c->a[ry] - q;
    c->cycles -= S == 4 ? 6 : 8;
  } else {
    const auto [a, at] = ea_address<M, S>(c, ry_of(op), Owed{});
    const auto [d, read] = read_mem<S>(c, a, at);
    // Written back where it was read: the read tested the address.
    c->cycles -= write_even<S>(c, a, alu<Op, S, true>(c, q, d), read) + 4;
  }
}

// ADDX, SUBX (Dy,Dx and -(Ay),-(Ax))
template <int S, bool Sub, bool Memory>
void extended(Ctx* c, uint32_t op) {
  const uint32_t rx = rx_of(op), ry = ry_of(op);
  if constexpr (!Memory) {
    set_d<S>(c, rx, addx<S, Sub>(c, c->d[ry] & size_mask<S>, c->d[rx] & size_mask<S>));
    c->cycles -= S == 4 ? 8 : 4;
  } else {
    // The source is predecremented and read before the destination. When Ax and Ay are the same
    // register, it is decremented twice and the two operands are adjacent.
    c->cycles -= 2;
    const uint32_t as = predecrement<S>(c, ry);
    const uint32_t s = read_mem<S>(c, as);
    const uint32_t ad = predecrement<S>(c, rx);
    const uint32_t d = read_mem<S>(c, ad);
    write_mem<S>(c, ad, addx<S, Sub>(c, s, d));
    c->cycles -= 4;
  }
}

// ABCD, SBCD
template <bool Sub, bool Memory>
void decimal(Ctx* c, uint32_t op) {
  const uint32_t rx = rx_of(op), ry = ry_of(op);
  if constexpr (!Memory) {
    // The register form works on the low bytes of both registers only.
    const uint32_t s = c->d[ry] & 0xFF, d = c->d[rx] & 0xFF;
    set_d<1>(c, rx, Sub ? sbcd(c, s, d) : abcd(c, s, d));
    c->cycles -= 6;
  } else {
    c->cycles -= 2;
    // Ay is stepped and read before Ax, as in ADDX and SUBX, so the same register used for both
    // moves twice.
    const uint32_t as = c->a[ry] - an_step<1>(ry);
    c->a[ry] = as;
    const uint32_t s = read_mem<1>(c, as);
    const uint32_t ad = c->a[rx] - an_step<1>(rx);
    c->a[rx] = ad;
    const uint32_t d = read_mem<1>(c, ad);
    write_mem<1>(c, ad, Sub ? sbcd(c, s, d) : abcd(c, s, d));
    c->cycles -= 4;
  }
}

// CMPM (Ay)+,(Ax)+. A byte step of A7 is 2: Sevens tells the entry's
// registers that are A7 (bit 0 Ay, bit 1 Ax), so that each step is a
// constant.
template <int S, int Sevens>
void cmpm(Ctx* c, uint32_t op) {
  // Example: CMPM.B (A7)+,(A0)+ has Sevens 1, so step_y is 2 and step_x is 1.
  constexpr uint32_t step_y = S == 1 && (Sevens & 1) ? 2 : S;
  constexpr uint32_t step_x = S == 1 && (Sevens & 2) ? 2 : S;
  const uint32_t ry = ry_of(op);
  // Ay is read and incremented before Ax, so with the same register both operands come from
  // consecutive addresses.
  const uint32_t as = c->a[ry];
  c->a[ry] = as + step_y;
  const auto [s, read_s] = read_mem<S>(c, as, Owed{});
  const uint32_t rx = rx_of(opcode_after_read<POSTINC>(c, op));
  const uint32_t ad = c->a[rx];
  c->a[rx] = ad + step_x;
  const auto [d, read_d] = read_mem<S>(c, ad, read_s);
  sub_flags<S>(c, s, d, false);
  c->cycles -= read_d + 4;
}
// Indexed by Sevens: bit 0 set when Ay is A7, bit 1 set when Ax is A7.
inline constexpr std::array<Handler, 4> cmpm_byte_table = {entry<&cmpm<1, 0>>, entry<&cmpm<1, 1>>,
                                                           entry<&cmpm<1, 2>>, entry<&cmpm<1, 3>>};

enum Single : int { S_NEGX, S_CLR, S_NEG, S_NOT };

template <int Op, int S>
inline uint32_t single(Ctx* c, uint32_t d) {
  // NEGX is 0 - d - X through addx, and NEG goes through sub_flags with its last argument set. CLR
  // ignores d and returns 0 with the logic flags of 0. NOT complements within the size, so a byte
  // 0x0F gives 0xF0.
  if constexpr (Op == S_NEGX) return addx<S, true>(c, d, 0);
  else if constexpr (Op == S_CLR) {
    set_logic_flags<S>(c, 0);
    return 0;
  } else if constexpr (Op == S_NEG) return sub_flags<S>(c, d, 0, true);
  else {
    const uint32_t r = ~d & size_mask<S>;
    set_logic_flags<S>(c, r);
    return r;
  }
}

template <int Op, int S, int M>
void single_operand(Ctx* c, uint32_t op) {
  const uint32_t ry = ry_of(op);
  if constexpr (M == DN) {
    set_d<S>(c, ry, single<Op, S>(c, c->d[ry] & size_mask<S>));
    c->cycles -= S == 4 ? 6 : 4;
  } else {
    // Every memory form, CLR included, reads the operand before writing the result.
    const auto [a, at] = ea_address<M, S>(c, ry, Owed{});
    const auto [d, read] = read_mem<S>(c, a, at);
    // Written back where it was read: the read tested the address.
    c->cycles -= write_even<S>(c, a, single<Op, S>(c, d), read) + 4;
  }
}

template <int S, int M>
void tst(Ctx* c, uint32_t op) {
  // Only the flags change; the operand is read and left as it is.
  const auto [v, t] = read_ea<M, S>(c, ry_of(op), Owed{});
  set_logic_flags<S>(c, v);
  c->cycles -= t + 4;
}

template <int M>
void nbcd(Ctx* c, uint32_t op) {
  const uint32_t ry = ry_of(op);
  if constexpr (M == DN) {
    // NBCD is SBCD with the operand as source and 0 as destination, so 0 - d - X in decimal.
    set_d<1>(c, ry, sbcd(c, c->d[ry] & 0xFF, 0));
    c->cycles -= 6;
  } else {
    const uint32_t a = ea_address<M, 1>(c, ry);
    const uint32_t d = read_mem<1>(c, a);
    write_mem<1>(c, a, sbcd(c, d, 0));
    c->cycles -= 4;
  }
}

template <int M>
void tas(Ctx* c, uint32_t op) {
  const uint32_t ry = ry_of(op);
  if constexpr (M == DN) {
    // The flags come from the byte before bit 7 is set.
    set_logic_flags<1>(c, c->d[ry]);
    c->d[ry] |= 0x80;
    c->cycles -= 4;
  } else {
    const uint32_t a = ea_address<M, 1>(c, ry);
    const uint32_t d = read_mem<1>(c, a);
    set_logic_flags<1>(c, d);
    write_mem<1>(c, a, d | 0x80);
    c->cycles -= 6;
  }
}

template <bool Signed, int M>
void mul(Ctx* c, uint32_t op) {
  // The time is 38 + 2n. For MULU, n is the set bits of the source word. For MULS, n is the bit
  // changes along the source with a 0 appended below bit 0. Example: source 0x0005 gives y =
  // 0b1010, y ^ (y >> 1) = 0b1111, so n = 4 and the time is 46 plus the source's. The 32-bit
  // product replaces all of Dn.
  const auto [s, t] = read_ea<M, 2>(c, ry_of(op), Owed{});
  const uint32_t rx = rx_of(opcode_after_read<M>(c, op));
  uint32_t r;
  int n;
  if constexpr (Signed) {
    r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(c->d[rx])) *
                              static_cast<int32_t>(static_cast<int16_t>(s)));
    const uint32_t y = (s << 1) & 0x1FFFF;
    n = ones16((y ^ (y >> 1)) & 0xFFFF);
  } else {
    r = (c->d[rx] & 0xFFFF) * s;
    n = ones16(s);
  }
  c->d[rx] = r;
  set_logic_flags<4>(c, r);
  c->cycles -= t + 38 + 2 * n;
}

// The time of DIVU given its quotient, worked out once by the caller (no
// divide instruction on some hosts).
inline int divu_cycles(uint32_t dividend, uint32_t divisor, uint32_t quotient) {
  // An overflowing division returns 10 here, undoubled.
  if ((dividend >> 16) >= divisor) return 10;
  // A divisor of 0x8000 or less keeps each partial remainder below 0x8000:
  // every step then costs 1 for a quotient bit 1 and 2 for a 0.
  if (divisor <= 0x8000u) return (38 + 30 - ones16(quotient >> 1)) * 2;
  // Otherwise it replays 15 shift-and-subtract steps against the divisor in the high half. A bit
  // shifted out of the top costs nothing; otherwise a step costs 2, less 1 when the subtraction
  // fits.
  const uint32_t hdivisor = divisor << 16;
  int mcycles = 38;
  for (int i = 0; i < 15; ++i) {
    const uint32_t temp = dividend;
    dividend <<= 1;
    if (temp & 0x80000000u) {
      dividend -= hdivisor;
    } else {
      mcycles += 2;
      if (dividend >= hdivisor) {
        dividend -= hdivisor;
        mcycles--;
      }
    }
  }
  return mcycles * 2;
}

// Hosts with no divide instruction (ARMv4T) would call the library's
// divide for DIVU; they work the quotient out in the steps that time it.
#if defined(__arm__) && !defined(__ARM_FEATURE_IDIV)
inline constexpr bool divide_instruction = false;
#else
inline constexpr bool divide_instruction = true;
#endif

// The result and the time of one DIVU done by steps.
struct DivuSteps {
  uint32_t value;  // remainder in the high half, quotient in the low half
  int cycles;
};
// DIVU that does not overflow ((dividend >> 16) < divisor) in 16
// shift-and-subtract steps, each quotient bit shifted in from the right.
// The time: 38 plus, for each of the first 15 steps, 0 when a bit is
// shifted out of the top, else 2 less its quotient bit; doubled.
// One step, counting the bits shifted out of the top in carries when
// Counted. The partial remainder is even after its shift and the divisor's
// low half 0, so r >= (divisor << 16) exactly when r >= (divisor << 16) - 1,
// and subtracting that one less brings in the quotient bit.
template <bool Counted>
[[gnu::always_inline]] inline void divu_step(uint32_t& r, uint32_t hdivisor_less_1, int& carries) {
#if defined(__arm__) && !defined(__thumb__)
  if constexpr (Counted) {
    asm("movs %0, %0, lsl #1\n\t"
        "adc %1, %1, #0\n\t"
        "cmpcc %0, %2\n\t"
        "subcs %0, %0, %2"
        : "+r"(r), "+r"(carries)
        : "r"(hdivisor_less_1)
        : "cc");
  } else {
    asm("movs %0, %0, lsl #1\n\t"
        "cmpcc %0, %1\n\t"
        "subcs %0, %0, %1"
        : "+r"(r)
        : "r"(hdivisor_less_1)
        : "cc");
  }
#else
  // After 16 steps the remainder is in the high half and the quotient in the low half.
  const uint32_t top = r >> 31;
  r <<= 1;
  if (top != 0 || r >= hdivisor_less_1) r -= hdivisor_less_1;
  if constexpr (Counted) carries += static_cast<int>(top);
#endif
}
// Requires (dividend >> 16) < divisor, which the callers check first. Example: 7 / 3 ends with r =
// 0x10002, meaning remainder 1 and quotient 2. Its time is (38 + 15 - 1 + 15 - 0) × 2 = 134, the
// same as divu_cycles gives.
inline DivuSteps divu_steps(uint32_t dividend, uint32_t divisor) {
  const uint32_t hdivisor_less_1 = (divisor << 16) - 1;
  uint32_t r = dividend;
  int carries = 0;
  if (divisor <= 0x8000u) {
    // Each partial remainder stays below the divisor: no bit is shifted out.
    for (int i = 0; i < 16; ++i) divu_step<false>(r, hdivisor_less_1, carries);
  } else {
    for (int i = 0; i < 15; ++i) divu_step<true>(r, hdivisor_less_1, carries);
    // The last step is not counted, because the time covers only the first 15 steps.
    divu_step<false>(r, hdivisor_less_1, carries);
  }
  return {r, (38 + 15 - ones16((r & 0xFFFFu) >> 1) + 15 - carries) * 2};
}

// The time of DIVS given the quotient's magnitude when it fits 16 bits.
inline int divs_cycles(int32_t dividend, int16_t divisor, uint32_t aquot) {
  // Base 6, plus 1 for a negative dividend. An overflow returns (m + 2) × 2. Otherwise it adds 55,
  // adjusts by 1 for a non-negative divisor according to the dividend's sign, and adds the zeros
  // among quotient bits 15-1. Example: 100 / 7 has quotient 14, and 7 has 3 set bits, so the time
  // is (6 + 55 - 1 + 12) × 2 = 144.
  int mcycles = 6;
  if (dividend < 0) mcycles++;
  const uint32_t adividend = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
  const uint32_t adivisor = divisor < 0 ? static_cast<uint32_t>(-divisor) : static_cast<uint32_t>(divisor);
  if ((adividend >> 16) >= adivisor) return (mcycles + 2) * 2;
  mcycles += 55;
  if (divisor >= 0) {
    if (dividend >= 0) mcycles--;
    else mcycles++;
  }
  // One more for each 0 among quotient bits 15-1.
  mcycles += 15 - ones16(aquot >> 1);
  return mcycles * 2;
}

template <bool Signed, int M>
void div(Ctx* c, uint32_t op) {
  const uint32_t s = read_ea<M, 2>(c, ry_of(op));
  const uint32_t rx = rx_of(opcode_after_read<M>(c, op));
  const uint32_t dividend = c->d[rx];
  // A zero divisor clears C and traps before any register changes.
  if (s == 0) {
    clear_c(c);
    trap_exception(c, 5, 38);
    return;
  }
  if constexpr (!Signed && !divide_instruction) {
    // This check has to come before divu_steps, which needs a quotient that fits 16 bits. An
    // overflow costs 10, sets V, clears C and leaves Dn as it was.
    if ((dividend >> 16) >= s) {
      c->cycles -= 10;
      set_cv(c, false, true);
      return;
    }
    const DivuSteps result = divu_steps(dividend, s);
    c->cycles -= result.cycles;
    c->d[rx] = result.value;
    set_logic_flags<2>(c, result.value & 0xFFFFu);
  } else if constexpr (!Signed) {
    // The time is charged before the overflow test, and an overflow leaves Dn unchanged. Example:
    // 0x12345 / 1 gives q = 0x12345, which overflows.
    const uint32_t q = dividend / s;
    const uint32_t rem = dividend - q * s;
    c->cycles -= divu_cycles(dividend, s, q);
    if (q > 0xFFFF) {
      set_cv(c, false, true);
      return;
    }
    c->d[rx] = (rem << 16) | q;
    set_logic_flags<2>(c, q);
  } else {
    // On magnitudes, so that no quotient (0x80000000 / 1 included) overflows.
    const int32_t n = static_cast<int32_t>(dividend);
    const int16_t d = static_cast<int16_t>(s);
    // The magnitude is taken unsigned, so 0x80000000 stays 0x80000000.
    const uint32_t an = n < 0 ? 0u - dividend : dividend;
    const uint32_t ad = d < 0 ? static_cast<uint32_t>(-d) : static_cast<uint32_t>(d);
    const bool negative = (n < 0) != (d < 0);
    uint32_t aq, arem;
    if constexpr (!divide_instruction) {
      // A quotient of 16 bits or more overflows anyway; else the steps.
      if ((an >> 16) >= ad) {
        // A quotient of 0x10000 is enough to fail the range test below.
        aq = 0x10000;
        arem = 0;
      } else {
        const uint32_t value = divu_steps(an, ad).value;
        aq = value & 0xFFFFu;
        arem = value >> 16;
      }
    } else {
      aq = an / ad;
      arem = an - aq * ad;
    }
    // A negative result may reach 0x8000, a positive one only 0x7FFF. So -32768 / 1 fits, and
    // 32768 / 1 overflows.
    if (aq > (negative ? 0x8000u : 0x7FFFu)) {
      c->cycles -= n < 0 ? 18 : 16;
      set_cv(c, false, true);
      return;
    }
    c->cycles -= divs_cycles(n, d, aq);
    const uint32_t q = negative ? 0u - aq : aq;
    // The remainder takes the dividend's sign, so -7 / 2 gives quotient -3 and remainder -1.
    const uint32_t rem = n < 0 ? 0u - arem : arem;
    c->d[rx] = (rem << 16) | (q & 0xFFFF);
    set_logic_flags<2>(c, q);
  }
}

template <int M>
void chk(Ctx* c, uint32_t op) {
  // Both the bound and Dn are sign-extended words. Above the bound it traps with N from Dn's sign;
  // below 0 it traps with N set. In range it keeps N, clears Z and costs 10. C and V are cleared
  // in every case.
  const int32_t bound = static_cast<int16_t>(read_ea<M, 2>(c, ry_of(op)));
  const int32_t v = static_cast<int16_t>(c->d[rx_of(op)]);
  if (v > bound) {
    set_nz_flags(c, v < 0, false);
    set_cv(c, false, false);
    trap_exception(c, 6, 38);
  } else if (v < 0) {
    set_nz_flags(c, true, false);
    set_cv(c, false, false);
    trap_exception(c, 6, 40);
  } else {
    set_nz_flags(c, flag_n_set(c), false);
    set_cv(c, false, false);
    c->cycles -= 10;
  }
}

template <int S>
void ext(Ctx* c, uint32_t op) {
  const uint32_t ry = ry_of(op);
  if constexpr (S == 2) {
    // EXT.W replaces only Dn's low word with the sign-extended low byte, and its flags come from
    // that word. EXT.L replaces the whole register.
    set_d<2>(c, ry, sign_extend<1>(c->d[ry]));
    set_logic_flags<2>(c, c->d[ry]);
  } else {
    c->d[ry] = sign_extend<2>(c->d[ry]);
    set_logic_flags<4>(c, c->d[ry]);
  }
  c->cycles -= 4;
}

void swap(Ctx* c, uint32_t op) {
  const uint32_t ry = ry_of(op);
  const uint32_t v = c->d[ry];
  // The two halves trade places, and the flags come from the full 32-bit result.
  c->d[ry] = (v >> 16) | (v << 16);
  set_logic_flags<4>(c, c->d[ry]);
  c->cycles -= 4;
}

template <int Kind>
void exg(Ctx* c, uint32_t op) {
  // Kind 0 swaps Dx and Dy, kind 1 Ax and Ay, and kind 2 Dx and Ay.
  uint32_t* x = Kind == 1 ? &c->a[rx_of(op)] : &c->d[rx_of(op)];
  uint32_t* y = Kind == 0 ? &c->d[ry_of(op)] : &c->a[ry_of(op)];
  const uint32_t t = *x;
  *x = *y;
  *y = t;
  c->cycles -= 6;
}

template <int Op, int S>
inline constexpr auto ea_dn_table = handler_array<mode_count>([]<int M>() { return &alu_ea_dn<Op, S, M>; });
template <int Op, int S>
inline constexpr auto dn_ea_table = handler_array<mode_count>([]<int M>() { return &alu_dn_ea<Op, S, M>; });
template <int Op, int S>
inline constexpr auto address_table = handler_array<mode_count>([]<int M>() { return &alu_address<Op, S, M>; });
template <int Op, int S>
inline constexpr auto immediate_table = handler_array<mode_count>([]<int M>() { return &alu_immediate<Op, S, M>; });
template <int Op, int S>
inline constexpr auto quick_table = handler_array<mode_count>([]<int M>() { return &alu_quick<Op, S, M>; });
template <int Op, int S>
inline constexpr auto single_table = handler_array<mode_count>([]<int M>() { return &single_operand<Op, S, M>; });
template <int S>
inline constexpr auto tst_table = handler_array<mode_count>([]<int M>() { return &tst<S, M>; });
template <bool Signed>
inline constexpr auto mul_table = handler_array<mode_count>([]<int M>() { return &mul<Signed, M>; });
template <bool Signed>
inline constexpr auto div_table = handler_array<mode_count>([]<int M>() { return &div<Signed, M>; });
inline constexpr auto chk_table = handler_array<mode_count>([]<int M>() { return &chk<M>; });
inline constexpr auto nbcd_table = handler_array<mode_count>([]<int M>() { return &nbcd<M>; });
inline constexpr auto tas_table = handler_array<mode_count>([]<int M>() { return &tas<M>; });

// The entry for mode m from the byte, word or long table (size 1, 2 or 4).
inline Handler sized(int size, int m, const auto& byte, const auto& word, const auto& lng) {
  // Any size other than 1 or 2 picks the long table.
  return size == 1 ? byte[m] : size == 2 ? word[m] : lng[m];
}

template <int Op>
void install_binary(Handler* t, uint32_t line, bool has_ea_dn, bool has_dn_ea, bool dn_ea_register) {
  // Walks all 4096 opcodes of the line and skips invalid modes. Opmodes 0-2 are <ea>,Dn at sizes
  // 1, 2 and 4, with byte An sources skipped. Opmodes 4-6 are Dn,<ea> for memory-alterable modes,
  // plus Dn when dn_ea_register is set. Example: 0xD041 has opmode 1 and mode Dn, so it gets the
  // word <ea>,Dn ADD handler.
  for (uint32_t op = line << 12; op < ((line + 1) << 12); ++op) {
    const int m = mode_of((op >> 3) & 7, op & 7);
    if (m < 0) continue;
    const int opmode = (op >> 6) & 7;
    const int size = 1 << (opmode & 3);
    if (opmode < 3 && has_ea_dn) {
      if (m == AN && size == 1) continue;
      t[op] = sized(size, m, ea_dn_table<Op, 1>, ea_dn_table<Op, 2>, ea_dn_table<Op, 4>);
    } else if (opmode >= 4 && opmode < 7 && has_dn_ea) {
      if (!(is_memory_alterable(m) || (dn_ea_register && m == DN))) continue;
      const int sz = 1 << (opmode - 4);
      t[op] = sized(sz, m, dn_ea_table<Op, 1>, dn_ea_table<Op, 2>, dn_ea_table<Op, 4>);
    }
  }
}

template <int Op>
void install_address(Handler* t, uint32_t line) {
  for (uint32_t op = line << 12; op < ((line + 1) << 12); ++op) {
    const int m = mode_of((op >> 3) & 7, op & 7);
    if (m < 0) continue;
    const int opmode = (op >> 6) & 7;
    // Opmode 3 is the word form and opmode 7 the long form; install_binary leaves both to this
    // loop.
    if (opmode == 3) t[op] = address_table<Op, 2>[m];
    else if (opmode == 7) t[op] = address_table<Op, 4>[m];
  }
}

template <int Op>
void install_immediate(Handler* t, uint32_t base) {
  // Low bytes 0x00-0xBF cover size fields 0-2 (byte, word, long); 0xC0 and above are left
  // untouched.
  for (uint32_t low = 0; low < 0xC0; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_data_alterable(m)) continue;
    const int size = 1 << (low >> 6);
    t[base | low] = sized(size, m, immediate_table<Op, 1>, immediate_table<Op, 2>, immediate_table<Op, 4>);
  }
}

template <int Op>
void install_single(Handler* t, uint32_t base) {
  for (uint32_t low = 0; low < 0xC0; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_data_alterable(m)) continue;
    const int size = 1 << (low >> 6);
    t[base | low] = sized(size, m, single_table<Op, 1>, single_table<Op, 2>, single_table<Op, 4>);
  }
}

}  // namespace

void install_alu(Handler* t) {
  // CMP and EOR share line B: CMP takes opmodes 0-2 and EOR opmodes 4-6, with Dn allowed as its
  // destination. Each call writes only the opcodes it accepts.
  install_binary<ALU_OR>(t, 0x8, true, true, false);
  install_binary<ALU_SUB>(t, 0x9, true, true, false);
  install_binary<ALU_CMP>(t, 0xB, true, false, false);
  install_binary<ALU_EOR>(t, 0xB, false, true, true);
  install_binary<ALU_AND>(t, 0xC, true, true, false);
  install_binary<ALU_ADD>(t, 0xD, true, true, false);
  install_address<ALU_SUB>(t, 0x9);
  install_address<ALU_CMP>(t, 0xB);
  install_address<ALU_ADD>(t, 0xD);

  install_immediate<ALU_OR>(t, 0x0000);
  install_immediate<ALU_AND>(t, 0x0200);
  install_immediate<ALU_SUB>(t, 0x0400);
  install_immediate<ALU_ADD>(t, 0x0600);
  install_immediate<ALU_EOR>(t, 0x0A00);
  install_immediate<ALU_CMP>(t, 0x0C00);

  // Bit 8 chooses SUBQ. Size field 3 is skipped, as are byte forms on An.
  for (uint32_t op = 0x5000; op < 0x6000; ++op) {
    const int m = mode_of((op >> 3) & 7, op & 7);
    const int sz = (op >> 6) & 3;
    if (sz == 3 || !is_alterable(m) || (m == AN && sz == 0)) continue;
    const bool sub = op & 0x100;
    const int size = 1 << sz;
    t[op] = sub ? sized(size, m, quick_table<ALU_SUB, 1>, quick_table<ALU_SUB, 2>, quick_table<ALU_SUB, 4>)
                : sized(size, m, quick_table<ALU_ADD, 1>, quick_table<ALU_ADD, 2>, quick_table<ALU_ADD, 4>);
  }

  // Each register pair fills its register form. The opcodes with bit 3 set hold the -(Ay),-(Ax)
  // form, and for line B the (Ay)+,(Ax)+ compare.
  for (uint32_t rx = 0; rx < 8; ++rx) {
    for (uint32_t ry = 0; ry < 8; ++ry) {
      const uint32_t regs = (rx << 9) | ry;
      t[0xD100 | regs] = entry<&extended<1, false, false>>;
      t[0xD140 | regs] = entry<&extended<2, false, false>>;
      t[0xD180 | regs] = entry<&extended<4, false, false>>;
      t[0xD108 | regs] = entry<&extended<1, false, true>>;
      t[0xD148 | regs] = entry<&extended<2, false, true>>;
      t[0xD188 | regs] = entry<&extended<4, false, true>>;
      t[0x9100 | regs] = entry<&extended<1, true, false>>;
      t[0x9140 | regs] = entry<&extended<2, true, false>>;
      t[0x9180 | regs] = entry<&extended<4, true, false>>;
      t[0x9108 | regs] = entry<&extended<1, true, true>>;
      t[0x9148 | regs] = entry<&extended<2, true, true>>;
      t[0x9188 | regs] = entry<&extended<4, true, true>>;
      t[0xC100 | regs] = entry<&decimal<false, false>>;
      t[0xC108 | regs] = entry<&decimal<false, true>>;
      t[0x8100 | regs] = entry<&decimal<true, false>>;
      t[0x8108 | regs] = entry<&decimal<true, true>>;
      // Only the byte CMPM depends on A7; the word and long entries take Sevens 0.
      t[0xB108 | regs] = cmpm_byte_table[(ry == 7 ? 1 : 0) | (rx == 7 ? 2 : 0)];
      t[0xB148 | regs] = entry<&cmpm<2, 0>>;
      t[0xB188 | regs] = entry<&cmpm<4, 0>>;
      t[0xC140 | regs] = entry<&exg<0>>;
      t[0xC148 | regs] = entry<&exg<1>>;
      t[0xC188 | regs] = entry<&exg<2>>;
    }
  }

  install_single<S_NEGX>(t, 0x4000);
  install_single<S_CLR>(t, 0x4200);
  install_single<S_NEG>(t, 0x4400);
  install_single<S_NOT>(t, 0x4600);
  // TST accepts every data-alterable mode at each of the three sizes.
  for (uint32_t low = 0; low < 0xC0; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_data_alterable(m)) continue;
    const int size = 1 << (low >> 6);
    t[0x4A00 | low] = sized(size, m, tst_table<1>, tst_table<2>, tst_table<4>);
  }
  for (uint32_t low = 0; low < 0x40; ++low) {
    const int m = mode_of((low >> 3) & 7, low & 7);
    if (!is_data_alterable(m)) continue;
    t[0x4800 | low] = nbcd_table[m];
    t[0x4AC0 | low] = tas_table[m];
  }
  for (uint32_t op = 0x8000; op < 0xD000; ++op) {
    const uint32_t line = op >> 12;
    if (line != 0x8 && line != 0xC) continue;
    const int m = mode_of((op >> 3) & 7, op & 7);
    if (!is_data(m)) continue;
    const uint32_t opmode = (op >> 6) & 7;
    if (opmode == 3) t[op] = line == 0xC ? mul_table<false>[m] : div_table<false>[m];
    if (opmode == 7) t[op] = line == 0xC ? mul_table<true>[m] : div_table<true>[m];
  }
  for (uint32_t op = 0x4000; op < 0x5000; ++op) {
    const int m = mode_of((op >> 3) & 7, op & 7);
    if (((op >> 6) & 7) == 6 && is_data(m)) t[op] = chk_table[m];
  }
  // EXT.W sits at 0x4880, EXT.L at 0x48C0 and SWAP at 0x4840, each followed by the data register
  // number.
  for (uint32_t ry = 0; ry < 8; ++ry) {
    t[0x4880 | ry] = entry<&ext<2>>;
    t[0x48C0 | ry] = entry<&ext<4>>;
    t[0x4840 | ry] = entry<&swap>;
  }
}

}  // namespace m68k
