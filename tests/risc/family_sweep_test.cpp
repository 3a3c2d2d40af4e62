// Every word of every register and flag family against the reference
// model, on random states mixed with edge values.
#include <array>

#include "risc/instr_reference.h"
#include "risc/instr_test_support.h"

using namespace instr_test;

namespace {

constexpr std::array<uint32_t, 20> edge_values = {
    0,          1,          2,          3,          31,         32,         33,
    0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0x80000001,
    0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFE0, 0xFFFFFFE1, 0xFFFF8000, 0x00018000};

JagRISCState random_state(std::mt19937& rng) {
  JagRISCState s = busy_state(rng());
  for (uint32_t& r : s.regs) r = (rng() & 1) ? rng() : edge_values[rng() % edge_values.size()];
  s.z_flag = rng() & 1;
  s.c_flag = rng() & 1;
  s.n_flag = rng() & 1;
  s.divctrl = rng() & 3;
  s.id = rng() & 1;  // the GPU's and the DSP's state alike
  return s;
}

class FamilySweep : public testing::TestWithParam<unsigned> {};

TEST_P(FamilySweep, EveryWordMatchesTheReference) {
  const unsigned opcode = GetParam();
  std::mt19937 rng(opcode * 7919);
  for (unsigned f = 0; f < 1024; ++f) {
    const uint16_t w = static_cast<uint16_t>(opcode << 10 | f);
    for (int trial = 0; trial < 24; ++trial) {
      JagRISCState s = random_state(rng);
      if (opcode == 26 && s.regs[(w >> 5) & 31] < 0x80000000u) s.regs[(w >> 5) & 31] |= 0x80000000u;
      JagRISCState expected = s;
      expected.pc += 2;
      expected.ir = w;
      ASSERT_FALSE(reference::step(expected, w).ends_process);
      run_word(s, w);
      if (std::memcmp(&s, &expected, sizeof s) != 0) {
        ADD_FAILURE() << "word 0x" << std::hex << w << " trial " << std::dec << trial;
        for (int i = 0; i < 32; ++i) EXPECT_EQ(s.regs[i], expected.regs[i]) << "R" << i;
        EXPECT_EQ(s.z_flag, expected.z_flag);
        EXPECT_EQ(s.c_flag, expected.c_flag);
        EXPECT_EQ(s.n_flag, expected.n_flag);
        EXPECT_EQ(s.mac_lo, expected.mac_lo);
        EXPECT_EQ(s.mac_hi, expected.mac_hi);
        EXPECT_EQ(s.remainder, expected.remainder);
        return;
      }
    }
  }
}

// CMP, CMPQ, SUBQT, NEG, ABS; AND ... BCLR; MULT ... DIV; SAT16; the shifts
// and rotates.
INSTANTIATE_TEST_SUITE_P(Opcodes, FamilySweep,
                         testing::Values(7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         19u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u,
                                         30u, 31u, 33u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "opcode_" + std::to_string(info.param);
                         });

// Every word of the eight unsupported opcodes ends the process; a sample of
// words per opcode, on the GPU's and on the DSP's state.
class Unsupported : public testing::TestWithParam<unsigned> {};

TEST_P(Unsupported, EndsTheProcessWithoutAMessage) {
  const unsigned opcode = GetParam();
  for (unsigned f : {0u, 0x23u, 0x3FFu}) {
    const uint16_t w = static_cast<uint16_t>(opcode << 10 | f);
    for (uint32_t id : {0u, 1u}) {
      EXPECT_EXIT(
          {
            JagRISCState s = busy_state(w);
            s.id = id;
            run_word(s, w);
          },
          testing::ExitedWithCode(255), "^$")
          << std::hex << w;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, Unsupported, testing::Values(32u, 42u, 48u, 54u, 55u, 56u, 62u, 63u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "opcode_" + std::to_string(info.param);
                         });

}  // namespace
