// Every word of the load and store families against a plain model of the
// bus in main RAM: addresses formed from random registers (odd ones too),
// the value or the memory after the step compared.
#include <array>
#include <vector>

#include "risc/instr_test_support.h"
#include "risc_fixture.h"

namespace {

// Registers hold 0x800 to 0xFFF, so the highest address touched is 0x2000: two registers summed,
// plus 2 for a long's second half. The RAM image and both comparisons cover this many bytes.
constexpr uint32_t window = 0x2200;  // every address of the sweep lies below

// As a scaled offset, field 1 maps 0 to 32, so f1 = 0 gives +128 and f1 = 3 gives +12. The indexed
// forms add register f1 instead, and every other opcode uses register f1 alone.
uint32_t model_address(unsigned op, unsigned f1, const JagRISCState& s) {
  const uint32_t offset = (f1 == 0 ? 32u : f1) * 4u;
  switch (op) {
    case 43: case 49: return s.regs[14] + offset;
    case 44: case 50: return s.regs[15] + offset;
    case 58: case 60: return s.regs[14] + s.regs[f1];
    case 59: case 61: return s.regs[15] + s.regs[f1];
    default: return s.regs[f1];
  }
}

// Big-endian words in a byte image of main RAM's first bytes.
uint32_t model_word(const std::vector<uint8_t>& bytes, uint32_t a) {
  // An odd address reads the word it lies in: 0x901 reads from 0x900.
  a &= ~1u;
  return uint32_t{load_host_word(bytes.data(), a)};
}
void model_set_word(std::vector<uint8_t>& bytes, uint32_t a, uint32_t v) {
  // Only the low 16 bits are written, so long stores call this twice.
  store_host_word(bytes.data(), a & ~1u, static_cast<uint16_t>(v));
}

class MemorySweep : public RiscTest, public testing::WithParamInterface<unsigned> {};

TEST_P(MemorySweep, EveryWordMatchesTheModel) {
  const unsigned op = GetParam();
  std::mt19937 rng(op);
  for (uint32_t a = 0; a < window; a += 2) store_host_word(jaguar_ram, a, static_cast<uint16_t>(rng()));
  for (unsigned f = 0; f < 1024; ++f) {
    const uint16_t w = static_cast<uint16_t>(op << 10 | f);
    const unsigned f1 = f >> 5, d = f & 31;
    for (int trial = 0; trial < 4; ++trial) {
      JagRISCState s = instr_test::busy_state(rng());
      // Odd register values give odd addresses, which covers both byte lanes and misaligned words.
      for (uint32_t& r : s.regs) r = 0x800 + (rng() & 0x7FF);
      std::vector<uint8_t> memory(jaguar_ram, jaguar_ram + window);
      JagRISCState expected = s;
      expected.pc += 2;
      expected.ir = w;
      const uint32_t a = model_address(op, f1, s);
      const uint32_t data = s.regs[d];
      switch (op) {
        // Big-endian: with 0xABCD at 0x900, address 0x900 loads 0xAB and 0x901 loads 0xCD.
        case 39: expected.regs[d] = (a & 1) ? model_word(memory, a) & 0xFF : model_word(memory, a) >> 8; break;
        case 40: expected.regs[d] = model_word(memory, a); break;
        case 45: {
          const uint32_t old = model_word(memory, a);
          model_set_word(memory, a, (a & 1) ? (old & 0xFF00) | (data & 0xFF) : (old & 0xFF) | (data & 0xFF) << 8);
          break;
        }
        case 46: model_set_word(memory, a, data); break;
        // The high half goes to a and the low half to a + 2.
        case 47: case 49: case 50: case 60: case 61:
          model_set_word(memory, a, data >> 16);
          model_set_word(memory, a + 2, data);
          break;
        // The remaining long loads: 41, 43, 44, 58 and 59.
        default: expected.regs[d] = model_word(memory, a) << 16 | model_word(memory, a + 2); break;
      }
      instr_test::run_word(s, w);
      // Comparing the whole state catches any field the step changes besides pc, ir and the loaded
      // register.
      ASSERT_EQ(0, std::memcmp(&s, &expected, sizeof s)) << std::hex << "word " << w << " address " << a;
      ASSERT_EQ(0, std::memcmp(memory.data(), jaguar_ram, window)) << std::hex << "word " << w << " address " << a;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Opcodes, MemorySweep,
                         testing::Values(39u, 40u, 41u, 43u, 44u, 45u, 46u, 47u, 49u, 50u, 58u, 59u, 60u, 61u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "opcode_" + std::to_string(info.param);
                         });

}  // namespace
