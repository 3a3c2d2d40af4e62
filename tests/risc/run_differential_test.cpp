// The run loop against the plain one-word-at-a-time loop it replaces, on
// random GPU programs: register operations, moves with look-ahead loads,
// MOVEI, branches with their delay slots, loads and stores in main RAM and
// local RAM, and stores to CTRL that stop the processor or request a break.
#include <array>
#include <cstdlib>
#include <random>

#include "risc_fixture.h"

namespace {

constexpr uint32_t G = gpu_local_ram_base;
constexpr uint32_t program_start = G + 0x40;  // NOPs before it catch backward branches
constexpr uint32_t program_words = 768;
constexpr uint32_t program_end = program_start + 2 * program_words;
constexpr uint32_t tail_end = G + 0x700;  // local RAM data from here on

// Registers the programs never write: the branch target, the CTRL address
// and the two load and store bases.
constexpr uint32_t loop_register = 12;
constexpr uint32_t ctrl_register = 13;
constexpr uint32_t last_written_register = 11;

// The loop as the processor's description gives it: fetch, advance pc, set
// ir, dispatch, test CTRL, one word at a time.
void reference_run(JagRISCState* s, uint32_t count) {
  if (s->spinlock) return;
  const auto window = [s](uint32_t& base, uint32_t& size, uint8_t*& host) {
    if (s->pc - G < gpu_local_ram_size) {
      base = G, size = gpu_local_ram_size, host = gpu_local_ram;
    } else if (s->pc - dsp_local_ram_base < dsp_local_ram_size) {
      base = dsp_local_ram_base, size = dsp_local_ram_size, host = dsp_local_ram;
    } else {
      std::exit(-1);
    }
    s->fetch_offset = static_cast<int32_t>(base);
  };
  uint32_t base, size;
  uint8_t* host;
  window(base, size, host);
  const auto stopped = [s] { return !(s->ctrl & risc_ctrl_go) || (s->ctrl & risc_ctrl_break); };
  uint32_t done = 0;
  while (!stopped() && done < count) {
    if (s->pc - base >= size) window(base, size, host);
    const uint32_t word = load_host_word(host, s->pc - base);
    s->pc += 2;
    s->ir = word;
    ++done;
    JagRISC_Dispatch(s, word);
  }
  s->executed += done;
  s->ctrl &= ~risc_ctrl_break;
}

uint16_t word_of(uint32_t opcode, uint32_t f1, uint32_t f2) { return static_cast<uint16_t>(opcode << 10 | f1 << 5 | f2); }

// One random instruction word of the kinds listed at the top.
uint16_t random_word(std::mt19937& rng) {
  const auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  const uint32_t dest = pick(last_written_register + 1);
  switch (pick(12)) {
    case 0:
    case 1:
    case 2: {
      // Register operations, SHA (which ends the process) left out.
      uint32_t op = pick(32);
      if (op == 26) op = 0;
      return word_of(op, pick(32), dest);
    }
    case 3:
      return word_of(34, pick(12), dest);  // MOVE
    case 4: {
      // A load into a register that a MOVE may read next.
      const uint32_t op = std::array<uint32_t, 3>{39, 40, 41}[pick(3)];
      return word_of(op, 14 + pick(2), dest);
    }
    case 5:
      return word_of(43 + pick(2), pick(32), dest);  // LOAD (R14+n), (R15+n)
    case 6:
      // STOREB, STOREW, STORE (R14), (R15); STORE (R14+n), (R15+n).
      return pick(2) ? word_of(45 + pick(3), 14 + pick(2), pick(12)) : word_of(49 + pick(2), pick(32), pick(12));
    case 7:
      return word_of(53, pick(32), pick(32));  // JR
    case 8:
      return pick(8) == 0 ? word_of(52, loop_register, pick(32)) : word_of(35, pick(32), dest);  // JUMP, MOVEQ
    case 9:
      return pick(4) == 0 ? word_of(38, 0, dest) : word_of(51, 0, dest);  // MOVEI, MOVE PC
    case 10:
      // STOREW to CTRL's high half (a break request) or low half (GO).
      return pick(16) == 0 ? word_of(46, ctrl_register, pick(12)) : word_of(57, 0, 0);
    default:
      return word_of(36 + pick(2), pick(32), dest);  // MOVETA, MOVEFA
  }
}

}  // namespace

class RunDifferential : public RiscTest {
 protected:
  // Fills GPU RAM with a random program between NOPs and a tail of JUMPs
  // back to its start, and sets the registers it relies on. Every fifth
  // program jumps back to an odd address.
  void build(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t a = G; a < G + gpu_local_ram_size; a += 2) bus_write16(a, 0xE400);
    for (uint32_t a = program_start; a < program_end; a += 2) bus_write16(a, random_word(rng));
    for (uint32_t a = program_end; a < tail_end; a += 4) bus_write16(a, word_of(52, loop_register, 0));
    for (uint32_t& r : gpu_state.regs) r = rng();
    for (uint32_t& r : gpu_state.alt_regs) r = rng();
    gpu_state.regs[loop_register] = program_start + (seed % 5 == 0 ? 1 : 0);
    gpu_state.regs[ctrl_register] = 0xF02114 + 2 * (rng() % 2);
    gpu_state.regs[14] = 0x1000 + (rng() % 0x100) * 4;
    gpu_state.regs[15] = tail_end + (rng() % 0x20) * 4;  // local RAM as data
    for (uint32_t a = 0; a < 0x4000; a += 2) bus_write16(a, static_cast<uint16_t>(rng()));
    gpu_state.z_flag = rng() & 1;
    gpu_state.c_flag = rng() & 1;
    gpu_state.n_flag = rng() & 1;
    gpu_state.slice = 10000;
    gpu_state.pc = program_start;
    gpu_state.ctrl = risc_ctrl_go;
  }

  struct snapshot {
    JagRISCState state;
    std::vector<uint8_t> local;
    std::vector<uint8_t> main;
  };
  snapshot take() const {
    return {gpu_state, std::vector<uint8_t>(gpu_local_ram, gpu_local_ram + gpu_local_ram_size),
            std::vector<uint8_t>(ram.begin(), ram.begin() + 0x4000)};
  }
  void restore(const snapshot& from) {
    gpu_state = from.state;
    std::memcpy(gpu_local_ram, from.local.data(), from.local.size());
    std::memcpy(ram.data(), from.main.data(), from.main.size());
  }
};

TEST_F(RunDifferential, SlicesMatchTheOneWordLoop) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    build(seed);
    for (const uint32_t count : {10000u, 1u, 2u, 37u, 3000u}) {
      const snapshot start = take();
      ::testing::internal::CaptureStdout();  // CTRL writes print messages
      reference_run(&gpu_state, count);
      const std::string want_text = ::testing::internal::GetCapturedStdout();
      const snapshot want = take();
      restore(start);
      ::testing::internal::CaptureStdout();
      JagRISC_Run(&gpu_state, count);
      const std::string got_text = ::testing::internal::GetCapturedStdout();
      const snapshot got = take();
      ASSERT_EQ(std::memcmp(&want.state, &got.state, sizeof want.state), 0) << "seed " << seed << " count " << count;
      ASSERT_EQ(want.local, got.local) << "seed " << seed << " count " << count;
      ASSERT_EQ(want.main, got.main) << "seed " << seed << " count " << count;
      ASSERT_EQ(want_text, got_text) << "seed " << seed << " count " << count;
      gpu_state.ctrl |= risc_ctrl_go;  // a store may have cleared it
    }
  }
}
