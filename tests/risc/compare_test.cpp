// CMP, CMPQ, SUBQT, NEG and ABS: the documented edge cases.
#include "risc/instr_test_support.h"

using namespace instr_test;

namespace {

// Each helper hands word the opcode number, the first field and the destination register; CMP's
// first argument is the register taken from the destination.
constexpr uint16_t cmp(unsigned s, unsigned d) { return word(30, s, d); }
constexpr uint16_t cmpq(unsigned n, unsigned d) { return word(31, n, d); }
constexpr uint16_t subqt(unsigned n, unsigned d) { return word(7, n, d); }
constexpr uint16_t neg(unsigned d, unsigned f1 = 0) { return word(8, f1, d); }
constexpr uint16_t abs_(unsigned d, unsigned f1 = 0) { return word(22, f1, d); }

// Rows give the word, the registers to preset, the registers expected after (none here), then Z, C
// and N. CMP sets flags from destination minus source: R2 = 0x7FFFFFFF minus R1 = 0xFFFFFFFF
// borrows, so C = 1, and wraps to 0x80000000, so N = 1.
TEST(Compare, RegisterCases) {
  check_rows({
      {cmp(1, 2), {{2, 1}, {1, 2}}, {}, 0, 1, 1},
      {cmp(1, 2), {{2, 2}, {1, 1}}, {}, 0, 0, 0},
      {cmp(1, 2), {{2, 77}, {1, 77}}, {}, 1, 0, 0},
      {cmp(1, 2), {{2, 0x80000000}, {1, 1}}, {}, 0, 0, 0},
      {cmp(1, 2), {{2, 0x7FFFFFFF}, {1, 0xFFFFFFFF}}, {}, 0, 1, 1},
      {cmp(1, 2), {{2, 0}, {1, 0x80000000}}, {}, 0, 1, 1},
      {cmp(1, 2), {{2, 0xFFFFFFFF}, {1, 0}}, {}, 0, 0, 1},
      {cmp(1, 2), {{2, 5}, {1, 3}}, {}, 0, 0, 0},
      {cmp(7, 7), {{7, 0x80000000}}, {}, 1, 0, 0},
      {cmp(31, 31), {{31, 0xFFFFFFFF}}, {}, 1, 0, 0},
      {cmp(0, 0), {{0, 0}}, {}, 1, 0, 0},
  });
}

// The quick field is compared as it stands, 0 as 0 and 16 as 16, never as 32 or a negative value:
// R4 = 0xFFFFFFF0 minus 16 is 0xFFFFFFE0, so only N is set.
TEST(Compare, QuickCases) {
  check_rows({
      {cmpq(0, 4), {{4, 0}}, {}, 1, 0, 0},
      {cmpq(0, 4), {{4, 12345}}, {}, 0, 0, 0},
      {cmpq(0, 4), {{4, 0x80000000}}, {}, 0, 0, 1},
      {cmpq(1, 4), {{4, 0}}, {}, 0, 1, 1},
      {cmpq(1, 4), {{4, 1}}, {}, 1, 0, 0},
      {cmpq(16, 4), {{4, 16}}, {}, 1, 0, 0},
      {cmpq(16, 4), {{4, 0xFFFFFFF0}}, {}, 0, 0, 1},
      {cmpq(31, 4), {{4, 30}}, {}, 0, 1, 1},
      {cmpq(31, 4), {{4, 0xFFFFFFFF}}, {}, 0, 0, 1},
      {cmpq(5, 4), {{4, 0x80000004}}, {}, 0, 0, 0},
      {cmpq(3, 3), {{3, 3}}, {}, 1, 0, 0},
      {cmpq(3, 3), {{3, 2}}, {}, 0, 1, 1},
  });
}

// These rows list no flags. A field of 0 subtracts 32, so 5 becomes 0xFFFFFFE5, while 31 minus 31
// gives 0.
TEST(Compare, SubtractQuickKeepsFlags) {
  check_rows({
      {subqt(0, 5), {{5, 5}}, {{5, 0xFFFFFFE5}}},
      {subqt(1, 5), {{5, 0}}, {{5, 0xFFFFFFFF}}},
      {subqt(31, 5), {{5, 31}}, {{5, 0}}},
      {subqt(1, 5), {{5, 0x80000000}}, {{5, 0x7FFFFFFF}}},
      {subqt(3, 3), {{3, 10}}, {{3, 7}}},
      {subqt(0, 31), {{31, 0x100}}, {{31, 0xE0}}},
  });
}

TEST(Compare, NegateAndAbsoluteValue) {
  struct {
    // NEG sets C for any nonzero input; ABS sets C from the input's sign bit, and 0x80000000 stays
    // 0x80000000 with N set.
    uint32_t before, neg, neg_z, neg_c, neg_n, abs, abs_z, abs_c, abs_n;
  } const table[] = {
      {0x00000000, 0x00000000, 1, 0, 0, 0x00000000, 1, 0, 0},
      {0x00000001, 0xFFFFFFFF, 0, 1, 1, 0x00000001, 0, 0, 0},
      {0x7FFFFFFF, 0x80000001, 0, 1, 1, 0x7FFFFFFF, 0, 0, 0},
      {0x80000000, 0x80000000, 0, 1, 1, 0x80000000, 0, 1, 1},
      {0x80000001, 0x7FFFFFFF, 0, 1, 0, 0x7FFFFFFF, 0, 1, 0},
      {0xFFFFFFFF, 0x00000001, 0, 1, 0, 0x00000001, 0, 1, 0},
  };
  for (const auto& t : table) {
    // The first field is run as 0, 1 and 31 to show that it changes neither result.
    for (unsigned f1 : {0u, 1u, 31u}) {
      check_row({neg(3, f1), {{3, t.before}}, {{3, t.neg}}, int(t.neg_z), int(t.neg_c), int(t.neg_n)});
      check_row({abs_(3, f1), {{3, t.before}}, {{3, t.abs}}, int(t.abs_z), int(t.abs_c), int(t.abs_n)});
    }
  }
}

TEST(Compare, FlagBytesEndAsZeroOrOne) {
  JagRISCState s = busy_state(1);
  // Presetting 0x55 checks that each written flag ends as 0 or 1; NEG of 7 gives 0xFFFFFFF9, so C
  // and N are set.
  s.z_flag = s.c_flag = s.n_flag = 0x55;
  s.regs[3] = 7;
  run_word(s, neg(3));
  EXPECT_EQ(s.z_flag, 0);
  EXPECT_EQ(s.c_flag, 1);
  EXPECT_EQ(s.n_flag, 1);
  // ABS of 0xFFFFFFF9 gives 7: C comes from the negative input and N is clear.
  s.z_flag = s.c_flag = s.n_flag = 0xAA;
  run_word(s, abs_(3));
  EXPECT_EQ(s.z_flag, 0);
  EXPECT_EQ(s.c_flag, 1);
  EXPECT_EQ(s.n_flag, 0);
}

}  // namespace
