// The interpreter's run-entry and callback protocol, observed through
// recording callbacks on a small bus of separate host regions.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "m68k/cpu/m68k_cpu.h"

namespace {

// Stands in for the bus from base up to base + 2 * words.size(). Each word is a big-endian 68000
// value kept as a plain number, so byte access picks the high byte at even addresses.
struct Region {
  uint32_t base;
  std::vector<uint16_t> words;  // host-order 16-bit words, sized exactly
};

// Holds everything the callbacks record, plus two switches: give_bounds decides whether check_pc
// sets fetch_start and fetch_limit, and vector_for_irq is the value acknowledge returns.
struct Bus {
  std::vector<Region> regions;
  bool give_bounds = true;
  std::vector<uint32_t> check_pc_calls;  // 68000 addresses
  std::vector<std::string> accesses;     // "read_long 001000", ...
  std::vector<int> acknowledged;
  int unrecognised_calls = 0;
  int vector_for_irq = 64;
};

// The callbacks are plain functions, so they reach the fixture's Bus through this pointer, which
// SetUp sets and TearDown clears. ctx is the single CPU context that they also modify.
Bus* bus = nullptr;
m68k_cpu_context ctx;

Region* find(uint32_t a) {
  // Masking to 24 bits lets a sign-extended address such as 0xFF800012 find the region at
  // 0x800000. A gap between regions gives null.
  a &= 0xFFFFFF;
  for (auto& r : bus->regions)
    if (a >= r.base && a < r.base + r.words.size() * 2) return &r;
  return nullptr;
}
uint32_t peek16(uint32_t a) {
  Region* r = find(a);
  // Unmapped reads return 0, and poke16 drops unmapped writes.
  return r ? r->words[((a & 0xFFFFFF) - r->base) >> 1] : 0;
}
void poke16(uint32_t a, uint32_t v) {
  if (Region* r = find(a)) r->words[((a & 0xFFFFFF) - r->base) >> 1] = static_cast<uint16_t>(v);
}

void record(const char* what, uint32_t a) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %06X", what, a & 0xFFFFFF);
  bus->accesses.push_back(text);
}

uint32_t read_byte(uint32_t a) {
  record("read_byte", a);
  return (a & 1) ? (peek16(a) & 0xFF) : (peek16(a) >> 8);
}
uint32_t read_word(uint32_t a) {
  record("read_word", a);
  return peek16(a);
}
uint32_t read_long(uint32_t a) {
  record("read_long", a);
  // Builds a big-endian long from two words. For example, 0x1122 and 0x3344 give 0x11223344.
  return (peek16(a) << 16) | peek16(a + 2);
}
uint32_t fetch_byte(uint32_t a) {
  record("fetch_byte", a);
  return (a & 1) ? (peek16(a) & 0xFF) : (peek16(a) >> 8);
}
uint32_t fetch_word(uint32_t a) {
  record("fetch_word", a);
  return peek16(a);
}
uint32_t fetch_long(uint32_t a) {
  record("fetch_long", a);
  return (peek16(a) << 16) | peek16(a + 2);
}
void write_byte(uint32_t a, uint32_t v) {
  record("write_byte", a);
  const uint32_t w = peek16(a);
  // Read-modify-write of the containing word: an odd address replaces the low byte and an even
  // address the high byte.
  poke16(a, (a & 1) ? ((w & 0xFF00) | (v & 0xFF)) : ((w & 0xFF) | ((v & 0xFF) << 8)));
}
void write_word(uint32_t a, uint32_t v) {
  record("write_word", a);
  poke16(a, v);
}
void write_long(uint32_t a, uint32_t v) {
  record("write_long", a);
  poke16(a, v >> 16);
  poke16(a + 2, v);
}

// Turns the host pointer formed with the current mem_base back into a 68000 address and records
// it. It then rebases mem_base on the region found and returns the host pointer to that word. An
// address outside every region fails the test and falls back to region 0 so the run can continue.
uintptr_t check_pc(uintptr_t p) {
  const uint32_t a = static_cast<uint32_t>(p - static_cast<uintptr_t>(ctx.mem_base)) & 0xFFFFFF;
  bus->check_pc_calls.push_back(a);
  Region* r = find(a);
  if (!r) {
    ADD_FAILURE() << "check_pc outside every region: " << std::hex << a;
    r = &bus->regions[0];
  }
  const uintptr_t host = reinterpret_cast<uintptr_t>(r->words.data());
  ctx.mem_base = static_cast<intptr_t>(host - r->base);
  if (bus->give_bounds) {
    ctx.fetch_start = host;
    // The limit is one byte past the region's last word, which is where the core must stop
    // fetching sequentially.
    ctx.fetch_limit = host + r->words.size() * 2;
  }
  return host + (a - r->base);
}

int acknowledge(int level) {
  bus->acknowledged.push_back(level);
  // Clears the pending level, as the core expects of an acknowledge callback. A vector_for_irq of
  // -1 is used for autovectoring.
  ctx.irq = 0;
  return bus->vector_for_irq;
}
void reset_hook() {}
int unrecognised() {
  ++bus->unrecognised_calls;
  return 0;
}

class CpuProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interpreter's opcode table must exist before any run.
    m68k_build_opcode_table();
    bus = &machine;
    machine.regions.push_back({0x000000, std::vector<uint16_t>(0x10000 / 2)});
    machine.regions.push_back({0x010000, std::vector<uint16_t>(0x1000 / 2)});
    machine.regions.push_back({0x800000, std::vector<uint16_t>(0x1000 / 2)});
    // Zeroing ctx starts mem_base at 0 and keeps flags, irq, state bits and fetch bounds from
    // leaking between tests.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.check_pc = check_pc;
    ctx.read_byte = read_byte;
    ctx.read_word = read_word;
    ctx.read_long = read_long;
    ctx.write_byte = write_byte;
    ctx.write_word = write_word;
    ctx.write_long = write_long;
    ctx.fetch_byte = fetch_byte;
    ctx.fetch_word = fetch_word;
    ctx.fetch_long = fetch_long;
    ctx.irq_callback = acknowledge;
    ctx.reset_callback = reset_hook;
    ctx.unrecognised_callback = unrecognised;
    // Supervisor mode with interrupt mask 7, and a stack at 0x8000 inside the first region.
    ctx.status_high = 0x27;
    ctx.a[7] = 0x8000;
    // Exception vectors: each one's handler at 0x4000 + vector * 16, a NOP stream.
    for (uint32_t v = 2; v < 256; ++v) put_long(v * 4, 0x4000 + v * 16);
    // Every handler from vector 2 at 0x4020 to vector 255 at 0x4FF0 is filled with NOPs, so a run
    // that lands in a handler keeps executing harmlessly.
    for (uint32_t a = 0x4000; a < 0x5000; a += 2) poke16(a, 0x4E71);
  }
  void TearDown() override { bus = nullptr; }

  void put(uint32_t a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
      poke16(a, w);
      a += 2;
    }
  }
  void put_long(uint32_t a, uint32_t v) {
    poke16(a, v >> 16);
    poke16(a + 2, v);
  }
  void start(uint32_t pc) {
    // Setting pc through check_pc makes mem_base and the fetch bounds match the region. The
    // records are then cleared so they hold only the run's own calls.
    ctx.pc = check_pc(static_cast<uintptr_t>(ctx.mem_base) + pc);
    machine.check_pc_calls.clear();
    machine.accesses.clear();
  }
  // pc is a host pointer: subtracting mem_base and masking to 24 bits gives the 68000 address.
  uint32_t pc() const { return static_cast<uint32_t>(ctx.pc - static_cast<uintptr_t>(ctx.mem_base)) & 0xFFFFFF; }
  uint32_t sr() const {
    // Rebuilds the SR. status_high is the top byte and bit 29 of x_flag gives X (0x10). flags bits
    // 2 and 3 are kept in place, while flags bits 0 and 1 are swapped into SR bits 1 and 0.
    return (static_cast<uint32_t>(ctx.status_high) << 8) | (ctx.x_flag & (1u << 29) ? 0x10 : 0) | (ctx.flags & 0xC) |
           ((ctx.flags >> 1) & 1) | ((ctx.flags & 1) << 1);
  }
  int32_t run(int32_t budget) {
    ctx.cycles = budget;
    m68k_execute(&ctx);
    // The core counts ctx.cycles down, so the result can exceed the budget because the last
    // instruction always finishes.
    return budget - ctx.cycles;  // cycles used
  }
  bool accessed(const std::string& what) const {
    for (const auto& a : machine.accesses)
      if (a == what) return true;
    return false;
  }

  Bus machine;
};

TEST_F(CpuProtocol, RunsWhileTheCountIsNotNegative) {
  for (uint32_t a = 0x1000; a < 0x8000; a += 2) poke16(a, 0x4E71);
  start(0x1000);
  // Each NOP costs 4. 1250 NOPs leave the count at 0, which is not negative, so one more runs:
  // 1251 NOPs use 5004 and leave -4.
  EXPECT_EQ(run(5000), 5004);
  EXPECT_EQ(pc(), 0x1000u + 1251 * 2);
  EXPECT_EQ(ctx.cycles, -4);
  // run(1) and run(0) each still execute exactly one NOP.
  EXPECT_EQ(run(1), 4);  // the first instruction runs regardless of the count
  EXPECT_EQ(pc(), 0x1000u + 1252 * 2);
  EXPECT_EQ(run(0), 4);
  // Straight-line NOPs that stay inside the region never need check_pc.
  EXPECT_TRUE(machine.check_pc_calls.empty());
}

TEST_F(CpuProtocol, InterruptAtEntryCosts44AndIsAcknowledged) {
  for (uint32_t a = 0x1000; a < 0x2000; a += 2) poke16(a, 0x4E71);
  put_long(64 * 4, 0x3000);
  start(0x1000);
  ctx.status_high = 0x20;  // supervisor, mask 0
  ctx.irq = 2;
  // Interrupt entry costs 44 cycles. That overruns a budget of 1, so no instruction follows it.
  EXPECT_EQ(run(1), 44);  // the entry alone overruns: no instruction
  EXPECT_EQ(pc(), 0x3000u);
  ASSERT_EQ(machine.acknowledged, std::vector<int>{2});
  EXPECT_EQ(ctx.irq, 0);
  // Entry sets supervisor mode and raises the mask to the level, giving 0x2200. The frame stacked
  // below 0x8000 holds the old SR and the return pc 0x1000.
  EXPECT_EQ(sr(), 0x2200u);
  EXPECT_EQ(ctx.a[7], 0x8000u - 6);
  EXPECT_EQ(peek16(0x8000 - 6), 0x2000u);  // stacked SR
  EXPECT_EQ((peek16(0x8000 - 4) << 16) | peek16(0x8000 - 2), 0x1000u);
  EXPECT_EQ(machine.check_pc_calls, std::vector<uint32_t>{0x3000});
}

TEST_F(CpuProtocol, InterruptFromUserModeSwitchesStacks) {
  put_long(64 * 4, 0x3000);
  for (uint32_t a = 0x1000; a < 0x1100; a += 2) poke16(a, 0x4E71);
  start(0x1000);
  ctx.status_high = 0x00;
  ctx.a[7] = 0x6000;    // user stack
  ctx.other_sp = 0x8000;  // supervisor stack
  ctx.irq = 7;
  run(100);
  // From user mode the user stack pointer moves to other_sp, and the frame goes onto the
  // supervisor stack. Level 7 raises the mask to 7, so status_high becomes 0x27.
  EXPECT_EQ(ctx.other_sp, 0x6000u);
  EXPECT_EQ(ctx.a[7], 0x8000u - 6);
  EXPECT_EQ(ctx.status_high, 0x27);
}

TEST_F(CpuProtocol, MaskedLevelStaysPendingUntilTheMaskDrops) {
  put(0x1000, {0x4E71, 0x4E71, 0x46FC, 0x2000, 0x4E71});  // NOP; NOP; MOVE #$2000,SR; NOP
  put_long(64 * 4, 0x3000);
  start(0x1000);
  ctx.irq = 2;  // mask is 7
  EXPECT_EQ(run(1), 4);
  EXPECT_EQ(run(1), 4);
  // Level 2 at mask 7 stays in irq and is not acknowledged.
  EXPECT_EQ(ctx.irq, 2);
  EXPECT_TRUE(machine.acknowledged.empty());
  // The SR write uses the count up: the interrupt waits for the next run.
  EXPECT_EQ(run(1), 16);
  EXPECT_TRUE(machine.acknowledged.empty());
  EXPECT_EQ(run(1), 44);
  EXPECT_EQ(pc(), 0x3000u);
  // With cycles left it is taken right after the SR write.
  start(0x1004);
  ctx.status_high = 0x27;
  ctx.irq = 2;
  machine.acknowledged.clear();
  // MOVE to SR costs 16, leaving 4 of the 20. The pending level 2, now above mask 0, is therefore
  // taken in the same run and adds its 44.
  EXPECT_EQ(run(20), 16 + 44);
  EXPECT_EQ(machine.acknowledged, std::vector<int>{2});
}

TEST_F(CpuProtocol, StopEndsTheRunAndIdlesUntilAnInterrupt) {
  put(0x1000, {0x4E72, 0x2700, 0x4E71});  // STOP #$2700
  put_long(31 * 4, 0x3000);               // level 7 autovector
  start(0x1000);
  // STOP uses up the whole budget and reports 5004, sets the stopped flag, and leaves pc after its
  // operand at 0x1004.
  EXPECT_EQ(run(5000), 5004);
  EXPECT_TRUE(ctx.state_flags & m68k_state_stopped);
  // While stopped, a run consumes exactly its budget and executes nothing.
  EXPECT_EQ(run(5000), 5000);  // stopped: the whole budget, nothing run
  EXPECT_EQ(pc(), 0x1004u);
  machine.vector_for_irq = -1;  // autovector
  ctx.irq = 7;
  run(100);
  EXPECT_FALSE(ctx.state_flags & m68k_state_stopped);
  EXPECT_EQ(machine.acknowledged, std::vector<int>{7});
  // The stacked return pc is 0x1004, the word after STOP, so returning from the handler resumes
  // past it.
  EXPECT_EQ((peek16(0x8000 - 4) << 16) | peek16(0x8000 - 2), 0x1004u);
  EXPECT_GE(pc(), 0x3000u);
}

// Which instructions load the program counter through check_pc.
struct CheckPcCase {
  const char* name;
  std::vector<uint16_t> code;  // at 0x1000; A0 = 0x2000, D0 = 5, Z set
  std::vector<uint32_t> calls;
};

// Each case executes one instruction with run(0). Short branches that stay in the region skip
// check_pc, while word branches, a taken DBF, JMP, JSR, RTS and exception entries call it with
// their target. For example, BRA.w +0x10 from 0x1002 targets 0x1012, RTS pops 0x2468 from 0x7FFC,
// and TRAP #0 is vector 32, whose handler is at 0x4000 + 32 * 16. DBF is taken because D0 = 5 is
// decremented to 4, not -1.
TEST_F(CpuProtocol, CheckPcIsCalledExactlyWhenThePcIsLoaded) {
  const std::vector<CheckPcCase> cases = {
      {"NOP", {0x4E71}, {}},
      {"BRA.b", {0x6002}, {}},
      {"BRA.w", {0x6000, 0x0010}, {0x1012}},
      {"BNE.w not taken", {0x6600, 0x0010}, {}},
      {"BEQ.b taken", {0x6706}, {}},
      {"BSR.b", {0x6106}, {}},
      {"BSR.w", {0x6100, 0x0020}, {0x1022}},
      {"DBF taken", {0x51C8, 0x0010}, {0x1012}},
      {"JMP (A0)", {0x4ED0}, {0x2000}},
      {"JSR (A0)", {0x4E90}, {0x2000}},
      {"RTS", {0x4E75}, {0x2468}},
      {"TRAP #0", {0x4E40}, {0x4000 + 32 * 16}},
      {"ILLEGAL", {0x4AFC}, {0x4000 + 4 * 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting four words to NOPs keeps a shorter case from inheriting the previous case's
    // extension words.
    put(0x1000, {0x4E71, 0x4E71, 0x4E71, 0x4E71});
    std::vector<uint16_t> code = c.code;
    uint32_t a = 0x1000;
    for (uint16_t w : code) {
      poke16(a, w);
      a += 2;
    }
    put_long(0x7FFC, 0x2468);
    start(0x1000);
    ctx.a[0] = 0x2000;
    ctx.a[7] = 0x7FFC;
    ctx.d[0] = 5;
    ctx.flags = 4;  // Z
    run(0);
    EXPECT_EQ(machine.check_pc_calls, c.calls);
  }
}

TEST_F(CpuProtocol, ProgramRelativeOperandsUseTheFetchCallbacks) {
  // MOVE.L ($1020,PC),D0; MOVE.W ($1020,PC),D1; MOVE.L (A0),D2; MOVE.B (A0),D3; MOVE.L D0,(A1)
  put(0x1000, {0x203A, 0x001E, 0x323A, 0x001A, 0x2410, 0x1610, 0x2280});
  put_long(0x1020, 0x11223344);
  start(0x1000);
  ctx.a[0] = 0x2000;
  ctx.a[1] = 0x2100;
  // Five single-instruction runs. PC-relative operands must go through fetch_long and fetch_word,
  // and address-register operands through read and write. The displacements 0x1E from 0x1002 and
  // 0x1A from 0x1006 both reach 0x1020.
  for (int i = 0; i < 5; ++i) run(0);
  const std::vector<std::string> expected = {"fetch_long 001020", "fetch_word 001020", "read_long 002000",
                                             "read_byte 002000", "write_long 002100"};
  EXPECT_EQ(machine.accesses, expected);
  EXPECT_EQ(ctx.d[0], 0x11223344u);
}

TEST_F(CpuProtocol, ProgramRelativeAddressesAreSignExtendedFromBit23) {
  put(0x800000, {0x41FA, 0x0010});  // LEA (16,PC),A0
  start(0x800000);
  run(0);
  // 0x800002 plus 16 is 0x800012. Bit 23 is set, so the address is sign-extended to 0xFF800012.
  EXPECT_EQ(ctx.a[0], 0xFF800012u);
}

TEST_F(CpuProtocol, MemBaseIsReadAgainAfterCheckPc) {
  put(0x1000, {0x4ED0});                    // JMP (A0)
  put(0x010000, {0x43FA, 0x0004, 0x4E75});  // LEA (4,PC),A1; RTS
  put_long(0x7FFC, 0x1000);
  start(0x1000);
  ctx.a[0] = 0x010000;
  ctx.a[7] = 0x7FFC;
  // JMP (A0) moves into the region at 0x010000. LEA's PC-relative address must then use the new
  // mem_base, giving 0x010002 + 4 = 0x010006. RTS returns to 0x1000, popped from 0x7FFC.
  run(0);
  EXPECT_EQ(pc(), 0x010000u);
  run(0);
  EXPECT_EQ(ctx.a[1], 0x010006u);
  run(0);
  EXPECT_EQ(pc(), 0x1000u);
}

TEST_F(CpuProtocol, SequentialFetchAtTheRegionEndCallsCheckPc) {
  // The first region ends at 0x10000, where the second one begins.
  put(0xFFFC, {0x4E71, 0x303C});  // NOP; MOVE.W #imm,D0 with its operand in the next region
  put(0x010000, {0x1234, 0x4E71});
  start(0xFFFC);
  run(0);
  // The NOP at 0xFFFC stays inside the first region. The immediate word at 0x10000 crosses
  // fetch_limit, so check_pc is called for 0x010000 and mem_base switches before the operand is
  // read.
  EXPECT_TRUE(machine.check_pc_calls.empty());
  run(0);
  EXPECT_EQ(machine.check_pc_calls, std::vector<uint32_t>{0x010000});
  EXPECT_EQ(ctx.d[0] & 0xFFFF, 0x1234u);
  EXPECT_EQ(pc(), 0x010002u);
}

TEST_F(CpuProtocol, WithoutBoundsTheRegionIsTakenAs4KbPages) {
  machine.give_bounds = false;
  for (uint32_t a = 0x1FF0; a < 0x2020; a += 2) poke16(a, 0x4E71);
  start(0x1FF0);
  // fetch_start and fetch_limit stay 0 from SetUp. The core therefore asks check_pc at the start
  // and again at the 4 KB boundary 0x2000. 40 cycles run 11 NOPs: 10 reach a count of 0, and one
  // more runs.
  run(40);
  // No bounds are known for a pc set from outside: the first fetch asks.
  EXPECT_EQ(machine.check_pc_calls, (std::vector<uint32_t>{0x1FF0, 0x2000}));
  EXPECT_EQ(pc(), 0x1FF0u + 11 * 2);
}

TEST_F(CpuProtocol, ShortBranchOutOfTheRegionGoesThroughCheckPc) {
  put(0x010000, {0x60F0});  // BRA.b -16: into the region below
  for (uint32_t a = 0xFFF0; a < 0x10000; a += 2) poke16(a, 0x4E71);
  start(0x010000);
  // BRA.b -16 from 0x010000 targets 0x010002 - 16 = 0xFFF2, which is in the first region. Even a
  // short branch calls check_pc when it leaves the current region.
  run(0);
  EXPECT_EQ(machine.check_pc_calls, std::vector<uint32_t>{0xFFF2});
  EXPECT_EQ(pc(), 0xFFF2u);
}

// Odd word and long accesses: the group-0 frame and the time to the vector.
struct AddressErrorCase {
  const char* name;
  std::vector<uint16_t> words;  // at 0x1000
  uint32_t fault_address;
  uint32_t stacked_pc;
  int32_t cycles;
  uint16_t read;  // R/W bit of the status word
  uint16_t sr;    // stacked: MOVE sets N and Z before its write faults
};

TEST_F(CpuProtocol, OddWordAccessTakesTheAddressError) {
  // Each case faults on an odd address and must push a 14-byte group-0 frame below 0x8000, then
  // enter vector 3's handler at 0x4030. The stacked pc shows how far prefetch had advanced, and
  // the cycles give the time to reach the vector.
  const std::vector<AddressErrorCase> cases = {
      {"MOVE.W (A0),D0", {0x3010}, 0x2001, 0x1000, 50, 0x10, 0x2700},
      // Only the first address word has left the prefetch queue.
      {"MOVE.W (A1),($2001).L", {0x33D1, 0x0000, 0x2001}, 0x2001, 0x1002, 58, 0, 0x2704},
      // No source read: the next opcode has been fetched too.
      {"MOVE.W D1,($2001).L", {0x33C1, 0x0000, 0x2001}, 0x2001, 0x1004, 58, 0, 0x2708},
      {"MOVE.L A1,($2003).L", {0x23C9, 0x0000, 0x2003}, 0x2003, 0x1004, 58, 0, 0x2700},
      {"MOVE.W #$1234,($2001).L", {0x33FC, 0x1234, 0x0000, 0x2001}, 0x2001, 0x1006, 62, 0, 0x2700},
      {"MOVE.L #$87654321,($2001).L", {0x23FC, 0x8765, 0x4321, 0x0000, 0x2001}, 0x2001, 0x1008, 66, 0, 0x2708},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.words.size(); ++i) poke16(0x1000 + 2 * static_cast<uint32_t>(i), c.words[i]);
    start(0x1000);
    ctx.status_high = 0x27;
    ctx.a[7] = 0x8000;
    ctx.a[0] = 0x2001;
    ctx.a[1] = 0x3000;
    ctx.d[1] = 0x8000;
    EXPECT_EQ(run(0), c.cycles);
    EXPECT_EQ(pc(), 0x4000u + 3 * 16);
    const uint32_t sp = ctx.a[7];
    EXPECT_EQ(sp, 0x8000u - 14);
    // The opcode bits above the low five are combined with the case's R/W bit and function code 5.
    EXPECT_EQ(peek16(sp), (c.words[0] & 0xFFE0u) | c.read | 5);  // data, supervisor
    EXPECT_EQ((peek16(sp + 2) << 16) | peek16(sp + 4), c.fault_address);
    EXPECT_EQ(peek16(sp + 6), c.words[0]);
    EXPECT_EQ(peek16(sp + 8), c.sr);
    EXPECT_EQ((peek16(sp + 10) << 16) | peek16(sp + 12), c.stacked_pc);
  }
}

// An address error in the middle of a run stacks the faulting opcode, not
// one that ran before it in the same run.
TEST_F(CpuProtocol, AnAddressErrorInARunStacksTheFaultingOpcode) {
  struct Case {
    const char* name;
    std::vector<uint16_t> words;  // at 0x1000
    uint16_t faulting;            // the opcode of the last instruction
  };
  const std::vector<Case> cases = {
      {"MOVE.W (A0),D0 after MOVEQ", {0x7401, 0x3010}, 0x3010},
      {"MOVE.W (A0),D0 after ADD.W D2,D3, SWAP D5, EXG D1,D4", {0xD642, 0x4845, 0xC344, 0x3010}, 0x3010},
      {"ADD.W (A0),D1 after LEA (A1),A2", {0x45D1, 0xD250}, 0xD250},
      {"CMPI.W #1,(A0) after CMPI.W #1,D0", {0x0C40, 0x0001, 0x0C50, 0x0001}, 0x0C50},
      {"BRA.S to an odd address after MOVE.W D1,D2", {0x3401, 0x6001}, 0x6001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.words.size(); ++i) poke16(0x1000 + 2 * static_cast<uint32_t>(i), c.words[i]);
    start(0x1000);
    ctx.status_high = 0x27;
    ctx.a[7] = 0x8000;
    ctx.a[0] = 0x2001;
    // With a large budget, the earlier instructions run in the same run before the fault. The
    // frame must still carry the faulting opcode, both in its own slot and in the upper bits of
    // the status word. The BRA.S case jumps to the odd address 0x1005.
    run(1000);
    const uint32_t sp = ctx.a[7];
    ASSERT_EQ(sp, 0x8000u - 14);
    EXPECT_EQ(peek16(sp + 6), c.faulting);
    EXPECT_EQ(peek16(sp) & 0xFFE0u, c.faulting & 0xFFE0u);
  }
}

// Opcodes that trap before running: the stacked pc is the opcode's address.
struct TrapCase {
  const char* name;
  uint16_t opcode;
  uint8_t status_high;
  uint32_t vector;
  int unrecognised_calls;
};

TEST_F(CpuProtocol, UnrunnableOpcodesTakeTheirVectors) {
  // Each opcode runs with run(0) and must cost 34 cycles. Only ILLEGAL and the unassigned opcode
  // call the unrecognised callback. The vectors are 4 for illegal, 10 for line A, 11 for line F
  // and 8 for privilege violations.
  const std::vector<TrapCase> cases = {
      {"ILLEGAL", 0x4AFC, 0x27, 4, 1},
      {"unassigned", 0x4E7A, 0x27, 4, 1},
      {"line A", 0xA123, 0x27, 10, 0},
      {"line F", 0xF800, 0x27, 11, 0},
      {"STOP in user mode", 0x4E72, 0x00, 8, 0},
      {"MOVE to SR in user mode", 0x46C0, 0x00, 8, 0},
      {"RTE in user mode", 0x4E73, 0x00, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine.unrecognised_calls = 0;
    put(0x1000, {c.opcode, 0x2700});
    start(0x1000);
    ctx.status_high = c.status_high;
    ctx.a[7] = 0x6000;
    ctx.other_sp = 0x8000;
    // In supervisor mode a[7] is already the supervisor stack. In user mode the frame goes to the
    // stack held in other_sp, 0x8000.
    const uint32_t ssp = c.status_high & 0x20 ? 0x6000 : 0x8000;
    EXPECT_EQ(run(0), 34);
    EXPECT_EQ(machine.unrecognised_calls, c.unrecognised_calls);
    EXPECT_EQ(pc(), 0x4000u + c.vector * 16);
    EXPECT_EQ(ctx.a[7], ssp - 6);
    EXPECT_EQ(peek16(ssp - 6), static_cast<uint32_t>(c.status_high) << 8);
    EXPECT_EQ((peek16(ssp - 4) << 16) | peek16(ssp - 2), 0x1000u);
  }
}

TEST_F(CpuProtocol, TraceIsPendingAfterATracedInstruction) {
  put(0x1000, {0x4E71, 0x4E71});
  start(0x1000);
  ctx.status_high = 0xA7;  // trace on
  // 0xA7 is trace on, supervisor and mask 7. The NOP runs and leaves trace pending rather than
  // taking the exception in the same run.
  EXPECT_EQ(run(0), 4);
  EXPECT_TRUE(ctx.state_flags & m68k_state_trace_pending);
  EXPECT_EQ(run(0), 34);  // the pending trace exception, then nothing more
  EXPECT_EQ(pc(), 0x4000u + 9 * 16);
  EXPECT_FALSE(ctx.state_flags & m68k_state_trace_pending);
  // Trace entry clears the T bit, so the handler itself is not traced.
  EXPECT_EQ(ctx.status_high & 0x80, 0);
}

}  // namespace
