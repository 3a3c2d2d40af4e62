// The disassembler, the debug word reads and the state dump.
#include "risc_fixture.h"

namespace {

constexpr uint32_t G = gpu_local_ram_base;
using Disasm = RiscTest;

// JagRISC_Disassemble moves its address argument past the words it read, so a copy is passed and
// the difference gives the instruction length in bytes.
std::string line_at(uint32_t id, uint32_t address, uint32_t* advance = nullptr) {
  char buffer[128];
  uint32_t a = address;
  JagRISC_Disassemble(buffer, id, a);
  if (advance) *advance = a - address;
  return buffer;
}

TEST_F(Disasm, LinesForWords) {
  // JR NZ with offset field 30 means -2 words: F03002 - 4 = F02FFE. MOVEI shows its first
  // immediate word as the low half and advances 6. ADDQ shows field 0 as 32, SHLQ shows 32 minus
  // the field modulo 32, and CMPQ and MOVEQ show 0 as 0. Ids 1 and 2 rename some words.
  const struct {
    std::initializer_list<uint16_t> words;
    uint32_t id;
    const char* line;
    uint32_t advance;
  } cases[] = {
      {{0x8823}, 0, "F03000 MOVE   R01,R03", 2},
      {{0xD7C1}, 0, "F03000 JR     NZ,F02FFE", 2},
      {{0x9803, 0x5678, 0x1234}, 0, "F03000 MOVEI  #12345678,R03", 6},
      {{0x0823}, 0, "F03000 ADDQ   #01,R03", 2},
      {{0x0803}, 0, "F03000 ADDQ   #32,R03", 2},
      {{0x8423}, 0, "F03000 SAT16  R03", 2},
      {{0x8423}, 1, "F03000 SAT16S R03", 2},
      {{0xE400}, 0, "F03000 NOP    ", 2},
      {{0x6003}, 0, "F03000 SHLQ   #00,R03", 2},
      {{0x6023}, 0, "F03000 SHLQ   #31,R03", 2},
      {{0x7C03}, 0, "F03000 CMPQ   #00,R03", 2},
      {{0x8C03}, 0, "F03000 MOVEQ  #00,R03", 2},
      {{0xAC03}, 0, "F03000 LOAD   (R14+00),R03", 2},
      {{0xC863}, 0, "F03000 STORE  R03,(R15+03)", 2},
      {{0xE843}, 0, "F03000 LOAD   (R14+R02),R03", 2},
      {{0xF443}, 0, "F03000 STORE  R03,(R15+R02)", 2},
      {{0xBC43}, 0, "F03000 STORE  R03,(R02)", 2},
      {{0xD0A5}, 0, "F03000 JUMP   NC NZ,(R05)", 2},
      {{0xD423}, 0, "F03000 JR     F,F03004", 2},
      {{0xD618}, 0, "F03000 JR     N,F02FE2", 2},
      {{0xCC03}, 0, "F03000 MOVE   PC,R03", 2},
      {{0x2003}, 0, "F03000 NEG    R03", 2},
      {{0x8043}, 0, "F03000 SAT8   R03", 2},
      {{0x8043}, 1, "F03000 SUBQMOD #02,R03", 2},
      {{0xF843}, 1, "F03000 ? R03", 2},
      {{0xFC43}, 0, "F03000 PACKUNPACK R02,R03", 2},
      {{0xFC43}, 1, "F03000 ADDQMOD #02,R03", 2},
      {{0xA843}, 1, "F03000 SAT32S R03", 2},
      {{0xC043}, 2, "F03000 STOREP R03,(R02)", 2},
      {{0x3BE3}, 0, "F03000 BSET   #31,R03", 2},
  };
  for (const auto& c : cases) {
    put_words(G, c.words);
    uint32_t advance = 0;
    EXPECT_EQ(line_at(c.id, G, &advance), c.line);
    EXPECT_EQ(advance, c.advance) << c.line;
  }
}

TEST_F(Disasm, RefusedReads) {
  uint32_t advance = 0;
  // A register-window address is not read and shows REGISTER; one past readable memory shows
  // UNKNOWN; both advance 2.
  EXPECT_EQ(line_at(0, 0xF02100, &advance), "F02100 REGISTER");
  EXPECT_EQ(advance, 2u);
  EXPECT_EQ(line_at(0, 0x400000, &advance), "400000 UNKNOWN ");
  EXPECT_EQ(advance, 2u);
  // A MOVEI at the end of the RAM mirror: its low half reads through the
  // mirror, its high half lies beyond readable memory and shows 0000.
  put_words(0x3FFFFC, {0x9803, 0x1234});
  // outcome starts at 9 so each call must be seen to set it.
  uint32_t outcome = 9;
  EXPECT_EQ(JagRISC_PeekWord(0x3FFFFE, &outcome), 0x1234u);
  EXPECT_EQ(outcome, static_cast<uint32_t>(range_memory));
  EXPECT_EQ(JagRISC_PeekWord(0x400000, &outcome), 0u);
  EXPECT_EQ(outcome, static_cast<uint32_t>(range_none));
  // The line still advances 6 and shows 0000 for the unread high half.
  EXPECT_EQ(line_at(0, 0x3FFFFC, &advance), "3FFFFC MOVEI  #00001234,R03");
  EXPECT_EQ(advance, 6u);
}

TEST_F(Disasm, PutTwoDigits) {
  char text[3] = {};
  // Each value under 100 gives its tens digit, then its units digit, and moves the cursor exactly
  // 2: 32 gives 3 then 2.
  for (uint32_t v : {0u, 7u, 10u, 32u}) {
    char* cursor = text;
    JagRISC_PutTwoDigits(cursor, v);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(text[0], static_cast<char>('0' + v / 10));
    EXPECT_EQ(text[1], static_cast<char>('0' + v % 10));
  }
}

TEST_F(Disasm, PeekWordHasNoSideEffects) {
  put_words(G, {0x1111, 0x2222});
  uint32_t outcome = 9;
  // Outcome 0 here marks local RAM, 1 a register address and 2 beyond memory.
  EXPECT_EQ(JagRISC_PeekWord(G, &outcome), 0x1111u);
  EXPECT_EQ(outcome, 0u);
  // The odd address G + 3 reads the aligned word at G + 2.
  EXPECT_EQ(JagRISC_PeekWord(G + 3, &outcome), 0x2222u);
  EXPECT_EQ(JagRISC_PeekWord(0xF0B002, &outcome), 0x2222u);  // the second window
  EXPECT_EQ(outcome, 0u);
  EXPECT_EQ(JagRISC_PeekWord(0xF02100, &outcome), 0u);
  EXPECT_EQ(outcome, 1u);
  EXPECT_EQ(JagRISC_PeekWord(0xF000E4, &outcome), 0u);
  EXPECT_EQ(outcome, 1u);
  EXPECT_EQ(JagRISC_PeekWord(0x400000, &outcome), 0u);
  EXPECT_EQ(outcome, 2u);
  // A null outcome pointer is accepted and the word is still returned.
  EXPECT_EQ(JagRISC_PeekWord(G, nullptr), 0x1111u);
}

// Where the dump's 16 lines begin, by the words before the start address.
TEST_F(Disasm, DumpStartAddress) {
  const struct {
    uint32_t start;
    std::initializer_list<uint16_t> words;  // from G + 0xFC
    uint32_t first;
  } cases[] = {
      {G, {}, G},
      {G + 6, {}, G},
      {dsp_local_ram_base, {}, dsp_local_ram_base},
      {G + 0x110, {}, G + 0x108},
      {G + 0x106, {0, 0, 0x9803, 0, 0}, G + 0xFA},           // over a MOVEI, then on
      {G + 0x106, {0x9800, 0, 0x9803, 0, 0}, G + 0x100},     // then stopped by another
      {G + 0x108, {0, 0, 0xE400, 0xE400, 0x9803}, G + 0x108},  // MOVEI 4 bytes before
  };
  risc_debug_record record{};
  for (const auto& c : cases) {
    // RAM is cleared for each case so words from an earlier case cannot change the backward scan.
    std::memset(gpu_local_ram, 0, sizeof gpu_local_ram);
    put_words(G + 0xFC, c.words);
    record.start_address = c.start;
    // Entry 16 is preset to 0xFFFF to check that Dump leaves a zero address after its 16 lines.
    record.lines[16].address = 0xFFFF;
    JagRISC_Dump(&record, &gpu_state, 0);
    EXPECT_EQ(record.lines[0].address, c.first) << std::hex << c.start;
    EXPECT_EQ(record.lines[16].address, 0u);
  }
}

TEST_F(Disasm, DumpLinesCoverMoveiImmediates) {
  put_words(G, {0x9801, 0x1111, 0x2222, 0x8823});
  risc_debug_record record{};
  record.start_address = G;
  JagRISC_Dump(&record, &gpu_state, 1);
  // The MOVEI line covers 6 bytes, so the next starts at G + 6 and entry 15 at G + 6 + 14 * 2, the
  // same as G + 4 + 15 * 2.
  EXPECT_EQ(record.lines[0].address, G);
  EXPECT_STREQ(record.lines[0].text, "F03000 MOVEI  #22221111,R01");
  EXPECT_EQ(record.lines[1].address, G + 6);
  EXPECT_STREQ(record.lines[1].text, "F03006 MOVE   R01,R03");
  EXPECT_EQ(record.lines[15].address, G + 4 + 15 * 2);
}

TEST_F(Disasm, FlagsAndCtrlLines) {
  char line[256];
  gpu_state.flags = 0x00034278;  // IMASK, IE 0-2, IC 0, page, bits 16-17
  gpu_state.z_flag = 1;
  gpu_state.n_flag = 1;
  JagRISC_FormatFlagsLine(line, sizeof line, &gpu_state);
  // Bits 16-17 add nothing to the GPU line, while the DSP lists bit 16 as EXT1; the condition part
  // shows N, C, Z with a dash for each clear flag.
  EXPECT_STREQ(line, "00034278 IMASK 1 IE: 68K DSP PIT  IC: 68K  ALT N-Z");
  dsp_state.flags = 0x00010210;
  JagRISC_FormatFlagsLine(line, sizeof line, &dsp_state);
  EXPECT_STREQ(line, "00010210 IMASK 0 IE: 68K EXT1  IC: 68K  REG ---");

  gpu_state.ctrl = 0x0001024B;  // GO, 68K, STEP, latch 0 and 3, bit 16
  gpu_state.spinlock = 1;
  gpu_state.bank = 0x4000;
  JagRISC_FormatCtrlLine(line, sizeof line, &gpu_state);
  // A set spinlock prints as NOREAD and bank 0x4000 as Bank 1.
  EXPECT_STREQ(line, "0001024b RUN 68K STEP  IL: 68K OP  I5  SPINLOCK: NOREAD  Bank 1");
  dsp_state.ctrl = 0x00000804;
  JagRISC_FormatCtrlLine(line, sizeof line, &dsp_state);
  EXPECT_STREQ(line, "00000804 STOP INT  IL:  HOG  SPINLOCK:  Bank 0");
}

}  // namespace
