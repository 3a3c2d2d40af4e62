// AND, OR, XOR, NOT, BTST, BSET and BCLR: the documented edge cases.
#include "risc/instr_test_support.h"

using namespace instr_test;

namespace {

// The first argument goes into bits 9-5 (the source register, or the bit number for BTST, BSET and
// BCLR) and the second into bits 4-0 (the destination).
constexpr uint16_t and_(unsigned s, unsigned d) { return word(9, s, d); }
constexpr uint16_t or_(unsigned s, unsigned d) { return word(10, s, d); }
constexpr uint16_t xor_(unsigned s, unsigned d) { return word(11, s, d); }
// NOT reads only its destination, so f1 is optional and lets the tests vary the unused field.
constexpr uint16_t not_(unsigned d, unsigned f1 = 0) { return word(12, f1, d); }
constexpr uint16_t btst(unsigned n, unsigned d) { return word(13, n, d); }
constexpr uint16_t bset(unsigned n, unsigned d) { return word(14, n, d); }
constexpr uint16_t bclr(unsigned n, unsigned d) { return word(15, n, d); }

// check_row runs each row with the flags all 0 and then all 1, so "unchanged" for C shows that AND
// and OR never touch carry.
TEST(Logic, AndOr) {
  check_rows({
      {and_(1, 3), {{1, 0x7FFFFFFF}, {3, 0x80000000}}, {{3, 0}}, 1, unchanged, 0},
      {and_(1, 3), {{1, 0xFFFFFFFF}, {3, 0x80000000}}, {{3, 0x80000000}}, 0, unchanged, 1},
      {and_(1, 3), {{1, 0}, {3, 0x12345678}}, {{3, 0}}, 1, unchanged, 0},
      {or_(1, 3), {{1, 0x7FFFFFFF}, {3, 0x80000000}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
      {or_(1, 3), {{1, 0}, {3, 0}}, {{3, 0}}, 1, unchanged, 0},
      {or_(1, 3), {{1, 0xFFFFFFFF}, {3, 0x10}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
      {and_(0, 1), {{0, 0xF0}, {1, 0x3C}}, {{1, 0x30}}, 0, unchanged, 0},
      {and_(1, 0), {{0, 0xF0}, {1, 0x3C}}, {{0, 0x30}}, 0, unchanged, 0},
      {or_(31, 30), {{31, 1}, {30, 2}}, {{30, 3}}, 0, unchanged, 0},
      {or_(30, 31), {{31, 1}, {30, 2}}, {{31, 3}}, 0, unchanged, 0},
  });
  // With the same register as source and destination, AND and OR leave the value as it is, so the
  // rows only check Z and N.
  for (uint16_t w : {and_(4, 4), or_(4, 4)}) {
    check_rows({
        {w, {{4, 0}}, {}, 1, unchanged, 0},
        {w, {{4, 1}}, {}, 0, unchanged, 0},
        {w, {{4, 0x80000000}}, {}, 0, unchanged, 1},
        {w, {{4, 0xFFFFFFFF}}, {}, 0, unchanged, 1},
    });
  }
}

TEST(Logic, XorNot) {
  check_rows({
      {xor_(5, 5), {{5, 0xDEADBEEF}}, {{5, 0}}, 1, unchanged, 0},
      {xor_(1, 3), {{1, 0x1234}, {3, 0x1234}}, {{3, 0}}, 1, unchanged, 0},
      {xor_(1, 3), {{1, 0}, {3, 0x80000000}}, {{3, 0x80000000}}, 0, unchanged, 1},
      {xor_(1, 3), {{1, 0}, {3, 0}}, {{3, 0}}, 1, unchanged, 0},
      {xor_(1, 3), {{1, 0xFFFFFFFF}, {3, 0x0F0F0F0F}}, {{3, 0xF0F0F0F0}}, 0, unchanged, 1},
      {xor_(1, 3), {{1, 0x80000000}, {3, 0x7FFFFFFF}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
  });
  // The unused field takes the values 0, 1 and 31; the result must not depend on it. For example,
  // 0x80000000 becomes 0x7FFFFFFF with N 0.
  for (unsigned f1 : {0u, 1u, 31u}) {
    check_rows({
        {not_(3, f1), {{3, 0xFFFFFFFF}}, {{3, 0}}, 1, unchanged, 0},
        {not_(3, f1), {{3, 0}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
        {not_(3, f1), {{3, 0x7FFFFFFF}}, {{3, 0x80000000}}, 0, unchanged, 1},
        {not_(3, f1), {{3, 0x80000000}}, {{3, 0x7FFFFFFF}}, 0, unchanged, 0},
        {not_(3, f1), {{3, 0xFFFFFFFE}}, {{3, 1}}, 0, unchanged, 0},
    });
  }
}

// BTST rows name only Z, so C and N must survive both entry states. bset(5,5) shows that the bit
// number is the field value 5 and not R5's content: R5 = 0 becomes 0x20. bset(3,3) on 0xFFFFFFFF
// sets a bit that is already set and still gives Z 0 and N 1.
TEST(Logic, BitTestSetClear) {
  check_rows({
      {btst(0, 3), {{3, 0xFFFFFFFE}}, {}, 1},
      {btst(0, 3), {{3, 1}}, {}, 0},
      {btst(31, 3), {{3, 0x80000000}}, {}, 0},
      {btst(31, 3), {{3, 0x7FFFFFFF}}, {}, 1},
      {btst(24, 3), {{3, 0x01000000}}, {}, 0},
      {btst(24, 3), {{3, 0xFEFFFFFF}}, {}, 1},
      {bset(0, 3), {{3, 0}}, {{3, 1}}, 0, unchanged, 0},
      {bset(31, 3), {{3, 0}}, {{3, 0x80000000}}, 0, unchanged, 1},
      {bset(3, 3), {{3, 0xFFFFFFFF}}, {{3, 0xFFFFFFFF}}, 0, unchanged, 1},
      {bset(5, 5), {{5, 0}}, {{5, 0x20}}, 0, unchanged, 0},
      {bclr(0, 3), {{3, 1}}, {{3, 0}}, 1, unchanged, 0},
      {bclr(31, 3), {{3, 0x80000000}}, {{3, 0}}, 1, unchanged, 0},
      {bclr(31, 3), {{3, 0xFFFFFFFF}}, {{3, 0x7FFFFFFF}}, 0, unchanged, 0},
      {bclr(0, 3), {{3, 0x80000001}}, {{3, 0x80000000}}, 0, unchanged, 1},
      {bclr(7, 3), {{3, 0}}, {{3, 0}}, 1, unchanged, 0},
  });
}

}  // namespace
