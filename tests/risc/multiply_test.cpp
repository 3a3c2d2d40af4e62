// MULT, IMULT, IMULTN, RESMAC, IMACN, DIV and SAT16: the documented edge cases.
#include "risc/instr_test_support.h"

using namespace instr_test;

namespace {

// The opcode numbers are 16 to 21 and 33. For RESMAC and SAT16, field 1 defaults to 0, and rows
// that pass another value check that it does not change the result.
constexpr uint16_t mult(unsigned s, unsigned d) { return word(16, s, d); }
constexpr uint16_t imult(unsigned s, unsigned d) { return word(17, s, d); }
constexpr uint16_t imultn(unsigned s, unsigned d) { return word(18, s, d); }
constexpr uint16_t resmac(unsigned d, unsigned f1 = 0) { return word(19, f1, d); }
constexpr uint16_t imacn(unsigned s, unsigned d) { return word(20, s, d); }
constexpr uint16_t div_(unsigned s, unsigned d) { return word(21, s, d); }
constexpr uint16_t sat16(unsigned d, unsigned f1 = 0) { return word(33, f1, d); }

// In these rows the fourth field is 1 where the product is zero and the sixth where bit 31 is set.
// Only the low 16 bits of each operand count: 0x0001FFFF × 0xFFFF0002 is 0xFFFF × 2 = 0x1FFFE.
// MULT is unsigned (0x8000 × 0xFFFF = 0x7FFF8000) and IMULT signed (0x8000 × 0x7FFF = −0x3FFF8000
// = 0xC0008000). One register on both sides squares its low half.
TEST(Multiply, SixteenBitProducts) {
  check_rows({
      {mult(1, 3), {{1, 0x0001FFFF}, {3, 0xFFFF0002}}, {{3, 0x0001FFFE}}, 0, unchanged, 0},
      {mult(1, 3), {{1, 0xFFFF}, {3, 0xFFFF}}, {{3, 0xFFFE0001}}, 0, unchanged, 1},
      {mult(1, 3), {{1, 0x8101}, {3, 0xFE02}}, {{3, 0x80000002}}, 0, unchanged, 1},
      {mult(1, 3), {{1, 0x8000}, {3, 0xFFFF}}, {{3, 0x7FFF8000}}, 0, unchanged, 0},
      {mult(1, 3), {{1, 0x8000}, {3, 0x8000}}, {{3, 0x40000000}}, 0, unchanged, 0},
      {mult(1, 3), {{1, 0x00010000}, {3, 0x1234}}, {{3, 0}}, 1, unchanged, 0},
      {imult(1, 3), {{1, 0x00010000}, {3, 0x1234}}, {{3, 0}}, 1, unchanged, 0},
      {imult(1, 3), {{1, 0x8000}, {3, 0x8000}}, {{3, 0x40000000}}, 0, unchanged, 0},
      {imult(1, 3), {{1, 0x8000}, {3, 0x7FFF}}, {{3, 0xC0008000}}, 0, unchanged, 1},
      {imult(1, 3), {{1, 0xFFFF}, {3, 0x0001}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
      {imult(1, 3), {{1, 0x0001FFFF}, {3, 0x0000FFFF}}, {{3, 1}}, 0, unchanged, 0},
      {imult(1, 3), {{1, 0x7FFF}, {3, 0x7FFF}}, {{3, 0x3FFF0001}}, 0, unchanged, 0},
      {imult(1, 3), {{1, 0x00028000}, {3, 1}}, {{3, 0xFFFF8000}}, 0, unchanged, 1},
      {imult(1, 3), {{1, 0x80000005}, {3, 3}}, {{3, 0xF}}, 0, unchanged, 0},
      {imult(1, 3), {{1, 3}, {3, 0xFFFFFFFE}}, {{3, 0xFFFFFFFA}}, 0, unchanged, 1},
      {mult(5, 5), {{5, 0xABCDFFFF}}, {{5, 0xFFFE0001}}, 0, unchanged, 1},
      {mult(5, 5), {{5, 0x8001}}, {{5, 0x40010001}}, 0, unchanged, 0},
      {mult(5, 5), {{5, 0xB505}}, {{5, 0x80001219}}, 0, unchanged, 1},
      {mult(5, 5), {{5, 0xB504}}, {{5, 0x7FFEA810}}, 0, unchanged, 0},
      {imult(5, 5), {{5, 0x12348000}}, {{5, 0x40000000}}, 0, unchanged, 0},
      {mult(5, 5), {{5, 0x00010000}}, {{5, 0}}, 1, unchanged, 0},
  });
}

// IMULTN puts the signed product in the accumulator, with mac_hi holding its sign: 0x8000 × 0x7FFF
// gives lo 0xC0008000, hi 0xFFFFFFFF. IMACN adds a signed product to the 64-bit pair with carry
// between the halves. So hi 0, lo 0xFFFFFFFF plus 1 × 1 gives hi 1, lo 0, and 0xFFFF × 1 (−1)
// takes hi 1, lo 0 back to 0, 0xFFFFFFFF. RESMAC copies mac_lo only.
TEST(Multiply, Accumulate) {
  check_rows({
      {imultn(1, 3), {{1, 0x8000}, {3, 0x8000}}, {{mac_lo_slot, 0x40000000}, {mac_hi_slot, 0}}, 0, unchanged, 0},
      {imultn(1, 3), {{1, 0x8000}, {3, 0x7FFF}}, {{mac_lo_slot, 0xC0008000}, {mac_hi_slot, 0xFFFFFFFF}}, 0, unchanged, 1},
      {imultn(1, 3), {{1, 0x12340002}, {3, 0xFFFF0003}}, {{mac_lo_slot, 6}, {mac_hi_slot, 0}}, 0, unchanged, 0},
      {imultn(1, 3), {{1, 0x0001FFFF}, {3, 5}}, {{mac_lo_slot, 0xFFFFFFFB}, {mac_hi_slot, 0xFFFFFFFF}}, 0, unchanged, 1},
      {imultn(1, 3), {{1, 0x00010000}, {3, 5}}, {{mac_lo_slot, 0}, {mac_hi_slot, 0}}, 1, unchanged, 0},
      {imultn(3, 3), {{3, 0xFFFF}}, {{mac_lo_slot, 1}, {mac_hi_slot, 0}}, 0, unchanged, 0},
      {imultn(3, 3), {{3, 0x8000}}, {{mac_lo_slot, 0x40000000}, {mac_hi_slot, 0}}, 0, unchanged, 0},
      {imacn(1, 3), {{1, 1}, {3, 1}, {mac_hi_slot, 0}, {mac_lo_slot, 0xFFFFFFFF}}, {{mac_hi_slot, 1}, {mac_lo_slot, 0}}},
      {imacn(1, 3), {{1, 0xFFFF}, {3, 1}, {mac_hi_slot, 1}, {mac_lo_slot, 0}}, {{mac_hi_slot, 0}, {mac_lo_slot, 0xFFFFFFFF}}},
      {imacn(1, 3), {{1, 1}, {3, 1}, {mac_hi_slot, 0xFFFFFFFF}, {mac_lo_slot, 0xFFFFFFFF}}, {{mac_hi_slot, 0}, {mac_lo_slot, 0}}},
      {imacn(1, 3), {{1, 1}, {3, 1}, {mac_hi_slot, 0x7FFFFFFF}, {mac_lo_slot, 0xFFFFFFFF}}, {{mac_hi_slot, 0x80000000}, {mac_lo_slot, 0}}},
      {resmac(5), {{mac_lo_slot, 0x1234}, {mac_hi_slot, 0x9999}}, {{5, 0x1234}}},
      {resmac(5, 31), {{mac_lo_slot, 0x1234}, {mac_hi_slot, 0x9999}}, {{5, 0x1234}}},
  });
}

// IMULTN then IMACN form 3 × 4 + (−5) × 6 = −18, so mac_lo is 0xFFFFFFEE and mac_hi carries the
// sign as 0xFFFFFFFF. Both RESMACs read the same low half, and Z and N are expected clear even
// though the sum is negative.
TEST(Multiply, SumOfProductsSequence) {
  JagRISCState s = busy_state(7);
  s.regs[1] = 3;
  s.regs[2] = 4;
  s.regs[3] = 0xFFFFFFFB;
  s.regs[4] = 6;
  run_word(s, imultn(1, 2));
  run_word(s, imacn(3, 4));
  run_word(s, resmac(5));
  // Field 1 set to 9 reads the same value as field 1 set to zero.
  run_word(s, resmac(6, 9));
  EXPECT_EQ(s.regs[5], 0xFFFFFFEEu);
  EXPECT_EQ(s.regs[6], 0xFFFFFFEEu);
  EXPECT_EQ(s.mac_hi, 0xFFFFFFFFu);
  EXPECT_EQ(s.mac_lo, 0xFFFFFFEEu);
  EXPECT_EQ(s.z_flag, 0);
  EXPECT_EQ(s.n_flag, 0);
}

// DIV rows: divisor s in `S`, dividend d in `D`, divctrl, result, remainder.
struct div_case {
  uint16_t word;
  unsigned s_reg, d_reg;
  // These hold DIV's control word, the divisor, the dividend and the expected results; every
  // fixed-point row uses an odd control value.
  uint32_t divctrl, s, d, quotient, remainder;
};

// The remainder slot starts at 0xABCD, which no row expects, so a DIV that leaves it unwritten
// fails. When one register is both divisor and dividend, only d is loaded, and such rows give
// equal s and d.
void check_div(const div_case& t) {
  std::vector<std::pair<int, uint32_t>> before = {{divctrl_slot, t.divctrl}, {remainder_slot, 0xABCD}};
  if (t.s_reg != t.d_reg) before.push_back({int(t.s_reg), t.s});
  before.push_back({int(t.d_reg), t.d});
  // The quotient replaces the dividend register.
  check_row({t.word, before, {{int(t.d_reg), t.quotient}, {remainder_slot, t.remainder}}});
}

// Unsigned 32-bit division: 100 / 7 gives 14 rem 2, and 0xFFFFFFF9 / 10 gives 0x19999998 rem 9. A
// divisor of 0xFFFFFFF9 counts as large, so 100 divided by it is 0 rem 100. A zero divisor gives 0
// and 0 in both rows that try it.
TEST(Divide, IntegerMode) {
  const div_case table[] = {
      {div_(1, 3), 1, 3, 0, 2, 7, 3, 1},
      {div_(1, 3), 1, 3, 0, 2, 0xFFFFFFFF, 0x7FFFFFFF, 1},
      {div_(1, 3), 1, 3, 0, 7, 5, 0, 5},
      {div_(1, 3), 1, 3, 0, 0, 0x12345678, 0, 0},
      {div_(1, 3), 1, 3, 1, 0, 0x12345678, 0, 0},
      {div_(1, 3), 1, 3, 0xFFFFFFFE, 2, 7, 3, 1},
      {div_(16, 3), 16, 3, 0, 3, 7, 2, 1},
      {div_(16, 3), 16, 3, 0, 7, 100, 14, 2},
      {div_(16, 3), 16, 3, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {div_(16, 3), 16, 3, 0, 10, 0xFFFFFFF9, 0x19999998, 9},
      {div_(16, 3), 16, 3, 0, 0xFFFFFFFF, 0xFFFFFFFE, 0, 0xFFFFFFFE},
      {div_(16, 3), 16, 3, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
      {div_(16, 3), 16, 3, 0, 2, 0x80000001, 0x40000000, 1},
      {div_(16, 3), 16, 3, 0, 0x80000000, 0x7FFFFFFF, 0, 0x7FFFFFFF},
      {div_(16, 3), 16, 3, 0, 0xFFFFFFF9, 100, 0, 100},
      {div_(16, 3), 16, 3, 2, 3, 0xFFFFFFF9, 0x55555553, 0},
      {div_(3, 3), 3, 3, 0, 9, 9, 1, 0},
      {div_(3, 3), 3, 3, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
      {div_(3, 3), 3, 3, 0, 0, 0, 0, 0},
      {div_(31, 31), 31, 31, 0, 0x80000000, 0x80000000, 1, 0},
  };
  for (const div_case& t : table) check_div(t);
}

// With the fixed-point control the dividend counts as shifted left 16. So 7 / 2 gives 0x38000, 1 /
// 3 gives 0x5555 rem 1, and 0x30000 / 2 gives 0x80000000 once the bits above 32 drop out. Rows
// with large dividends or divisors, such as 0xFFFFFFFF / 7 giving 0x92490000, pin results that a
// plain 48-by-32 division would not give.
TEST(Divide, FixedPointMode) {
  const div_case table[] = {
      {div_(1, 3), 1, 3, 0x80000001, 2, 7, 0x00038000, 0},
      {div_(1, 3), 1, 3, 1, 3, 1, 0x5555, 1},
      {div_(1, 3), 1, 3, 1, 0x10000, 0x12345678, 0x12345678, 0},
      {div_(1, 3), 1, 3, 1, 1, 0x00010000, 0, 0},
      {div_(1, 3), 1, 3, 1, 7, 0xFFFFFFFF, 0x92490000, 0},
      {div_(1, 3), 1, 3, 1, 7, 0x80000000, 0x6DB6DB6D, 5},
      {div_(1, 3), 1, 3, 1, 5, 0x80000000, 0x99999999, 3},
      {div_(1, 3), 1, 3, 1, 0x10000, 0x80000000, 0x80000000, 0},
      {div_(16, 3), 16, 3, 1, 3, 0x10000, 0x55555555, 1},
      {div_(16, 3), 16, 3, 1, 0x8000, 0x18000, 0x30000, 0},
      {div_(16, 3), 16, 3, 1, 2, 0x30000, 0x80000000, 0},
      {div_(16, 3), 16, 3, 1, 1, 0xFFFF, 0xFFFF0000, 0},
      {div_(16, 3), 16, 3, 1, 3, 0x7FFFFFFF, 0xAAAA5555, 1},
      {div_(16, 3), 16, 3, 1, 0x20000, 0x7FFFFFFF, 0x3FFFFFFF, 0x10000},
      {div_(16, 3), 16, 3, 1, 7, 0xFFFFFFF9, 0x92482492, 2},
      {div_(16, 3), 16, 3, 1, 7, 0xFFFF0000, 0x6DB6DB6D, 5},
      {div_(16, 3), 16, 3, 1, 3, 0x80000000, 0xAAAAAAAA, 2},
      {div_(16, 3), 16, 3, 1, 3, 0xFFFFFFF9, 0x55530000, 0},
      {div_(16, 3), 16, 3, 3, 3, 0xFFFFFFF9, 0x55530000, 0},
      {div_(16, 3), 16, 3, 1, 2, 0xFFFFFFFF, 0xFFFF8000, 0},
      {div_(16, 3), 16, 3, 1, 0x10000, 0xFFFF0000, 0xFFFF0000, 0},
      {div_(16, 3), 16, 3, 1, 0x10000, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {div_(16, 3), 16, 3, 1, 7, 0x7FFFFFFF, 0x24922492, 2},
      {div_(16, 3), 16, 3, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFF0000},
      {div_(16, 3), 16, 3, 1, 0x80000000, 0x80000000, 0xFFFF0000, 0},
      {div_(31, 3), 31, 3, 1, 1, 0x7FFFFFFF, 0xFFFF0000, 0},
      {div_(31, 3), 31, 3, 1, 1, 0x80000000, 0, 0},
      {div_(31, 3), 31, 3, 1, 0xFFFFFFFF, 0x80000000, 0xFFFF8000, 0xFFFF8000},
      {div_(31, 3), 31, 3, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFF, 0xFFFF7FFF},
      {div_(31, 3), 31, 3, 1, 0xFFFFFFFF, 1, 0, 0x10000},
      {div_(3, 3), 3, 3, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFF0000},
      {div_(3, 3), 3, 3, 1, 0x1234, 0x1234, 0x10000, 0},
      {div_(3, 3), 3, 3, 1, 0, 0, 0, 0},
      {div_(16, 16), 16, 16, 1, 5, 5, 0x10000, 0},
      {div_(16, 16), 16, 16, 1, 0xFFFFFFF9, 0xFFFFFFF9, 6, 0xFFF9002A},
      {div_(31, 31), 31, 31, 1, 0x80000000, 0x80000000, 0xFFFF0000, 0},
      {div_(31, 31), 31, 31, 1, 0x80000001, 0x80000001, 0xFFFEFFFC, 0x20004},
      {div_(31, 31), 31, 31, 1, 0xFFFFFFFD, 0xFFFFFFFD, 2, 0xFFFD0006},
      {div_(31, 31), 31, 31, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0x10000, 0},
  };
  for (const div_case& t : table) check_div(t);
}

// SAT16 clamps a signed value to 0..0xFFFF. Anything with bit 31 set becomes 0 with Z set, and
// anything above 0xFFFF becomes 0xFFFF. 0x8000 passes unchanged because it is positive as a 32-bit
// value.
TEST(Saturate, SixteenBit) {
  const struct {
    uint32_t before, after, z;
  } table[] = {
      {0, 0, 1},           {1, 1, 0},           {0xFFFE, 0xFFFE, 0},      {0xFFFF, 0xFFFF, 0},
      {0x10000, 0xFFFF, 0}, {0x18000, 0xFFFF, 0}, {0x7FFFFFFF, 0xFFFF, 0}, {0x80000000, 0, 1},
      {0x80000001, 0, 1},  {0xFFFFFFFE, 0, 1},  {0xFFFFFFFF, 0, 1},       {0x8000, 0x8000, 0},
  };
  // Each row runs with field 1 at 0, 3 and 31 and expects the same result, with N clear because no
  // result has bit 31 set.
  for (const auto& t : table)
    for (uint16_t w : {sat16(3), sat16(3, 3), sat16(3, 31)})
      check_row({w, {{3, t.before}}, {{3, t.after}}, int(t.z), 0, 0});
}

}  // namespace
