// Interrupts, the control-register window, the bank switch and JagRISC_Init.
#include "risc_fixture.h"

namespace {

constexpr uint32_t G = gpu_local_ram_base;
using Control = RiscTest;

// Runs the action under googletest's stdout capture and returns what it printed, so tests can
// compare exact diagnostic text, including the empty string when nothing was printed.
std::string captured(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(Control, InitClearsEverythingButTheIdentity) {
  // Filling with 0xA5 makes any byte Init leaves alone differ from the value-initialized copy,
  // whose only nonzero field is id.
  std::memset(&dsp_state, 0xA5, sizeof dsp_state);
  JagRISC_Init(&dsp_state, 1);
  JagRISCState zero{};
  zero.id = 1;
  EXPECT_EQ(std::memcmp(&dsp_state, &zero, sizeof zero), 0);
}

TEST_F(Control, InterruptPushesAndVectors) {
  gpu_state.regs[31] = 0x2000;
  gpu_state.pc = G + 0x102;  // the last instruction ran at G + 0x100
  gpu_state.spinlock = 1;
  // Source 3: R31 drops by 4 from 0x2000, and pc minus 2 is pushed with its high half at the lower
  // address. IMASK is set and CTRL gets latch bit 6 + 3 = 9. Bank 0 is selected, spinlock is
  // cleared and pc becomes the base plus 16 times the source, 48.
  JagRISC_Interrupt(&gpu_state, 3);
  EXPECT_EQ(gpu_state.regs[31], 0x1FFCu);
  EXPECT_EQ(bus_read16(0x1FFC), (G + 0x100) >> 16);
  EXPECT_EQ(bus_read16(0x1FFE), (G + 0x100) & 0xFFFF);
  EXPECT_EQ(gpu_state.flags & risc_flags_imask, risc_flags_imask);
  EXPECT_EQ(gpu_state.ctrl, 1u << 9);
  EXPECT_EQ(gpu_state.bank, 0u);
  EXPECT_EQ(gpu_state.pc, G + 48);
  EXPECT_EQ(gpu_state.spinlock, 0u);

  dsp_state.regs[31] = 0xF1C000;
  // The DSP vectors from its own base: source 1 lands at base + 16.
  JagRISC_Interrupt(&dsp_state, 1);
  EXPECT_EQ(dsp_state.pc, dsp_local_ram_base + 16);
}

TEST_F(Control, InterruptSwitchesToBankZero) {
  gpu_state.flags = risc_flags_page;
  JagRISC_BankSwitch(&gpu_state);
  gpu_state.alt_regs[31] = 0x3000;  // bank 0's R31
  gpu_state.regs[31] = 0x7777;      // bank 1's R31
  gpu_state.pc = G + 2;
  // Bank 1 was in the slots, so the interrupt swaps bank 0 back before pushing: its R31 goes
  // 0x3000 to 0x2FFC, while bank 1's 0x7777 moves to alt_regs.
  JagRISC_Interrupt(&gpu_state, 0);
  EXPECT_EQ(gpu_state.bank, 0u);
  EXPECT_EQ(gpu_state.regs[31], 0x2FFCu);
  EXPECT_EQ(gpu_state.alt_regs[31], 0x7777u);
}

TEST_F(Control, MaskedInterruptOnlyLatchesUntilImaskClears) {
  gpu_state.flags = risc_flags_imask;
  gpu_state.pc = G + 0x40;
  gpu_state.regs[31] = 0x1000;
  // With IMASK set only latch bit 6 + 2 = 8 is recorded; pc and R31 stay.
  JagRISC_Interrupt(&gpu_state, 2);
  EXPECT_EQ(gpu_state.ctrl, 1u << 8);
  EXPECT_EQ(gpu_state.pc, G + 0x40);
  EXPECT_EQ(gpu_state.regs[31], 0x1000u);
  // A FLAGS write with bit 3 clear and no clear bit enters it at once.
  const std::string out = captured([] { JagRISC_regwrite(&gpu_state, 0x02, 0); });
  EXPECT_EQ(out, "RISC overlapping interrupts JagRISC_regwrite");
  // Source 2 vectors to G + 32 and the push lowers R31 from 0x1000 to 0xFFC; entering it sets
  // IMASK again.
  EXPECT_EQ(gpu_state.pc, G + 32);
  EXPECT_EQ(gpu_state.regs[31], 0xFFCu);
  EXPECT_NE(gpu_state.flags & risc_flags_imask, 0u);
}

TEST_F(Control, OverlappingInterruptTakesTheHighestSource) {
  gpu_state.flags = risc_flags_imask;
  gpu_state.ctrl = (1u << 7) | (1u << 9);  // sources 1 and 3 pending
  gpu_state.regs[31] = 0x1000;
  // With both sources latched, the write enters source 3 at G + 48, not source 1.
  captured([] { JagRISC_regwrite(&gpu_state, 0x02, 0); });
  EXPECT_EQ(gpu_state.pc, G + 48);
  // The clear bits of a write drop their latches first.
  gpu_state.flags = risc_flags_imask;
  gpu_state.ctrl = (1u << 7) | (1u << 9);
  // Bit 12 of this write drops source 3's latch, so source 1 is entered at G + 16.
  captured([] { JagRISC_regwrite(&gpu_state, 0x02, 1u << 12); });
  EXPECT_EQ(gpu_state.pc, G + 16);
}

TEST_F(Control, SourceAboveFiveIsReportedAndEntered) {
  gpu_state.regs[31] = 0x1000;
  // Source 6 still gets latch bit 6 + 6 = 12 and vector 6 * 16 = 96.
  const std::string out = captured([] { JagRISC_Interrupt(&gpu_state, 6); });
  EXPECT_EQ(out, "RISC vector > 5  JagRISC_Interrupt");
  EXPECT_EQ(gpu_state.ctrl, 1u << 12);
  EXPECT_EQ(gpu_state.pc, G + 96);
}

TEST_F(Control, FlagsWrites) {
  // Page bit with IMASK clear brings bank 1 in; the condition flags stay.
  gpu_state.regs[5] = 0x50;
  gpu_state.alt_regs[5] = 0x51;
  gpu_state.z_flag = 1;
  JagRISC_regwrite(&gpu_state, 0x02, 0x4000);
  EXPECT_EQ(gpu_state.bank, 0x4000u);
  EXPECT_EQ(gpu_state.regs[5], 0x51u);
  EXPECT_EQ(gpu_state.z_flag, 1);
  // A read packs z_flag into bit 0, so 0x4000 reads back 0x4001.
  EXPECT_EQ(JagRISC_regread(&gpu_state, 0x02), 0x4001u);
  // Bit 3 in a write neither sets IMASK nor is stored; bits 0-2 are dropped.
  JagRISC_regwrite(&gpu_state, 0x02, 0x400F);
  EXPECT_EQ(gpu_state.flags, 0x4000u);
  // With IMASK set the page bit is stored but bank 0 stays until it clears.
  gpu_state.flags |= risc_flags_imask;
  JagRISC_BankSwitch(&gpu_state);
  EXPECT_EQ(gpu_state.bank, 0u);
  // A write with bit 3 set leaves IMASK as it is, so bank 0 stays; the next write has bit 3 clear,
  // which clears IMASK and swaps bank 1 in.
  JagRISC_regwrite(&gpu_state, 0x02, 0x4008);
  EXPECT_EQ(gpu_state.bank, 0u);
  JagRISC_regwrite(&gpu_state, 0x02, 0x4000);
  EXPECT_EQ(gpu_state.bank, 0x4000u);
  EXPECT_EQ(gpu_state.regs[5], 0x51u);
  // The high half is stored as is.
  JagRISC_regwrite(&gpu_state, 0x00, 0x12345);
  // Reading offset 0x00 returns only the low 16 bits, 0x2345.
  EXPECT_EQ(JagRISC_regread(&gpu_state, 0x00), 0x2345u);
}

TEST_F(Control, FlagsReadPacksTheConditionFlags) {
  gpu_state.flags = 0x00F0;
  gpu_state.z_flag = 1;
  gpu_state.c_flag = 1;
  // Z goes to bit 0, C to bit 1 and N to bit 2: 0xF0 with Z and C reads 0xF3, and with C and N
  // reads 0xF6.
  EXPECT_EQ(JagRISC_regread(&gpu_state, 0x02), 0x00F3u);
  gpu_state.n_flag = 1;
  gpu_state.z_flag = 0;
  EXPECT_EQ(JagRISC_regread(&gpu_state, 0x02), 0x00F6u);
}

TEST_F(Control, UnsupportedInterruptEnablesAreReported) {
  const struct {
    JagRISCState* s;
    uint32_t value;
    const char* message;
  } cases[] = {
      {&gpu_state, 0x0010, ""},
      {&gpu_state, 0x0020, "GPU unsupported int enabled JagRISC_regwrite"},
      {&gpu_state, 0x0100, "GPU unsupported int enabled JagRISC_regwrite"},
      {&dsp_state, 0x0020, ""},
      {&dsp_state, 0x0010, "DSP unsupported int enabled JagRISC_regwrite"},
      {&dsp_state, 0x0080, "DSP unsupported int enabled JagRISC_regwrite"},
  };
  // The GPU takes enable bit 4 silently and reports bits 5 and 8; the DSP takes bit 5 silently and
  // reports bits 4 and 7.
  for (const auto& c : cases) {
    EXPECT_EQ(captured([&] { JagRISC_regwrite(c.s, 0x02, c.value); }), c.message) << std::hex << c.value;
    // Whether reported or not, the written enable bits are stored.
    EXPECT_EQ(c.s->flags & 0x1F0, c.value);
  }
}

TEST_F(Control, CtrlLowWrites) {
  const struct {
    uint32_t value;
    const char* message;
    uint32_t ctrl;
  } cases[] = {
      {0x0001, "", 0x0001},
      {0x0009, "RISC single step mode enabled JagRISC_regwrite", 0x0009},
      {0x0008, "", 0x0008},
      {0x0002, "RISC force interrupt activated JagRISC_regwrite", 0x0002},
      {0x0020, "RISC ctrl bits JagRISC_regwrite", 0x0020},
      {0x07C0, "", 0x0000},
      {0x0800, "RISC ctrl bits JagRISC_regwrite", 0x0800},
      {0x000F,
       "RISC single step mode enabled JagRISC_regwriteRISC force interrupt activated JagRISC_regwrite", 0x000F},
  };
  for (const auto& c : cases) {
    JagRISC_Init(&gpu_state, 0);
    // The high half and five latched sources are preset. Each expected CTRL keeps the high half
    // but drops every latch whatever was written, so writing 0x07C0 leaves 0.
    gpu_state.ctrl = 0x12340000 | (0x1F << 6);  // latches pending
    gpu_state.spinlock = 1;
    // Only GO with STEP (0x9) reports single step; STEP alone (0x8) prints nothing.
    EXPECT_EQ(captured([&] { JagRISC_regwrite(&gpu_state, 0x16, c.value); }), c.message) << std::hex << c.value;
    EXPECT_EQ(gpu_state.ctrl, 0x12340000 | c.ctrl) << std::hex << c.value;
    // Every low CTRL write here clears spinlock.
    EXPECT_EQ(gpu_state.spinlock, 0u);
  }
}

TEST_F(Control, GoWriteRunsAtOnceOnlyWithoutThrottle) {
  put_words(G, {0x0821, 0x0821, 0x0821});  // ADDQ #1,R1
  gpu_state.slice = 3;
  gpu_state.pc = G;
  JagRISC_regwrite(&gpu_state, 0x16, 1);
  EXPECT_EQ(gpu_state.executed, 0u);  // throttled: the scheduler runs it later
  JagRISC_regwrite(&gpu_state, 0x16, 0);
  // With throttle at 0, the GO write runs a whole slice of 3 instructions before returning, and
  // each adds 1 to R1.
  throttle = 0;
  JagRISC_regwrite(&gpu_state, 0x16, 1);
  EXPECT_EQ(gpu_state.executed, 3u);
  EXPECT_EQ(gpu_state.regs[1], 3u);
  // A sleeping processor is woken only after the immediate run.
  JagRISC_regwrite(&gpu_state, 0x16, 0);
  gpu_state.pc = G;
  gpu_state.spinlock = 1;
  JagRISC_regwrite(&gpu_state, 0x16, 1);
  // executed stays at 3: while spinlock is set the immediate run executes nothing, and the wake
  // comes after it.
  EXPECT_EQ(gpu_state.executed, 3u);
  EXPECT_EQ(gpu_state.spinlock, 0u);
}

TEST_F(Control, CtrlHighWrites) {
  // 0x8000 written to the high half makes CTRL exactly risc_ctrl_break.
  JagRISC_regwrite(&gpu_state, 0x14, 0x8000);
  EXPECT_EQ(gpu_state.ctrl, risc_ctrl_break);
  // Bit 0 of the high half is reported, yet it is stored as bit 16 and reads back as 1.
  EXPECT_EQ(captured([] { JagRISC_regwrite(&gpu_state, 0x14, 0x0001); }), "RISC ctrl bits JagRISC_regwrite");
  EXPECT_EQ(gpu_state.ctrl, 0x00010000u);
  EXPECT_EQ(JagRISC_regread(&gpu_state, 0x14), 1u);
}

TEST_F(Control, PcAndDivideControlHalves) {
  gpu_state.pc = 0x00F03000;
  JagRISC_regwrite(&gpu_state, 0x12, 0xABCD1234);  // only the low 16 bits count
  EXPECT_EQ(gpu_state.pc, 0x00F01234u);
  // Offset 0x10 sets the high half of pc: 0x00F1 with low half 0x1234 gives 0x00F11234.
  JagRISC_regwrite(&gpu_state, 0x10, 0x00F1);
  EXPECT_EQ(gpu_state.pc, 0x00F11234u);
  // Divide control uses 0x1E for its low half and 0x1C for its high half; 0xFFFF0001 keeps only
  // 0001.
  JagRISC_regwrite(&gpu_state, 0x1E, 0xFFFF0001);
  JagRISC_regwrite(&gpu_state, 0x1C, 0x0002);
  EXPECT_EQ(gpu_state.divctrl, 0x00020001u);
}

TEST_F(Control, ReadsWithoutARegister) {
  gpu_state.pc = G;
  gpu_state.mac_hi = 0x1234ABCD;
  gpu_state.divctrl = 0x55;
  const struct {
    uint32_t offset, value;
    const char* message;
  } cases[] = {
      {0x10, 0, "RISC reg read JagRISC_regread"},   {0x12, 0, "RISC reg read JagRISC_regread"},
      {0x1C, 0, "RISC reg read JagRISC_regread"},   {0x1E, 0, "RISC reg read JagRISC_regread"},
      {0x04, 0, "RISC reg read JagRISC_regread"},   {0x0C, 0, "RISC reg read JagRISC_regread"},
      {0x3E, 0, "RISC reg read JagRISC_regread"},   {0x20, 0, "RISC machi read"},
      {0x22, 0xABCD, "RISC machi read"},
  };
  for (const auto& c : cases) {
    // value starts at 99 so the returned 0 is seen to be written; every offset here prints its
    // message and returns 0, except 0x22, which returns mac_hi's low half.
    uint32_t value = 99;
    EXPECT_EQ(captured([&] { value = JagRISC_regread(&gpu_state, c.offset); }), c.message) << c.offset;
    EXPECT_EQ(value, c.value) << c.offset;
  }
}

TEST_F(Control, WritesWithoutARegister) {
  // The copy lets memcmp prove that no write changed any byte, the odd offset 0x03 included; 0x0C
  // and 0x0E print nothing and change nothing either.
  const JagRISCState before = gpu_state;
  for (uint32_t offset : {0x04u, 0x18u, 0x20u, 0x22u, 0x3Eu, 0x03u})
    EXPECT_EQ(captured([&] { JagRISC_regwrite(&gpu_state, offset, 0xFFFF); }), "RISC reg write JagRISC_regwrite");
  for (uint32_t offset : {0x0Cu, 0x0Eu}) EXPECT_EQ(captured([&] { JagRISC_regwrite(&gpu_state, offset, 1); }), "");
  EXPECT_EQ(std::memcmp(&before, &gpu_state, sizeof before), 0);
}

TEST_F(Control, BankSwitchExchangesOnlyOnChange) {
  for (int i = 0; i < 32; ++i) {
    gpu_state.regs[i] = i;
    gpu_state.alt_regs[i] = 100 + i;
  }
  // Page and IMASK are both clear and bank 0 is already in the slots, so nothing moves.
  JagRISC_BankSwitch(&gpu_state);
  EXPECT_EQ(gpu_state.regs[7], 7u);
  gpu_state.flags = risc_flags_page;
  // Page set with IMASK clear swaps the banks: R7 now holds 107 and the alternate R7 holds 7.
  JagRISC_BankSwitch(&gpu_state);
  EXPECT_EQ(gpu_state.regs[7], 107u);
  EXPECT_EQ(gpu_state.alt_regs[7], 7u);
  gpu_state.flags |= risc_flags_imask;
  // Setting IMASK forces bank 0 back even though page stays set.
  JagRISC_BankSwitch(&gpu_state);
  EXPECT_EQ(gpu_state.regs[7], 7u);
  EXPECT_EQ(gpu_state.bank, 0u);
}

}  // namespace
