// The RISC assembler against the disassembler, and a GPU program that
// copies a block of main RAM with LOAD and STORE, started through the GPU's
// control registers on the bus.
#include <cstring>
#include <random>
#include <string>

#include "risc/gpu_copy_program.h"
#include "risc/risc_load.h"
#include "risc_assembler.h"
#include "risc_fixture.h"

namespace {

// Reads whatever words are already in memory at address, so callers place them first; the tests
// compare only the text from character 7 on, which relies on that prefix having the same width on
// every line.
std::string disassemble_at(uint32_t address) {
  char line[128];
  JagRISC_Disassemble(line, 0, address);
  return std::string(line + 7);  // without the address and its blank
}

// The immediate of MOVEI follows its word with the low half first: #12345678 gives 0x5678, then
// 0x1234. The quick count fields hold the encoded value, not the number shown: ADDQ #01 puts 1 in
// bits 9-5 (0x0823), ADDQ #32 puts 0 there (0x0803), and SHLQ #31 puts 32 − 31 = 1 there (0x6023).
TEST_F(RiscTest, AssemblerReadsWhatTheDisassemblerPrints) {
  const struct {
    const char* text;
    std::vector<uint16_t> words;
  } table[] = {
      {"MOVE   R01,R03", {0x8823}},        {"JR     NZ,F02FFE", {0xD7C1}},
      {"MOVEI  #12345678,R03", {0x9803, 0x5678, 0x1234}},
      {"ADDQ   #01,R03", {0x0823}},        {"ADDQ   #32,R03", {0x0803}},
      {"SAT16  R03", {0x8403}},            {"NOP", {0xE400}},
      {"SHLQ   #31,R03", {0x6023}},        {"SHLQ   #00,R05", {0x6005}},
      {"LOAD   (R14+00),R01", {0xAC01}},   {"STORE  R03,(R15+R01)", {0xF423}},
      {"LOAD   (R14+R01),R03", {0xE823}},  {"STOREB R03,(R01)", {0xB423}},
      {"MOVE   PC,R03", {0xCC03}},         {"JUMP   NC NZ,(R05)", {0xD0A5}},
  };
  for (const auto& t : table) {
    const risc_program p = risc_assemble(0xF03000, t.text);
    EXPECT_EQ(p.error, "") << t.text;
    EXPECT_EQ(p.words, t.words) << t.text;
  }
  // JR's offset is a signed five-bit word count taken from pc + 2. For example, JR NZ,F02FFE above
  // has field 30, which is −2: 0xF03002 − 4 = 0xF02FFE. The target here is 0x100 bytes ahead,
  // beyond that range.
  EXPECT_NE(risc_assemble(0xF03000, "JR     T,F03100").error, "");  // out of reach
  // Field 0 already stands for 32, so no word encodes #00.
  EXPECT_NE(risc_assemble(0xF03000, "ADDQ   #00,R01").error, "");
}

TEST_F(RiscTest, AssemblerRoundTripsEveryWord) {
  // Each word's disassembly assembles to a word with the same disassembly.
  int failures = 0;
  // Stops after ten failures so that one broken encoding does not flood the output for all 65536
  // words.
  for (uint32_t w = 0; w < 0x10000 && failures < 10; ++w) {
    // The two words that follow fix the immediate of the words that read one, so their disassembly
    // is the same on every pass.
    put_words(0xF03000, {static_cast<uint16_t>(w), 0x5678, 0x1234});
    const std::string text = disassemble_at(0xF03000);
    const risc_program p = risc_assemble(0xF03000, text);
    if (!p.error.empty() || p.words.empty()) {
      ADD_FAILURE() << std::hex << w << ": " << text << " " << p.error;
      ++failures;
      continue;
    }
    risc_load_program(0xF03000, p.words);
    // The text is compared instead of the words, because words that differ only in bits the
    // disassembly does not show print the same.
    if (disassemble_at(0xF03000) != text) {
      ADD_FAILURE() << std::hex << w << ": " << text << " became " << disassemble_at(0xF03000);
      ++failures;
    }
  }
}

TEST_F(RiscTest, GpuCopiesABlockOfMainRam) {
  using namespace gpu_copy;
  const risc_program copy = risc_assemble(origin, program);
  ASSERT_EQ(copy.error, "");
  risc_load_program(origin, copy.words);
  std::mt19937 rng(42);
  for (uint32_t a = source; a < source + bytes; a += 2) store_host_word(jaguar_ram, a, static_cast<uint16_t>(rng()));
  // A band of 0x100 bytes of 0xEEEE on each side of the destination shows any store outside the
  // copy.
  const uint32_t guard_start = destination - 0x100;
  const uint32_t guard_end = destination + bytes + 0x100;
  for (uint32_t a = guard_start; a < guard_end; a += 2) store_host_word(jaguar_ram, a, 0xEEEE);

  // Start it as the 68000 would: PC, then GO through CTRL's low half.
  gpu_state.slice = 10000;
  // PC is written, high half first, before GO is set through CTRL's low half at 0xF02116.
  bus_write16(0xF02110, origin >> 16);
  bus_write16(0xF02112, origin & 0xFFFF);
  bus_write16(0xF02116, 0x0001);
  ASSERT_EQ(gpu_state.ctrl & risc_ctrl_go, risc_ctrl_go);
  for (int slice = 0; slice < 10 && (gpu_state.ctrl & risc_ctrl_go); ++slice) JagRISC_Run(&gpu_state, gpu_state.slice);

  EXPECT_EQ(gpu_state.ctrl & risc_ctrl_go, 0u);
  EXPECT_EQ(0, std::memcmp(jaguar_ram + destination, jaguar_ram + source, bytes));
  for (uint32_t a = guard_start; a < guard_end; a += 2) {
    // Jumps over the copied block, so only the guard bands are checked.
    if (a == destination) a += bytes;
    ASSERT_EQ(load_host_word(jaguar_ram, a), 0xEEEE) << std::hex << a;
  }
  // Each pointer advances by 4 on each of the 64 passes: 0x1000 + 0x100.
  EXPECT_EQ(gpu_state.regs[1], source + bytes);
  EXPECT_EQ(gpu_state.regs[2], destination + bytes);
  EXPECT_EQ(gpu_state.regs[3], 0u);
  EXPECT_EQ(gpu_state.executed, executed);
  // The run stops after the STORE that clears GO, so pc is left at the NOP, the last of the 22
  // words.
  EXPECT_EQ(gpu_state.pc, origin + 2 * (copy.words.size() - 1));
}

}  // namespace
