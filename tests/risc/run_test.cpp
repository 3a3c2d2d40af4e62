// The run loop, delay slots, MOVE's look-ahead and the idle-loop detector.
#include "risc_fixture.h"

namespace {

constexpr uint32_t G = gpu_local_ram_base;
constexpr uint32_t D = dsp_local_ram_base;
constexpr uint16_t nop = 0xE400;

uint16_t addq(uint32_t n, uint32_t r) { return static_cast<uint16_t>(0x0800 | n << 5 | r); }
uint16_t jr(int32_t offset, uint32_t cc) { return static_cast<uint16_t>(0xD400 | (offset & 31) << 5 | cc); }
uint16_t jump(uint32_t r, uint32_t cc) { return static_cast<uint16_t>(0xD000 | r << 5 | cc); }
uint16_t movei(uint32_t r) { return static_cast<uint16_t>(0x9800 | r); }
uint16_t move(uint32_t s, uint32_t d) { return static_cast<uint16_t>(0x8800 | s << 5 | d); }

using RunLoop = RiscTest;

TEST_F(RunLoop, SpinlockReturnsWithoutTouchingAnything) {
  gpu_state.spinlock = 1;
  gpu_state.ctrl = risc_ctrl_break;  // GO clear, PC 0: both would matter if awake
  const JagRISCState before = gpu_state;
  JagRISC_Run(&gpu_state, 10);
  EXPECT_EQ(std::memcmp(&before, &gpu_state, sizeof before), 0);
}

TEST_F(RunLoop, GoClearOnlyClearsTheBreakRequest) {
  gpu_state.pc = G + 8;
  gpu_state.ctrl = risc_ctrl_break | 0x40;
  JagRISC_Run(&gpu_state, 10);
  EXPECT_EQ(gpu_state.ctrl, 0x40u);
  EXPECT_EQ(gpu_state.pc, G + 8);
  EXPECT_EQ(gpu_state.executed, 0u);
}

TEST_F(RunLoop, PcOutsideLocalRamEndsTheProcess) {
  EXPECT_EXIT(JagRISC_Run(&gpu_state, 1), ::testing::ExitedWithCode(255), "");  // PC 0, GO clear
  // A JUMP into main RAM ends the run at the next fetch.
  put_words(G, {jump(1, 0), nop, addq(1, 2)});
  gpu_state.regs[1] = 0x1000;
  EXPECT_EXIT(run_at(&gpu_state, G, 3), ::testing::ExitedWithCode(255), "");
}

TEST_F(RunLoop, CountsExactlyTheInstructionsRun) {
  put_words(G, {addq(1, 1), addq(1, 1), addq(1, 1), addq(1, 1), addq(1, 1)});
  run_at(&gpu_state, G, 0);
  EXPECT_EQ(gpu_state.executed, 0u);
  EXPECT_EQ(gpu_state.pc, G);
  run_at(&gpu_state, G, 5);
  EXPECT_EQ(gpu_state.executed, 5u);
  EXPECT_EQ(gpu_state.regs[1], 5u);
  EXPECT_EQ(gpu_state.pc, G + 10);
  EXPECT_EQ(gpu_state.ir, addq(1, 1));
}

// A straight run of words that store nothing around their handlers (a
// register operation, MOVE without a look-ahead, MOVEQ) ending with the
// budget, up to the last word of either RAM: pc and ir as if each word had
// been run alone.
TEST_F(RunLoop, StraightRunsEndWithPcAndIrOfTheLastWord) {
  const uint16_t moveq_5_r3 = 0x8C00 | 5 << 5 | 3;
  const uint16_t words[] = {addq(1, 1), move(1, 2), moveq_5_r3, addq(2, 1)};
  for (const uint32_t end : {G + gpu_local_ram_size, D + dsp_local_ram_size}) {
    for (uint32_t count = 1; count <= 4; ++count) {
      const uint32_t start = end - 8;
      put_words(start, {words[0], words[1], words[2], words[3]});
      gpu_state.regs[1] = gpu_state.regs[2] = gpu_state.regs[3] = 0;
      gpu_state.executed = 0;
      run_at(&gpu_state, start, count);
      EXPECT_EQ(gpu_state.executed, count) << end << " " << count;
      EXPECT_EQ(gpu_state.pc, start + 2 * count) << end << " " << count;
      EXPECT_EQ(gpu_state.ir, words[count - 1]) << end << " " << count;
      EXPECT_EQ(gpu_state.regs[1], count < 4 ? 1u : 3u) << end << " " << count;
      EXPECT_EQ(gpu_state.regs[2], count >= 2 ? 1u : 0u) << end << " " << count;
      EXPECT_EQ(gpu_state.regs[3], count >= 3 ? 5u : 0u) << end << " " << count;
    }
  }
}

// The GPU's control window routed straight to the core, as Tom does.
void gpu_window_write(uint32_t address, uint32_t value) { JagRISC_regwrite(&gpu_state, address & 0x3F, value); }

TEST_F(RunLoop, ClearingGoStopsAfterThatInstruction) {
  write16_pages[0xF021] = gpu_window_write;
  // Four ADDQs, then STOREW R0,(R1) with R1 = CTRL low and R0 = 0.
  put_words(G, {addq(1, 9), addq(1, 9), addq(1, 9), addq(1, 9), 0xB820, addq(1, 9)});
  gpu_state.regs[1] = 0xF02116;
  run_at(&gpu_state, G, 10000);
  EXPECT_EQ(gpu_state.executed, 5u);
  EXPECT_EQ(gpu_state.regs[9], 4u);
  EXPECT_EQ(gpu_state.ctrl & risc_ctrl_go, 0u);
}

TEST_F(RunLoop, MoveiInTheLastWordsReadsNothingBeyond) {
  put_words(G + 0xFFC, {movei(3), 0x1234});
  run_at(&gpu_state, G + 0xFFC, 1);
  EXPECT_EQ(gpu_state.regs[3], 0x1234u);
  EXPECT_EQ(gpu_state.pc, G + 0x1002);
}

TEST_F(RunLoop, OddPcRunsTheWordsItLiesIn) {
  put_words(G + 0xFF8, {addq(1, 1), addq(2, 1)});
  run_at(&gpu_state, G + 0xFF9, 2);
  EXPECT_EQ(gpu_state.regs[1], 3u);
  EXPECT_EQ(gpu_state.pc, G + 0xFFD);
  EXPECT_EQ(gpu_state.ir, addq(2, 1));
  // The last word of the RAM runs from pc 0xFFF; the next pc lies beyond.
  put_words(G + 0xFFE, {addq(4, 1)});
  run_at(&gpu_state, G + 0xFFF, 1);
  EXPECT_EQ(gpu_state.regs[1], 7u);
  EXPECT_EXIT(run_at(&gpu_state, G + 0xFFF, 2), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(run_at(&gpu_state, G + 0xFFE, 2), ::testing::ExitedWithCode(255), "");
}

TEST_F(RunLoop, PcPicksTheRamNotTheProcessor) {
  put_words(D + 0x100, {addq(3, 4)});
  put_words(G + 0x100, {addq(7, 4)});
  run_at(&gpu_state, D + 0x100, 1);
  EXPECT_EQ(gpu_state.regs[4], 3u);
  EXPECT_EQ(static_cast<uint32_t>(gpu_state.fetch_offset), D);
  run_at(&dsp_state, G + 0x100, 1);
  EXPECT_EQ(dsp_state.regs[4], 7u);
  // A JUMP from one RAM into the other goes on fetching there.
  put_words(G, {jump(1, 0), nop});
  put_words(D + 0x200, {addq(5, 6)});
  gpu_state.regs[1] = D + 0x200;
  run_at(&gpu_state, G, 2);
  EXPECT_EQ(gpu_state.regs[6], 5u);
  EXPECT_EQ(gpu_state.pc, D + 0x202);
}

TEST_F(RunLoop, UnsupportedOpcodesEndTheProcess) {
  for (uint16_t word : {uint16_t{0x8000}, uint16_t{0xFFFF}, uint16_t{0xD800}}) {
    put_words(D, {word});
    EXPECT_EXIT(run_at(&dsp_state, D, 1), ::testing::ExitedWithCode(255), "") << std::hex << word;
  }
}

// JR by field 1, with an ordinary delay slot: where the run goes on.
TEST_F(RunLoop, JrTargetsByOffsetField) {
  const struct {
    uint32_t field;
    int32_t target;  // relative to the JR
  } cases[] = {{0, 2}, {1, 4}, {2, 6}, {15, 32}, {16, -30}, {17, -28}, {29, -4}, {30, -2}, {31, 0}};
  for (const auto& c : cases) {
    const uint32_t at = G + 0x100;
    put_words(at, {static_cast<uint16_t>(0xD400 | c.field << 5), addq(1, 9)});
    gpu_state.regs[9] = 0;
    gpu_state.executed = 0;
    gpu_state.last_jr_pc = 0;
    run_at(&gpu_state, at, 1);
    EXPECT_EQ(gpu_state.pc, at + c.target) << c.field;
    EXPECT_EQ(gpu_state.regs[9], 1u) << c.field;
    EXPECT_EQ(gpu_state.executed, 2u) << c.field;
    EXPECT_EQ(gpu_state.last_jr_pc, at + 2) << c.field;
  }
}

TEST_F(RunLoop, NotTakenBranchesChangeNothing) {
  put_words(G, {jr(5, 2), addq(1, 9), jump(1, 2), addq(1, 9)});  // JR Z / JUMP Z with Z clear
  gpu_state.last_jr_pc = 0x1234;
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.pc, G + 2);
  EXPECT_EQ(gpu_state.regs[9], 0u);
  EXPECT_EQ(gpu_state.last_jr_pc, 0x1234u);
  run_at(&gpu_state, G, 4);
  EXPECT_EQ(gpu_state.pc, G + 8);
  EXPECT_EQ(gpu_state.regs[9], 2u);
  EXPECT_EQ(gpu_state.executed, 5u);
}

TEST_F(RunLoop, ConditionsFollowTheFlags) {
  // JR cc,+1 with a delay slot that counts: taken when R9 counts.
  for (uint32_t f = 0; f < 8; ++f) {
    for (uint32_t cc = 0; cc < 32; ++cc) {
      put_words(G, {jr(3, cc), addq(1, 9)});
      gpu_state.regs[9] = 0;
      gpu_state.z_flag = f & 1;
      gpu_state.c_flag = (f >> 1) & 1;
      gpu_state.n_flag = (f >> 2) & 1;
      run_at(&gpu_state, G, 1);
      const bool taken = gpu_state.pc == G + 8;
      EXPECT_EQ(taken, RiscConditionTable[f * 32 + cc] != 0) << f << " " << cc;
      EXPECT_EQ(gpu_state.regs[9], taken ? 1u : 0u);
    }
  }
}

TEST_F(RunLoop, ConditionTableCodes) {
  JagRISC_Init(&gpu_state, 0);
  const auto first = RiscConditionTable;
  JagRISC_Init(&gpu_state, 0);
  EXPECT_EQ(first, RiscConditionTable);
  for (uint32_t f = 0; f < 8; ++f) {
    const bool z = f & 1, c = f & 2, n = f & 4;
    for (uint32_t cc : {3u, 7u, 11u, 12u, 13u, 14u, 15u, 19u, 23u, 27u, 28u, 29u, 30u, 31u})
      EXPECT_EQ(RiscConditionTable[f * 32 + cc], 0) << cc;
    EXPECT_EQ(RiscConditionTable[f * 32 + 0], 1);
    EXPECT_EQ(RiscConditionTable[f * 32 + 16], 1);
    EXPECT_EQ(RiscConditionTable[f * 32 + 1], !z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 2], z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 4], !c);
    EXPECT_EQ(RiscConditionTable[f * 32 + 5], !c && !z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 6], !c && z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 8], c);
    EXPECT_EQ(RiscConditionTable[f * 32 + 9], c && !z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 10], c && z);
    EXPECT_EQ(RiscConditionTable[f * 32 + 20], !n);
    EXPECT_EQ(RiscConditionTable[f * 32 + 24], n);
    EXPECT_EQ(RiscConditionTable[f * 32 + 26], n && z);
  }
}

TEST_F(RunLoop, JumpReadsItsTargetBeforeTheDelaySlot) {
  // JUMP T,(R1) with MOVEI #F03100,R1 in the slot: the old R1 wins.
  put_words(G, {jump(1, 0), movei(1), 0x3100, 0x00F0});
  gpu_state.regs[1] = G + 0x80;
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.pc, G + 0x80);
  EXPECT_EQ(gpu_state.regs[1], 0xF03100u);
  EXPECT_EQ(gpu_state.executed, 2u);
  EXPECT_EQ(gpu_state.last_jr_pc, 0u);
  // ADDQ #4,R1 in the slot (a register word, the last call of the jump): the same.
  put_words(G + 0x40, {jump(1, 0), addq(4, 1)});
  gpu_state.regs[1] = G + 0x100;
  gpu_state.executed = 0;
  run_at(&gpu_state, G + 0x40, 1);
  EXPECT_EQ(gpu_state.pc, G + 0x100);
  EXPECT_EQ(gpu_state.regs[1], G + 0x104);
  EXPECT_EQ(gpu_state.ir, addq(4, 1));
  EXPECT_EQ(gpu_state.executed, 2u);
}

TEST_F(RunLoop, DelaySlotsThatMoveThePc) {
  // MOVEI in a JR slot moves the target 4 bytes on.
  put_words(G, {jr(3, 0), movei(2), 0x5678, 0x1234});
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.pc, G + 2 + 6 + 4);
  EXPECT_EQ(gpu_state.regs[2], 0x12345678u);
  // MOVE PC in a slot stores the branch's own address.
  put_words(G + 0x40, {jump(1, 0), 0xCC03});
  put_words(G + 0x60, {jr(4, 0), 0xCC04});
  gpu_state.regs[1] = G + 0x200;
  run_at(&gpu_state, G + 0x40, 1);
  EXPECT_EQ(gpu_state.regs[3], G + 0x40);
  run_at(&gpu_state, G + 0x60, 1);
  EXPECT_EQ(gpu_state.regs[4], G + 0x60);
  // MOVE PC writing the JUMP's own target register: the jump keeps its target.
  put_words(G + 0x80, {jump(5, 0), 0xCC05});
  gpu_state.regs[5] = G + 0x300;
  run_at(&gpu_state, G + 0x80, 1);
  EXPECT_EQ(gpu_state.pc, G + 0x300);
  EXPECT_EQ(gpu_state.regs[5], G + 0x80);
}

TEST_F(RunLoop, BranchInTheDelaySlotOfABranch) {
  // JUMP T,(R1); JR T,+3 in its slot; the JR's own slot runs, then the JUMP wins.
  put_words(G, {jump(1, 0), jr(3, 0), addq(1, 9)});
  gpu_state.regs[1] = G + 0x100;
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.pc, G + 0x100);
  EXPECT_EQ(gpu_state.regs[9], 1u);
  EXPECT_EQ(gpu_state.executed, 3u);
  EXPECT_EQ(gpu_state.last_jr_pc, G + 4);
  // JR T,+5 with JR T,+3 in its slot: the outer JR adjusts the inner's target.
  put_words(G + 0x40, {jr(5, 0), jr(3, 0), addq(1, 9)});
  gpu_state.executed = 0;
  run_at(&gpu_state, G + 0x40, 1);
  EXPECT_EQ(gpu_state.pc, G + 0x40 + 2 + 8 + 2 * 5 - 2);
  EXPECT_EQ(gpu_state.last_jr_pc, G + 0x44);  // the inner JR wrote last
}

TEST_F(RunLoop, TakenBranchInTheLastWordEndsTheProcess) {
  put_words(G + 0xFFE, {jr(1, 0)});
  EXPECT_EXIT(run_at(&gpu_state, G + 0xFFE, 1), ::testing::ExitedWithCode(255), "");
}

TEST_F(RunLoop, MoveLookAheadRunsTheFollowingLoad) {
  // MOVE R1,R2; LOAD (R3),R1 (0xA461).
  put_words(G, {move(1, 2), 0xA461});
  gpu_state.regs[1] = 0x1111;
  gpu_state.regs[3] = 0x100;
  bus_write32(0x100, 0xCAFEF00D);
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.regs[1], 0xCAFEF00Du);
  EXPECT_EQ(gpu_state.regs[2], 0xCAFEF00Du);
  EXPECT_EQ(gpu_state.pc, G + 4);
  EXPECT_EQ(gpu_state.ir, move(1, 2));
  EXPECT_EQ(gpu_state.executed, 2u);
}

TEST_F(RunLoop, MoveLookAheadAddressUsesTheOldDestination) {
  // MOVE R1,R2; LOAD (R2),R1: the load's address is R2 before the MOVE.
  put_words(G, {move(1, 2), 0xA441});
  gpu_state.regs[2] = 0x200;
  bus_write32(0x200, 0x01020304);
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.regs[1], 0x01020304u);
  EXPECT_EQ(gpu_state.regs[2], 0x01020304u);
}

TEST_F(RunLoop, MoveWithoutLookAhead) {
  // Indexed loads and loads into other registers do not run early.
  for (uint16_t next : {uint16_t{0xAC41}, uint16_t{0xB041}, uint16_t{0xE841}, uint16_t{0xEC41}, uint16_t{0xA062},
                        uint16_t{0x9C62}, uint16_t{0x0041}}) {
    put_words(G, {move(1, 2), next});
    gpu_state.regs[1] = 0x1111;
    gpu_state.regs[2] = 0;
    gpu_state.executed = 0;
    run_at(&gpu_state, G, 1);
    EXPECT_EQ(gpu_state.regs[2], 0x1111u) << std::hex << next;
    EXPECT_EQ(gpu_state.pc, G + 2) << std::hex << next;
    EXPECT_EQ(gpu_state.executed, 1u);
  }
}

TEST_F(RunLoop, MoveInTheLastWordLooksNoFurther) {
  put_words(G + 0xFFE, {move(1, 2)});
  gpu_state.regs[1] = 5;
  run_at(&gpu_state, G + 0xFFE, 1);
  EXPECT_EQ(gpu_state.regs[2], 5u);
}

// The idle-loop detector: X at A, JR cc,-2 at A+2, NOP at A+4.
class IdleLoop : public RiscTest {
 protected:
  static constexpr uint32_t A = G + 0x100;
  void loop(uint16_t x, uint16_t slot, uint32_t cc = 1) { put_words(A, {x, jr(-2, cc), slot}); }
  // Enters at the JR as if X had just run, after an earlier pass.
  void enter_at_jr() {
    gpu_state.last_jr_pc = A + 4;
    gpu_state.z_flag = 0;
    gpu_state.executed = 0;
    run_at(&gpu_state, A + 2, 100);
  }
};

TEST_F(IdleLoop, QualifyingLoopsFallAsleep) {
  for (uint16_t x : {uint16_t{0x7C01}, uint16_t{0x2863}, uint16_t{0x24A5}, uint16_t{0x7822}, uint16_t{0x7BE1}}) {
    for (uint32_t cc : {0u, 1u}) {
      JagRISC_Init(&gpu_state, 0);
      loop(x, nop, cc);
      enter_at_jr();
      EXPECT_EQ(gpu_state.spinlock, 1u) << std::hex << x;
      EXPECT_EQ(gpu_state.pc, A);
      EXPECT_EQ(gpu_state.executed, 2u);  // JR and NOP, then the slice ended
      EXPECT_EQ(gpu_state.ctrl & risc_ctrl_break, 0u);
      // Asleep: runs return at once.
      JagRISC_Run(&gpu_state, 100);
      EXPECT_EQ(gpu_state.executed, 2u);
      EXPECT_EQ(gpu_state.pc, A);
    }
  }
}

TEST_F(IdleLoop, OtherLoopsStayAwake) {
  struct {
    uint16_t x, slot;
  } cases[] = {{0x7C01, 0xE401}, {0x2422, nop}, {0x0021, nop}, {0x2C21, nop}};
  for (const auto& c : cases) {
    JagRISC_Init(&gpu_state, 0);
    loop(c.x, c.slot);
    gpu_state.last_jr_pc = A + 4;
    run_at(&gpu_state, A + 2, 1);
    EXPECT_EQ(gpu_state.spinlock, 0u) << std::hex << c.x << " " << c.slot;
    EXPECT_EQ(gpu_state.pc, A);
  }
  // Another JR taken in between: last_jr_pc does not match.
  JagRISC_Init(&gpu_state, 0);
  loop(0x7C01, nop);
  gpu_state.last_jr_pc = G + 0x500;
  run_at(&gpu_state, A + 2, 1);
  EXPECT_EQ(gpu_state.spinlock, 0u);
  EXPECT_EQ(gpu_state.last_jr_pc, A + 4);
}

TEST_F(IdleLoop, NotTakenInspectsNothing) {
  loop(0x7C01, nop, 2);  // JR Z with Z clear
  gpu_state.last_jr_pc = 0x77;
  run_at(&gpu_state, A + 2, 1);
  EXPECT_EQ(gpu_state.last_jr_pc, 0x77u);
  EXPECT_EQ(gpu_state.pc, A + 4);
  EXPECT_EQ(gpu_state.spinlock, 0u);
}

TEST_F(IdleLoop, TwoPassesOfACompareLoop) {
  loop(0x7C01, nop);  // CMPQ #0,R1; JR NZ,-2; NOP
  gpu_state.regs[1] = 5;
  run_at(&gpu_state, A, 1000);
  EXPECT_EQ(gpu_state.spinlock, 1u);
  EXPECT_EQ(gpu_state.pc, A);
  EXPECT_EQ(gpu_state.executed, 6u);
}

TEST_F(IdleLoop, FirstWordOfRamNeverQualifies) {
  // JR at the first word: the look-back lies outside the RAM.
  put_words(G, {jr(-2, 0), nop});
  gpu_state.last_jr_pc = G + 2;
  run_at(&gpu_state, G, 1);
  EXPECT_EQ(gpu_state.spinlock, 0u);
  EXPECT_EQ(gpu_state.pc, G - 2);
}

TEST_F(IdleLoop, DetectorInADelaySlotNeverSleeps) {
  // JR T,+1 at A-2 with JR -2 in its slot: X (the word before) is a branch.
  put_words(A - 2, {jr(1, 0), jr(-2, 0), nop});
  gpu_state.last_jr_pc = A;
  run_at(&gpu_state, A - 2, 1);
  EXPECT_EQ(gpu_state.spinlock, 0u);
}

TEST_F(IdleLoop, InterruptAndCtrlWritesWake) {
  loop(0x7C01, nop);
  enter_at_jr();
  ASSERT_EQ(gpu_state.spinlock, 1u);
  // With IMASK set an interrupt only latches.
  gpu_state.flags |= risc_flags_imask;
  JagRISC_Interrupt(&gpu_state, 0);
  EXPECT_EQ(gpu_state.spinlock, 1u);
  // Any CTRL low write wakes.
  JagRISC_regwrite(&gpu_state, 0x16, risc_ctrl_go);
  EXPECT_EQ(gpu_state.spinlock, 0u);
  // An interrupt taken wakes too.
  gpu_state.flags = 0;
  gpu_state.regs[31] = 0x1000;
  enter_at_jr();
  ASSERT_EQ(gpu_state.spinlock, 1u);
  JagRISC_Interrupt(&gpu_state, 2);
  EXPECT_EQ(gpu_state.spinlock, 0u);
  EXPECT_EQ(gpu_state.pc, G + 32);
}

}  // namespace
