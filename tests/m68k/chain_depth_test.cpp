// The 68000's table entries hand over to the next instruction's entry by a
// jump, not a nested call: a long straight-line program runs through the
// binding on a thread with a small stack, and the stack depth that a bus
// handler sees stays the same from the first instruction to the last. A
// build whose entries nest overflows that stack, or shows the depth growing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/memory.h"
#include "m68k/m68k.h"

namespace {

// One instruction of each kind in turn: register, memory and flow
// instructions, bus accesses, a branch within the region and a subroutine
// call that goes through MyCheckPc.
constexpr std::initializer_list<uint16_t> block = {
    0x7005,          // MOVEQ #5,D0
    0x7203,          // MOVEQ #3,D1
    0xD280,          // ADD.L D0,D1
    0x9441,          // SUB.W D1,D2
    0xC480,          // AND.L D0,D2
    0x8641,          // OR.W D1,D3
    0xB183,          // EOR.L D0,D3
    0x4684,          // NOT.L D4
    0x4444,          // NEG.W D4
    0x4A84,          // TST.L D4
    0xB280,          // CMP.L D0,D1
    0xE78D,          // LSL.L #3,D5
    0xE445,          // ASR.W #2,D5
    0xE39E,          // ROL.L #1,D6
    0x4846,          // SWAP D6
    0x48C6,          // EXT.L D6
    0xCEC0,          // MULU.W D0,D7
    0x8CC0,          // DIVU.W D0,D6
    0x0801, 0x0003,  // BTST #3,D1
    0x56C0,          // SNE D0
    0x4285,          // CLR.L D5
    0x3A39, 0x0040, 0x0000,  // MOVE.W $400000,D5: the probe
    0x2081,          // MOVE.L D1,(A0)
    0x2410,          // MOVE.L (A0),D2
    0x3303,          // MOVE.W D3,-(A1)
    0x3819,          // MOVE.W (A1)+,D4
    0x3140, 0x0008,  // MOVE.W D0,(8,A0)
    0x5287,          // ADDQ.L #1,D7
    0x5547,          // SUBQ.W #2,D7
    0x45E8, 0x0004,  // LEA (4,A0),A2
    0xD5C0,          // ADDA.L D0,A2
    0x48E7, 0xC000,  // MOVEM.L D0-D1,-(A7)
    0x4CDF, 0x0003,  // MOVEM.L (A7)+,D0-D1
    0x6002, 0x4E71,  // BRA.S over the NOP
    0x6102,          // BSR.S to the RTS
    0x6002,          // BRA.S past the RTS
    0x4E75,          // RTS
    0x4E71,          // NOP
};
constexpr uint32_t repeats = 5000;
constexpr uint32_t code_start = 0x802000;  // the reset vector's
constexpr uint32_t exception_stop = 0x000800;  // every exception vector's handler
constexpr uint32_t data_address = 0x1F0000;
constexpr uint32_t stack_top = 0x1F8000;
constexpr bus_range probe_page{0x400000, 0x400100};
constexpr std::size_t thread_stack_size = 256 * 1024;

uintptr_t stack_shallowest = 0;
uintptr_t stack_deepest = UINTPTR_MAX;
uint32_t probe_reads = 0;

[[gnu::noinline]] uint32_t probe_read16(uint32_t) {
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  stack_shallowest = std::max(stack_shallowest, here);
  stack_deepest = std::min(stack_deepest, here);
  ++probe_reads;
  return 0;
}

void* run_program(void*) {
  m68k_run(0x7FFFFFFF);
  return nullptr;
}

TEST(ChainedEntries, LongStraightRunKeepsTheStackDepth) {
  std::vector<uint8_t> ram(ram_size, 0);
  jaguar_ram = ram.data();
  initialise_fast_memory_map();
  fill_read16_pages(probe_page.first, probe_page.end, probe_read16);
  uint32_t at = code_start;
  const auto put = [&at](uint16_t word) {
    store_host_word(jaguar_rom, at - bus_map::rom.first, word);
    at += 2;
  };
  for (uint32_t i = 0; i < repeats; ++i) {
    for (uint16_t w : block) put(w);
  }
  put(0x4E72);  // STOP #$2700
  put(0x2700);
  const uint32_t end = at;
  ASSERT_LT(end, bus_map::rom_executable.end);
  m68k_init();
  for (uint32_t v = 2; v < 64; ++v) bus_write32(v * 4, exception_stop);
  bus_write32(exception_stop, 0x4E722300);  // STOP #$2300
  m68k_context.a[0] = data_address;
  m68k_context.a[1] = data_address + 0x100;
  m68k_context.a[7] = stack_top;

  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, thread_stack_size), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, run_program, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  std::fill_n(jaguar_rom + (code_start - bus_map::rom.first), end - code_start, 0);
  jaguar_ram = nullptr;

  // The whole program ran, to its STOP, without an exception.
  EXPECT_EQ(static_cast<uint32_t>(m68k_context.pc - static_cast<uintptr_t>(m68k_context.mem_base)), end);
  EXPECT_EQ(m68k_context.status_high, 0x27);
  EXPECT_EQ(m68k_context.a[7], stack_top);
  EXPECT_EQ(probe_reads, repeats);
  // Nesting would add at least one frame per instruction of the run.
  EXPECT_LT(stack_shallowest - stack_deepest, 4096u);
}

}  // namespace
