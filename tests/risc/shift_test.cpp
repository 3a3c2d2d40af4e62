// SHLQ, SHRQ, SHARQ, SH, SHA, ROR and RORQ: the documented edge cases.
#include "risc/instr_test_support.h"

using namespace instr_test;

namespace {

// One register before and after, with all three flags.
struct one_reg {
  // Instruction word; its low five bits name the register that `before` is loaded into and `after`
  // is read from.
  uint16_t word;
  uint32_t before, after;
  int z, c, n;
};

// Loads `before` into register word & 31, runs the word, and expects `after` with the flags. For
// example, 0x6023 & 31 = 3, so the row runs on R3.
void check_one_reg(std::initializer_list<one_reg> table) {
  for (const one_reg& t : table) {
    const int d = t.word & 31;
    check_row({t.word, {{d, t.before}}, {{d, t.after}}, t.z, t.c, t.n});
  }
}

// SHLQ shifts left by 32 minus the field in bits 5-9, so field 0 shifts by 32 and clears the
// register. C is bit 31 of the value before and N is bit 31 of the result. For example, 0x6105 has
// field 8, so 0x00FF0001 shifted left by 24 gives 0x01000000.
TEST(QuickShift, Left) {
  check_one_reg({
      {0x6000, 0x80000001, 0, 1, 1, 0},          {0x6000, 0x7FFFFFFF, 0, 1, 0, 0},
      {0x6000, 0, 0, 1, 0, 0},                   {0x601F, 0x12345678, 0, 1, 0, 0},
      {0x6023, 0x00000001, 0x80000000, 0, 0, 1}, {0x6023, 0x80000001, 0x80000000, 0, 1, 1},
      {0x6023, 0x00000002, 0, 1, 0, 0},          {0x6023, 0xFFFFFFFE, 0, 1, 1, 0},
      {0x6021, 0x00000003, 0x80000000, 0, 0, 1}, {0x6040, 0x00000003, 0xC0000000, 0, 0, 1},
      {0x6040, 0xC0000000, 0, 1, 1, 0},          {0x6105, 0x00FF0001, 0x01000000, 0, 0, 0},
      {0x6200, 0x0000FFFF, 0xFFFF0000, 0, 0, 1}, {0x6200, 0x00010000, 0, 1, 0, 0},
      {0x6200, 0xFFFF8000, 0x80000000, 0, 1, 1}, {0x6200, 0x12345678, 0x56780000, 0, 0, 0},
      {0x63E0, 0x80000001, 0x00000002, 0, 1, 0}, {0x63E0, 0x40000000, 0x80000000, 0, 0, 1},
      {0x63E0, 0x80000000, 0, 1, 1, 0},          {0x63E0, 0x7FFFFFFF, 0xFFFFFFFE, 0, 0, 1},
      {0x63FF, 0xFFFFFFFF, 0xFFFFFFFE, 0, 1, 1},
  });
}

// SHRQ shifts right by the field itself, with field 0 meaning 32. C is bit 0 of the value before.
// For example, 0x6489 has field 4, so 0x80000000 becomes 0x08000000.
TEST(QuickShift, LogicalRight) {
  check_one_reg({
      {0x6400, 0x80000001, 0, 1, 1, 0},          {0x6400, 0x80000000, 0, 1, 0, 0},
      {0x6403, 0, 0, 1, 0, 0},                   {0x641F, 0xFFFFFFFF, 0, 1, 1, 0},
      {0x6423, 0x80000001, 0x40000000, 0, 1, 0}, {0x6423, 1, 0, 1, 1, 0},
      {0x6423, 2, 1, 0, 0, 0},                   {0x6423, 0xFFFFFFFF, 0x7FFFFFFF, 0, 1, 0},
      {0x6421, 3, 1, 0, 1, 0},                   {0x6442, 0xFFFFFFFF, 0x3FFFFFFF, 0, 1, 0},
      {0x6489, 0x80000000, 0x8000000, 0, 0, 0},  {0x64A5, 0x3E0, 0x1F, 0, 0, 0},
      {0x6502, 0x80, 0, 1, 0, 0},                {0x6502, 0xFF, 0, 1, 1, 0},
      {0x6502, 0x101, 1, 0, 1, 0},               {0x6600, 0xFFFF, 0, 1, 1, 0},
      {0x6600, 0x10000, 1, 0, 0, 0},             {0x6600, 0x12345678, 0x1234, 0, 0, 0},
      {0x67C7, 0xC0000000, 3, 0, 0, 0},          {0x67C7, 0x3FFFFFFF, 0, 1, 1, 0},
      {0x67E0, 0x80000000, 1, 0, 0, 0},          {0x67E0, 0x7FFFFFFF, 0, 1, 1, 0},
      {0x67E0, 0xFFFFFFFF, 1, 0, 1, 0},          {0x67FF, 1, 0, 1, 1, 0},
  });
}

// SHARQ shifts right by the field (0 meaning 32) and copies bit 31 into the vacated bits, with C
// taken from bit 0. For example, 0x6C89 shifts 0x80000010 by 4 to give 0xF8000001.
TEST(QuickShift, ArithmeticRight) {
  check_one_reg({
      {0x6C05, 0x80000001, 0xFFFFFFFF, 0, 1, 1}, {0x6C05, 0x7FFFFFFF, 0, 1, 1, 0},
      {0x6C00, 0x00000002, 0, 1, 0, 0},          {0x6C1F, 0x80000000, 0xFFFFFFFF, 0, 0, 1},
      {0x6C03, 0, 0, 1, 0, 0},                   {0x6C23, 0x80000000, 0xC0000000, 0, 0, 1},
      {0x6C23, 0x00000001, 0, 1, 1, 0},          {0x6C23, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 1},
      {0x6C23, 0x00000004, 0x00000002, 0, 0, 0}, {0x6C47, 0x00000002, 0, 1, 0, 0},
      {0x6C47, 0x00000003, 0, 1, 1, 0},          {0x6C89, 0x80000010, 0xF8000001, 0, 0, 1},
      {0x6D09, 0xFFFFFF00, 0xFFFFFFFF, 0, 0, 1}, {0x6D09, 0x000000FF, 0, 1, 1, 0},
      {0x6D09, 0x00000100, 0x00000001, 0, 0, 0}, {0x6E0C, 0x8000FFFF, 0xFFFF8000, 0, 1, 1},
      {0x6E0C, 0x7FFF8000, 0x00007FFF, 0, 0, 0}, {0x6FC1, 0x40000000, 0x00000001, 0, 0, 0},
      {0x6FC1, 0x3FFFFFFF, 0, 1, 1, 0},          {0x6FC1, 0xC0000000, 0xFFFFFFFF, 0, 0, 1},
      {0x6FC1, 0xBFFFFFFF, 0xFFFFFFFE, 0, 1, 1}, {0x6FFF, 0x80000000, 0xFFFFFFFF, 0, 0, 1},
      {0x6FFF, 0x7FFFFFFF, 0, 1, 1, 0},          {0x6FFF, 0xFFFFFFFE, 0xFFFFFFFF, 0, 0, 1},
  });
}

// SH R0,R1 (0x5C01) and SHA R1,R3 (0x6823): count register, value, result.
struct by_register {
  // `count` goes into the register in bits 5-9 and `before` into the one in bits 0-4.
  uint16_t word;
  uint32_t count, before, after;
  int z, c, n;
};

void check_by_register(std::initializer_list<by_register> table) {
  for (const by_register& t : table) {
    const int s = (t.word >> 5) & 31, d = t.word & 31;
    // When both fields name one register, only `before` is loaded and it is also the count, so
    // those rows leave `count` at 0. For example, 0x5CA5 with 5 shifts 5 right by 5, giving 0 with
    // C=1.
    if (s == d)
      check_row({t.word, {{d, t.before}}, {{d, t.after}}, t.z, t.c, t.n});
    else
      check_row({t.word, {{s, t.count}, {d, t.before}}, {{d, t.after}}, t.z, t.c, t.n});
  }
}

// SH shifts right for a positive count, with C taken from bit 0, and left by the negated count for
// a negative one, with C taken from bit 31. A count of 32 or more either way clears the register.
// For example, count 0xFFFFFFF8 (-8) turns 0x00FF0000 into 0xFF000000.
TEST(RegisterShift, Logical) {
  check_by_register({
      {0x5C01, 0, 0x80000001, 0x80000001, 0, 1, 1},
      {0x5C01, 0, 0, 0, 1, 0, 0},
      {0x5C01, 1, 0x80000001, 0x40000000, 0, 1, 0},
      {0x5C01, 4, 0x80000001, 0x08000000, 0, 1, 0},
      {0x5C01, 2, 0x00000002, 0, 1, 0, 0},
      {0x5C01, 31, 0x80000000, 1, 0, 0, 0},
      {0x5C01, 32, 0xFFFFFFFF, 0, 1, 1, 0},
      {0x5C01, 33, 0xFFFFFFFE, 0, 1, 0, 0},
      {0x5C01, 256, 0xFFFFFFFF, 0, 1, 1, 0},
      {0x5C01, 0x7FFFFFFF, 0x80000000, 0, 1, 0, 0},
      {0x5C01, 0xFFFFFFFF, 0x40000000, 0x80000000, 0, 0, 1},
      {0x5C01, 0xFFFFFFFF, 0x80000001, 2, 0, 1, 0},
      {0x5C01, 0xFFFFFFFF, 0x80000000, 0, 1, 1, 0},
      {0x5C01, 0xFFFFFFFE, 0x40000000, 0, 1, 0, 0},
      {0x5C01, 0xFFFFFFF8, 0x00FF0000, 0xFF000000, 0, 0, 1},
      {0x5C01, 0xFFFFFFE1, 3, 0x80000000, 0, 0, 1},
      {0x5C01, 0xFFFFFFE0, 0x80000000, 0, 1, 1, 0},
      {0x5C01, 0xFFFFFF00, 1, 0, 1, 0, 0},
      {0x5C01, 0x80000001, 0x80000001, 0, 1, 1, 0},
      {0x5C01, 0x80000000, 0xFFFFFFFF, 0, 1, 1, 0},
      {0x5FE0, 3, 0x0000000F, 1, 0, 1, 0},
      {0x5E1F, 0xFFFFFFFC, 0x80000001, 0x00000010, 0, 1, 0},
      {0x5CA5, 0, 5, 0, 1, 1, 0},
      {0x5CA5, 0, 32, 0, 1, 0, 0},
      {0x5CA5, 0, 0xFFFFFFFF, 0xFFFFFFFE, 0, 1, 1},
      {0x5CA5, 0, 0xFFFFFFE4, 0x40000000, 0, 1, 0},
      {0x5CA5, 0, 0xFFFFFFE0, 0, 1, 1, 0},
      {0x5CA5, 0, 0x80000000, 0, 1, 1, 0},
      {0x5CA5, 0, 0xFFFFFFF0, 0xFFF00000, 0, 1, 1},
      {0x5FFF, 0, 0xFFFFFFFF, 0xFFFFFFFE, 0, 1, 1},
  });
}

// SHA with a negative count shifts left like SH: -32 or beyond clears the register. Count
// 0x80000000 leaves the value unchanged, with C from its bit 31.
TEST(RegisterShift, ArithmeticWithNegativeCounts) {
  check_by_register({
      {0x6823, 0xFFFFFFFF, 0x40000000, 0x80000000, 0, 0, 1},
      {0x6823, 0xFFFFFFE1, 3, 0x80000000, 0, 0, 1},
      {0x6823, 0xFFFFFFE0, 0x7FFFFFFF, 0, 1, 0, 0},
      {0x6823, 0xFFFFFFDF, 0xFFFFFFFF, 0, 1, 1, 0},
      {0x6823, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0},
      {0x6823, 0x80000000, 0, 0, 1, 0, 0},
      {0x6823, 0x80000000, 0x80000000, 0x80000000, 0, 1, 1},
      {0x6823, 0x80000001, 0x12345678, 0, 1, 0, 0},
      {0x6823, 0xFFFFFFFF, 0x80000000, 0, 1, 1, 0},
      {0x6823, 0xFFFFFFFF, 0xC0000000, 0x80000000, 0, 1, 1},
      {0x6823, 0xFFFFFFFF, 1, 2, 0, 0, 0},
      {0x68A5, 0, 0xFFFFFFFF, 0xFFFFFFFE, 0, 1, 1},
      {0x68A5, 0, 0xFFFFFFE0, 0, 1, 1, 0},
      {0x68A5, 0, 0x80000000, 0x80000000, 0, 1, 1},
  });
}

// SHA with a count that is zero or positive as a signed value is expected to exit with code 255
// and print nothing, since "^$" matches only empty output.
TEST(RegisterShift, ArithmeticEndsProcessForCountsFromZero) {
  for (uint32_t count : {0u, 5u, 31u, 32u, 0x7FFFFFFFu}) {
    EXPECT_EXIT(
        {
          JagRISCState s = busy_state(3);
          s.regs[1] = count;
          run_word(s, 0x6823);
        },
        testing::ExitedWithCode(255), "^$")
        << count;
  }
  // Here the count comes from the same register as the value.
  EXPECT_EXIT(
      {
        JagRISCState s = busy_state(3);
        s.regs[5] = 0;
        run_word(s, 0x68A5);
      },
      testing::ExitedWithCode(255), "^$");
}

TEST(Rotate, ByRegisterAndByConstant) {
  const struct {
    unsigned count;
    uint32_t before, after;
    int z, c, n;
  } table[] = {
      {0, 0x0000FFFF, 0x0000FFFF, 0, 0, 0}, {0, 0x80000000, 0x80000000, 0, 1, 1},
      {0, 0, 0, 1, 0, 0},                   {31, 0x7FFFFFFF, 0xFFFFFFFE, 0, 0, 1},
      {8, 0x000000FF, 0xFF000000, 0, 0, 1}, {1, 0x80000000, 0x40000000, 0, 1, 0},
      {1, 0x00000001, 0x80000000, 0, 0, 1}, {1, 0x80000001, 0xC0000000, 0, 1, 1},
      {31, 0x80000000, 0x00000001, 0, 1, 0}, {16, 0x00FF0000, 0x000000FF, 0, 0, 0},
      {5, 0, 0, 1, 0, 0},                   {13, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 1},
  };
  // ROR rotates right by count mod 32 with C from bit 31 of the value before. Adding 0, 32, 64 or
  // 0xFFFFFFE0 (2^32 - 32) must not change the result. For example, rotating 0x000000FF by 8 gives
  // 0xFF000000.
  for (const auto& t : table) {
    // ROR R1,R3 with the count and with the count plus multiples of 32.
    for (uint32_t high : {0u, 32u, 64u, 0xFFFFFFE0u})
      check_row({word(28, 1, 3), {{1, t.count + high}, {3, t.before}}, {{3, t.after}}, t.z, t.c, t.n});
    // RORQ: field 0 is a whole turn.
    const unsigned field = t.count;
    check_row({word(29, field, 3), {{3, t.before}}, {{3, t.after}}, t.z, t.c, t.n});
  }
  // ROR R5,R5: 0x10 is both count and value, and rotating it right by 16 gives 0x00100000.
  check_row({word(28, 5, 5), {{5, 0x10}}, {{5, 0x00100000}}, 0, 0, 0});
}

}  // namespace
