// The move, add and subtract families: the edge cases as tables, and
// every word of each opcode against an independent reference.
#include <random>

#include "risc/risc_family.h"
#include "risc_fixture.h"

namespace {

constexpr uint32_t code = 0xF03000;  // where the instruction under test sits
constexpr int keep = -1;             // flag expected unchanged

// b is written after a, so when both name one register the row repeats the value and the b value
// is what the word sees.
struct edge_case {
  uint16_t word;
  uint32_t a_reg, a;  // register a and its value
  uint32_t b_reg, b;  // register b and its value (set after a)
  uint8_t c_in;       // carry before
  uint32_t out_reg, out;
  int z, c, n;        // expected flags, or keep
};

class FamilyEdges : public RiscTest, public ::testing::WithParamInterface<edge_case> {};

TEST_P(FamilyEdges, GivesTheListedResult) {
  const edge_case& e = GetParam();
  // Each case runs on both processors from their own local RAM, with 0xE400 (NOP) after the word,
  // and must advance pc by exactly 2.
  for (JagRISCState* s : {&gpu_state, &dsp_state}) {
    const uint32_t base = s->id ? dsp_local_ram_base : gpu_local_ram_base;
    put_words(base, {e.word, 0xE400});
    s->regs[e.a_reg] = e.a;
    s->regs[e.b_reg] = e.b;
    s->c_flag = e.c_in;
    s->z_flag = 7;  // odd values: every written flag must end as 0 or 1
    s->n_flag = 9;
    run_at(s, base, 1);
    EXPECT_EQ(s->regs[e.out_reg], e.out) << std::hex << e.word;
    EXPECT_EQ(s->z_flag, e.z == keep ? 7 : e.z) << std::hex << e.word;
    EXPECT_EQ(s->c_flag, e.c == keep ? e.c_in : e.c) << std::hex << e.word;
    EXPECT_EQ(s->n_flag, e.n == keep ? 9 : e.n) << std::hex << e.word;
    EXPECT_EQ(s->pc, base + 2);
  }
}

// Several rows share a word, so the case index keeps each generated test name unique.
std::string edge_name(const ::testing::TestParamInfo<edge_case>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "word_%04X_%zu", info.param.word, info.index);
  return name;
}

// In the first ADD row, 0x0043 adds R2 = 1 into R3 = 0xFFFFFFFF: the result is 0 with carry, so Z
// and C are set. ADDQ with field 0 adds 32, so 5 becomes 37. 0x0BFF adds 31 to 0xFFFFFFE2, giving
// 1 with carry. ADDC on one register gives 0x40000000 * 2 + 1 = 0x80000001.
INSTANTIATE_TEST_SUITE_P(
    Add, FamilyEdges,
    ::testing::Values(
        // ADD
        edge_case{0x0043, 3, 0xFFFFFFFF, 2, 1, 0, 3, 0, 1, 1, 0},
        edge_case{0x0023, 3, 1, 1, 0x7FFFFFFF, 0, 3, 0x80000000, 0, 0, 1},
        edge_case{0x0022, 2, 0x7FFFFFFF, 1, 0x80000000, 1, 2, 0xFFFFFFFF, 0, 0, 1},
        edge_case{0x00C7, 6, 0xFFFFFFFF, 7, 0xFFFFFFFF, 0, 7, 0xFFFFFFFE, 0, 1, 1},
        edge_case{0x0005, 0, 0, 5, 0, 1, 5, 0, 1, 0, 0},
        edge_case{0x03E0, 0, 0xFFFFFFFB, 31, 5, 0, 0, 0, 1, 1, 0},
        edge_case{0x0084, 4, 0x80000000, 4, 0x80000000, 0, 4, 0, 1, 1, 0},
        edge_case{0x0084, 4, 0xC0000000, 4, 0xC0000000, 0, 4, 0x80000000, 0, 1, 1},
        edge_case{0x0084, 4, 0x40000000, 4, 0x40000000, 1, 4, 0x80000000, 0, 0, 1},
        // ADDC
        edge_case{0x0423, 3, 0, 1, 0xFFFFFFFF, 1, 3, 0, 1, 1, 0},
        edge_case{0x0423, 3, 0xFFFFFFFF, 1, 0xFFFFFFFF, 1, 3, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x0423, 3, 0xFFFFFFFF, 1, 1, 0, 3, 0, 1, 1, 0},
        edge_case{0x0423, 3, 0x7FFFFFFF, 1, 0, 1, 3, 0x80000000, 0, 0, 1},
        edge_case{0x0423, 3, 0, 1, 0, 1, 3, 1, 0, 0, 0},
        edge_case{0x0423, 3, 0, 1, 0, 0, 3, 0, 1, 0, 0},
        edge_case{0x0442, 2, 0x80000000, 2, 0x80000000, 0, 2, 0, 1, 1, 0},
        edge_case{0x0442, 2, 0x40000000, 2, 0x40000000, 1, 2, 0x80000001, 0, 0, 1},
        edge_case{0x0442, 2, 0xFFFFFFFF, 2, 0xFFFFFFFF, 1, 2, 0xFFFFFFFF, 0, 1, 1},
        // ADDQ
        edge_case{0x0823, 3, 0xFFFFFFFF, 3, 0xFFFFFFFF, 0, 3, 0, 1, 1, 0},
        edge_case{0x0800, 0, 5, 0, 5, 0, 0, 37, 0, 0, 0},
        edge_case{0x0800, 0, 0xFFFFFFE0, 0, 0xFFFFFFE0, 0, 0, 0, 1, 1, 0},
        edge_case{0x0800, 0, 0xFFFFFFDF, 0, 0xFFFFFFDF, 0, 0, 0xFFFFFFFF, 0, 0, 1},
        edge_case{0x0BFF, 31, 0xFFFFFFE2, 31, 0xFFFFFFE2, 0, 31, 1, 0, 1, 0},
        edge_case{0x0823, 3, 0x7FFFFFFF, 3, 0x7FFFFFFF, 0, 3, 0x80000000, 0, 0, 1},
        edge_case{0x0844, 4, 7, 4, 7, 1, 4, 9, 0, 0, 0},
        edge_case{0x0863, 3, 10, 3, 10, 0, 3, 13, 0, 0, 0},
        // ADDQT
        edge_case{0x0C23, 3, 0xFFFFFFFF, 3, 0xFFFFFFFF, 0, 3, 0, keep, keep, keep},
        edge_case{0x0C03, 3, 5, 3, 5, 0, 3, 37, keep, keep, keep},
        edge_case{0x0C03, 3, 0xFFFFFFF0, 3, 0xFFFFFFF0, 1, 3, 0x10, keep, keep, keep},
        edge_case{0x0C23, 3, 0x7FFFFFFF, 3, 0x7FFFFFFF, 0, 3, 0x80000000, keep, keep, keep},
        edge_case{0x0C44, 4, 7, 4, 7, 1, 4, 9, keep, keep, keep},
        edge_case{0x0FFF, 31, 1, 31, 1, 0, 31, 32, keep, keep, keep}),
    edge_name);

// SUB takes b from a: 0x1023 is R3 minus R1, so 5 - 7 = 0xFFFFFFFE with the borrow in C. SUBC adds
// the carry in rather than subtracting it, and C is the borrow of a - b alone: 7 - 5 + 1 = 3, and
// 0 - 1 + 1 = 0 still sets C. SUBQ with field 0 subtracts 32.
INSTANTIATE_TEST_SUITE_P(
    Sub, FamilyEdges,
    ::testing::Values(
        // SUB
        edge_case{0x1023, 3, 5, 1, 7, 0, 3, 0xFFFFFFFE, 0, 1, 1},
        edge_case{0x1023, 3, 7, 1, 5, 1, 3, 2, 0, 0, 0},
        edge_case{0x1023, 3, 0, 1, 1, 0, 3, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x1023, 3, 0x80000000, 1, 0x80000000, 0, 3, 0, 1, 0, 0},
        edge_case{0x1023, 3, 0x80000000, 1, 1, 0, 3, 0x7FFFFFFF, 0, 0, 0},
        edge_case{0x1023, 3, 0x7FFFFFFF, 1, 0xFFFFFFFF, 0, 3, 0x80000000, 0, 1, 1},
        edge_case{0x1042, 2, 1234, 2, 1234, 1, 2, 0, 1, 0, 0},
        edge_case{0x13FF, 31, 0x80000000, 31, 0x80000000, 1, 31, 0, 1, 0, 0},
        edge_case{0x1060, 0, 1, 3, 2, 0, 0, 0xFFFFFFFF, 0, 1, 1},
        // SUBC
        edge_case{0x1423, 3, 7, 1, 5, 1, 3, 3, 0, 0, 0},
        edge_case{0x1423, 3, 7, 1, 5, 0, 3, 2, 0, 0, 0},
        edge_case{0x1423, 3, 5, 1, 7, 0, 3, 0xFFFFFFFE, 0, 1, 1},
        edge_case{0x1423, 3, 5, 1, 7, 1, 3, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x1423, 3, 0, 1, 1, 1, 3, 0, 1, 1, 0},
        edge_case{0x1423, 3, 0xFFFFFFFF, 1, 0, 1, 3, 0, 1, 0, 0},
        edge_case{0x1423, 3, 99, 1, 99, 1, 3, 1, 0, 0, 0},
        edge_case{0x1423, 3, 99, 1, 99, 0, 3, 0, 1, 0, 0},
        edge_case{0x1423, 3, 0x7FFFFFFF, 1, 0xFFFFFFFF, 1, 3, 0x80000001, 0, 1, 1},
        edge_case{0x1423, 3, 0x80000000, 1, 1, 0, 3, 0x7FFFFFFF, 0, 0, 0},
        edge_case{0x1442, 2, 0xFFFF, 2, 0xFFFF, 1, 2, 1, 0, 0, 0},
        edge_case{0x1442, 2, 0xFFFF, 2, 0xFFFF, 0, 2, 0, 1, 0, 0},
        edge_case{0x1460, 0, 1, 3, 2, 0, 0, 0xFFFFFFFF, 0, 1, 1},
        // SUBQ
        edge_case{0x1823, 3, 0, 3, 0, 0, 3, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x1823, 3, 1, 3, 1, 1, 3, 0, 1, 0, 0},
        edge_case{0x1805, 5, 32, 5, 32, 0, 5, 0, 1, 0, 0},
        edge_case{0x1805, 5, 31, 5, 31, 0, 5, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x1805, 5, 0, 5, 0, 0, 5, 0xFFFFFFE0, 0, 1, 1},
        edge_case{0x1805, 5, 0xFFFFFFFF, 5, 0xFFFFFFFF, 1, 5, 0xFFFFFFDF, 0, 0, 1},
        edge_case{0x1BE0, 0, 0x80000000, 0, 0x80000000, 0, 0, 0x7FFFFFE1, 0, 0, 0},
        edge_case{0x1BE0, 0, 31, 0, 31, 0, 0, 0, 1, 0, 0},
        edge_case{0x1BE0, 0, 30, 0, 30, 0, 0, 0xFFFFFFFF, 0, 1, 1},
        edge_case{0x1863, 3, 3, 3, 3, 0, 3, 0, 1, 0, 0}),
    edge_name);

// MOVE and MOVEQ leave all three flags; MOVEQ with field 0 loads 0, not 32.
INSTANTIATE_TEST_SUITE_P(
    Move, FamilyEdges,
    ::testing::Values(
        edge_case{0x8823, 1, 0x12345678, 3, 0, 1, 3, 0x12345678, keep, keep, keep},  // MOVE R1,R3
        edge_case{0x8C03, 3, 77, 3, 77, 1, 3, 0, keep, keep, keep},                   // MOVEQ #0,R3
        edge_case{0x8FE3, 3, 77, 3, 77, 0, 3, 31, keep, keep, keep}),                 // MOVEQ #31,R3
    edge_name);

// MOVEI and MOVE PC cases that depend on the instruction's place.
TEST_F(RiscTest, MoveiTakesTheLowHalfFirst) {
  const struct {
    uint16_t lo, hi;
    uint32_t value;
  } cases[] = {{0x0002, 0x0001, 0x00010002}, {0xFFFF, 0x0000, 0x0000FFFF}, {0x0000, 0x8000, 0x80000000},
               {0xFFFF, 0xFFFF, 0xFFFFFFFF}, {0x0000, 0x0000, 0}, {0xE400, 0xE400, 0xE400E400}};
  for (const auto& c : cases) {
    // 0x9BE3 differs only in the first field, 31, which MOVEI ignores. R0, R31, the flags and a
    // single executed count show that nothing else is touched.
    for (uint16_t word : {uint16_t{0x9803}, uint16_t{0x9BE3}}) {
      put_words(code + 6, {word, c.lo, c.hi});
      gpu_state.regs[31] = 0x31;
      gpu_state.regs[0] = 0x30;
      gpu_state.z_flag = 0;
      gpu_state.n_flag = 0;
      run_at(&gpu_state, code + 6, 1);
      EXPECT_EQ(gpu_state.regs[3], c.value);
      // pc moves 6 bytes: past the word and both immediates.
      EXPECT_EQ(gpu_state.pc, code + 12);
      EXPECT_EQ(gpu_state.executed, 1u);
      EXPECT_EQ(gpu_state.regs[31], 0x31u);
      EXPECT_EQ(gpu_state.regs[0], 0x30u);
      EXPECT_EQ(gpu_state.z_flag, 0);
      EXPECT_EQ(gpu_state.n_flag, 0);
      // executed accumulates, so it is reset for the next pass.
      gpu_state.executed = 0;
    }
  }
}

TEST_F(RiscTest, MoveiSkipsItsImmediateWords) {
  // MOVEI #E400E400,R3 then ADDQ #1,R4: the immediates are not executed.
  put_words(code, {0x9803, 0xE400, 0xE400, 0x0824});
  run_at(&gpu_state, code, 2);
  EXPECT_EQ(gpu_state.regs[4], 1u);
  EXPECT_EQ(gpu_state.pc, code + 8);
  EXPECT_EQ(gpu_state.executed, 2u);
}

TEST_F(RiscTest, MovePcStoresItsOwnAddressMinusTwo) {
  put_words(code + 16, {0xCC03, 0xCC24});
  // MOVE PC at code + 16 stores code + 14; the next word, at code + 18, stores code + 16.
  run_at(&gpu_state, code + 16, 2);
  EXPECT_EQ(gpu_state.regs[3], code + 14);
  EXPECT_EQ(gpu_state.regs[4], code + 16);
  put_words(dsp_local_ram_base, {0xCFE3});
  // On the DSP the first field, 31, is no operand: R31 stays 0 and R3 gets the base minus 2.
  run_at(&dsp_state, dsp_local_ram_base, 1);
  EXPECT_EQ(dsp_state.regs[3], dsp_local_ram_base - 2);
  EXPECT_EQ(dsp_state.regs[31], 0u);
}

TEST_F(RiscTest, MovetaAndMovefaReachTheOtherBank) {
  put_words(code, {0x9067, 0x94A1});  // MOVETA R3,R7; MOVEFA R5,R1
  gpu_state.regs[3] = 0x333;
  gpu_state.regs[7] = 0x777;
  gpu_state.alt_regs[5] = 0x555;
  // MOVETA writes only bank 1's R7, leaving the live R7 at 0x777; MOVEFA reads bank 1's R5.
  run_at(&gpu_state, code, 2);
  EXPECT_EQ(gpu_state.alt_regs[7], 0x333u);
  EXPECT_EQ(gpu_state.regs[7], 0x777u);
  EXPECT_EQ(gpu_state.regs[1], 0x555u);
  // A FLAGS write that selects bank 1 shows the moved value in the slots.
  JagRISC_regwrite(&gpu_state, 0x02, 0x4000);
  EXPECT_EQ(gpu_state.regs[7], 0x333u);
  EXPECT_EQ(gpu_state.alt_regs[7], 0x777u);
}

TEST_F(RiscTest, MovefaWithImaskSetReadsBankOne) {
  // IMASK keeps bank 0 in the slots even with page set, so alt_regs hold bank 1 and MOVEFA reads
  // 0xB1 from there.
  gpu_state.flags = risc_flags_imask | risc_flags_page;
  gpu_state.alt_regs[0] = 0xB1;  // bank 1's R0 (bank 0 is in the slots)
  put_words(code, {0x9401});     // MOVEFA R0,R1
  run_at(&gpu_state, code, 1);
  EXPECT_EQ(gpu_state.regs[1], 0xB1u);
}

// Independent reference of one family's rule on a copy of the state.
void reference(uint32_t word, JagRISCState& s, uint32_t address) {
  // The word splits into the opcode in bits 10-15, the first field in bits 5-9 and the destination
  // in bits 0-4. Operands widen to 64 bits so that bit 32 of a sum is the carry, and q maps a
  // quick field of 0 to 32.
  const uint32_t op = word >> 10, f1 = (word >> 5) & 31, f2 = word & 31;
  const uint64_t d = s.regs[f2], src = s.regs[f1];
  const uint64_t q = f1 ? f1 : 32;
  // Stores the low 32 bits to the destination, takes Z and N from them, and sets C as given.
  auto flags = [&](uint64_t wide, bool carry) {
    const uint32_t r = static_cast<uint32_t>(wide & 0xFFFFFFFF);
    s.regs[f2] = r;
    s.z_flag = r == 0;
    s.n_flag = (r & 0x80000000) != 0;
    s.c_flag = carry;
  };
  switch (op) {
    case 0: flags(d + src, (d + src) >> 32); break;
    case 1: flags(d + src + s.c_flag, (d + src + s.c_flag) >> 32); break;
    case 2: flags(d + q, (d + q) >> 32); break;
    case 3: s.regs[f2] = static_cast<uint32_t>(d + q); break;
    // Both values are below 2^32, so a negative signed difference is exactly d < src unsigned.
    // SUBC adds the carry in, but its borrow ignores it, matching the SUBC edge rows.
    case 4: flags(d - src, static_cast<int64_t>(d) - static_cast<int64_t>(src) < 0); break;
    case 5: flags(d - src + s.c_flag, static_cast<int64_t>(d) - static_cast<int64_t>(src) < 0); break;
    case 6: flags(d - q, static_cast<int64_t>(d) - static_cast<int64_t>(q) < 0); break;
    case 34: s.regs[f2] = static_cast<uint32_t>(src); break;
    case 35: s.regs[f2] = f1; break;
    case 36: s.alt_regs[f2] = static_cast<uint32_t>(src); break;
    case 37: s.regs[f2] = s.alt_regs[f1]; break;
    // Swapping the halves of the two immediate words read at address + 2 puts the first word low;
    // pc then skips the 4 immediate bytes beyond the at + 2 the caller preset.
    case 38: s.regs[f2] = bus_read32(address + 2) >> 16 | bus_read32(address + 2) << 16; s.pc += 4; break;
    // MOVE PC yields the word's own address minus 2.
    case 51: s.regs[f2] = address - 2; break;
    default: FAIL() << "no reference for opcode " << op;
  }
}

class FamilyWords : public RiscTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FamilyWords, EveryWordFollowsTheRule) {
  const uint32_t op = GetParam();
  // A seed fixed per opcode makes every failure repeat.
  std::mt19937 rng(op * 7919 + 1);
  const uint32_t edges[] = {0, 1, 2, 31, 32, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFE0};
  // Two values in three are random and the rest come from the edge list, so carries, zero results
  // and sign changes all occur.
  auto value = [&]() -> uint32_t { return rng() % 3 ? static_cast<uint32_t>(rng()) : edges[rng() % std::size(edges)]; };
  // All 1024 field pairs are tried, each in four rounds that alternate GPU and DSP.
  for (uint32_t low = 0; low < 1024; ++low) {
    const uint32_t word = op << 10 | low;
    for (int round = 0; round < 4; ++round) {
      JagRISCState* s = round & 1 ? &dsp_state : &gpu_state;
      const uint32_t at = (s->id ? dsp_local_ram_base : gpu_local_ram_base) + 0x40;
      // The word after MOVE is no load, so no look-ahead runs.
      put_words(at, {static_cast<uint16_t>(word), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng())});
      // MOVE gets a NOP after it in place of the random word.
      if (op == 34) put_words(at + 2, {0xE400});
      for (int i = 0; i < 32; ++i) {
        s->regs[i] = value();
        s->alt_regs[i] = value();
      }
      s->z_flag = rng() & 1;
      s->c_flag = rng() & 1;
      s->n_flag = rng() & 1;
      s->pc = at;
      s->ctrl = risc_ctrl_go;
      // The expected state starts as a full copy, so every field the instruction must not touch
      // has to come out equal.
      JagRISCState want = *s;
      want.pc = at + 2;
      reference(word, want, at);
      want.ir = word;
      want.executed += 1;
      JagRISC_Run(s, 1);
      // fetch_offset is taken from the run because the reference does not model fetching; memcmp
      // then compares all the rest.
      want.fetch_offset = s->fetch_offset;
      ASSERT_EQ(std::memcmp(s, &want, sizeof want), 0) << "word " << std::hex << word;
    }
  }
}

// Branch condition from the code's bits, apart from the condition table.
bool branch_taken(uint32_t cc, bool z, bool c, bool n) {
  // Bit 4 picks N or C as the tested flag. Bits 0 and 1 require Z clear or set, and bits 2 and 3
  // require that flag clear or set; a code with none of them always branches. Code 1 (NZ) with Z
  // set is not taken.
  const bool f = cc & 16 ? n : c;
  if ((cc & 1) && z) return false;
  if ((cc & 2) && !z) return false;
  if ((cc & 4) && f) return false;
  if ((cc & 8) && !f) return false;
  return true;
}

class FlowWords : public RiscTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FlowWords, EveryWordFollowsTheRule) {
  // Opcodes 52, 53 and 57 are JUMP, JR and NOP (0xE400); NOP never branches.
  const uint32_t op = GetParam();
  std::mt19937 rng(op);
  constexpr uint16_t slot = 0x0C20;  // ADDQT #1,R0
  for (uint32_t low = 0; low < 1024; ++low) {
    const uint32_t word = op << 10 | low, f1 = low >> 5, cc = low & 31;
    for (uint32_t flags = 0; flags < 8; ++flags) {
      // The low three bits give Z, C and N, with bit 0 also picking the processor, so each of the
      // eight combinations runs once per word.
      JagRISCState* s = flags & 1 ? &dsp_state : &gpu_state;
      const uint32_t at = (s->id ? dsp_local_ram_base : gpu_local_ram_base) + 0x100;
      put_words(at, {static_cast<uint16_t>(word), slot});
      for (int i = 0; i < 32; ++i) s->regs[i] = static_cast<uint32_t>(rng());
      s->z_flag = flags & 1;
      s->c_flag = (flags >> 1) & 1;
      s->n_flag = (flags >> 2) & 1;
      s->last_jr_pc = 0;
      s->pc = at;
      s->ctrl = risc_ctrl_go;
      JagRISCState want = *s;
      want.pc = at + 2;
      want.ir = word;
      want.executed += 1;
      if (op != 57 && branch_taken(cc, flags & 1, flags & 2, flags & 4)) {
        // A taken branch also runs the delay slot: R0 gains 1, ir holds the slot word and executed
        // counts two.
        want.regs[0] += 1;
        want.ir = slot;
        want.executed += 1;
        if (op == 52) {
          want.pc = s->regs[f1];
        } else {
          // The first field is a signed 5-bit word offset from the slot: 31 means -1, so the
          // target is at + 2 - 2 = at.
          const int32_t offset = f1 < 16 ? static_cast<int32_t>(f1) : static_cast<int32_t>(f1) - 32;
          want.pc = at + 2 + static_cast<uint32_t>(2 * offset);
          // Only JR records the slot address in last_jr_pc.
          want.last_jr_pc = at + 2;
        }
      }
      JagRISC_Run(s, 1);
      want.fetch_offset = s->fetch_offset;
      ASSERT_EQ(std::memcmp(s, &want, sizeof want), 0) << "word " << std::hex << word << " flags " << flags;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flow, FlowWords, ::testing::Values(52, 53, 57),
                         [](const auto& info) { return "opcode_" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Opcodes, FamilyWords, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 34, 35, 36, 37, 38, 51),
                         [](const auto& info) { return "opcode_" + std::to_string(info.param); });

}  // namespace
