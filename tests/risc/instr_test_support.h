// Shared helpers of the instruction-family tests: running one word through
// the handler table, and table rows of register values and flags.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "risc/risc.h"


namespace instr_test {

// Runs one word's handler as the run loop would: pc past the word, ir set.
inline void run_word(JagRISCState& s, uint16_t word) {
  s.pc += 2;
  s.ir = word;
  RiscHandlerTable[word](&s, word);
}

// Slots of a row: 0-31 registers, then the other state words.
enum slot : int { mac_lo_slot = 32, mac_hi_slot, divctrl_slot, remainder_slot };

inline uint32_t& slot_of(JagRISCState& s, int slot) {
  switch (slot) {
    case mac_lo_slot: return s.mac_lo;
    case mac_hi_slot: return s.mac_hi;
    case divctrl_slot: return s.divctrl;
    case remainder_slot: return s.remainder;
    default: return s.regs[slot];
  }
}

constexpr int unchanged = -1;

struct row {
  uint16_t word;
  std::vector<std::pair<int, uint32_t>> before;
  std::vector<std::pair<int, uint32_t>> after;  // slots that change (or are checked)
  int z = unchanged, c = unchanged, n = unchanged;
};

// A state with distinct values everywhere, so stray writes show.
inline JagRISCState busy_state(uint32_t seed) {
  JagRISCState s;
  std::memset(&s, 0, sizeof s);
  std::mt19937 rng(seed);
  for (uint32_t& r : s.regs) r = rng();
  for (uint32_t& r : s.alt_regs) r = rng();
  s.flags = 0x4000;
  s.mac_lo = rng();
  s.mac_hi = rng();
  s.divctrl = rng() & ~1u;
  s.remainder = rng();
  s.pc = 0xF03100;
  s.ctrl = 1;
  return s;
}

// Runs a row with the flags all 0 and all 1 beforehand; checks the named
// slots and flags and that nothing else of the state changed.
inline void check_row(const row& r) {
  for (uint8_t entry : {uint8_t{0}, uint8_t{1}}) {
    JagRISCState s = busy_state(r.word);
    s.z_flag = s.c_flag = s.n_flag = entry;
    for (const auto& [slot, value] : r.before) slot_of(s, slot) = value;
    JagRISCState expected = s;
    expected.pc += 2;
    expected.ir = r.word;
    for (const auto& [slot, value] : r.after) slot_of(expected, slot) = value;
    if (r.z != unchanged) expected.z_flag = static_cast<uint8_t>(r.z);
    if (r.c != unchanged) expected.c_flag = static_cast<uint8_t>(r.c);
    if (r.n != unchanged) expected.n_flag = static_cast<uint8_t>(r.n);
    run_word(s, r.word);
    SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << r.word << ", flags on entry "
                                    << int{entry});
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.regs[i], expected.regs[i]) << "R" << std::dec << i;
    EXPECT_EQ(s.z_flag, expected.z_flag) << "Z";
    EXPECT_EQ(s.c_flag, expected.c_flag) << "C";
    EXPECT_EQ(s.n_flag, expected.n_flag) << "N";
    EXPECT_EQ(s.mac_lo, expected.mac_lo);
    EXPECT_EQ(s.mac_hi, expected.mac_hi);
    EXPECT_EQ(s.divctrl, expected.divctrl);
    EXPECT_EQ(s.remainder, expected.remainder);
    EXPECT_EQ(0, std::memcmp(&s, &expected, sizeof s)) << "another field changed";
  }
}

inline void check_rows(std::initializer_list<row> rows) {
  for (const row& r : rows) check_row(r);
}

// Words of one opcode.
constexpr uint16_t word(unsigned opcode, unsigned f1, unsigned f2) {
  return static_cast<uint16_t>(opcode << 10 | f1 << 5 | f2);
}

}  // namespace instr_test
