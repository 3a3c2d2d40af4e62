#include "platform/simulated/arm940_core.h"

#include <unicorn/unicorn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tom/shared_memory.h"

namespace handheld::arm_core {

namespace {

// Never a program counter in ARM state: runs end only by uc_emu_stop.
constexpr uint64_t no_end = 0xFFFFFFFF;
// Blocks of a resting program (idle, restarted or spinning) before the
// host thread naps, and the nap. A nap stands for the instructions the
// handheld's 200 MHz core would run meanwhile when the wait for an answer
// is measured.
constexpr uint32_t resting_blocks_before_nap = 256;
constexpr auto nap = std::chrono::microseconds(50);
constexpr uint64_t instructions_per_nap = 10'000;
// The longest nap of a program waiting for a request while nothing waits
// for it (a request wakes it at once).
constexpr auto idle_nap = std::chrono::milliseconds(100);
// A block run this many times in a row is a program spinning in place; if
// the block is one `b .` it spins for good.
constexpr uint32_t spinning_repeats = 1u << 16;
constexpr uint32_t branch_to_itself = 0xEAFFFFFE;
// What each restart weighs in the wait for an answer: a program that
// faults at once after every restart gives up after about a thousand.
constexpr uint64_t instructions_per_restart = 1u << 20;
// Restart counts are reported at most this often.
constexpr auto report_interval = std::chrono::seconds(1);

// The exception numbers the library reports and how the core enters each:
// the vector, the processor mode, the return address from the address the
// library leaves in PC, and where the faulting instruction lies from there.
struct exception_entry {
  uint32_t vector;
  uint32_t mode;
  uint32_t return_offset;
  uint32_t before_pc;
  const char* name;
};
constexpr exception_entry undefined_instruction{0x04, 0x1B, 4, 0, "undefined instruction"};
constexpr exception_entry software_interrupt{0x08, 0x13, 0, 4, "software interrupt"};  // PC is past the SWI
constexpr exception_entry prefetch_abort{0x0C, 0x17, 4, 0, "prefetch abort"};
constexpr exception_entry data_abort{0x10, 0x17, 8, 0, "data abort"};
constexpr uint32_t irq_disabled = 0x80;
constexpr uint32_t mode_bits = 0x1F;
constexpr uint32_t thumb_bit = 0x20;

enum class why_stopped { nothing, told, answered, stuck, exception };

struct core_state {
  uc_engine* uc = nullptr;
  uint8_t* bank = nullptr;
  uint32_t span = 0;
  uint32_t record_word = 0;
  core_hooks hooks{};
  std::atomic<uint64_t> instructions{0};
  std::atomic<uint32_t> restarts{0};
  uint64_t last_answer = 0;
  uint32_t busy_seen = 0;
  // The instructions run plus what naps and restarts weigh; the wait for
  // an answer ends at `answer_deadline` on this count (0: no wait).
  uint64_t weighed = 0;
  uint64_t answer_deadline = 0;
  uint64_t answer_bound = 0;
  uint64_t answer_started = 0;  // the instruction count when the wait began
  // What ends the current run.
  const std::atomic<bool>* stop = nullptr;
  bool stop_when_answered = false;
  bool nap_when_resting = false;
  uint32_t resting_blocks = 0;
  // Since the program last finished a picture it has taken an exception,
  // and one while op_busy was set: the picture it was drawing is lost, and
  // the handshake (op_request 0 only once op_busy is 0) never lets it
  // take another.
  bool faulted = false;
  bool lost_picture = false;
  uint64_t last_block = 0;
  uint32_t repeats = 0;
  // Exceptions not yet reported, the last one and its address.
  uint32_t restarts_reported = 0;
  std::chrono::steady_clock::time_point reported_at{};
  const char* last_exception = nullptr;
  uint32_t last_exception_at = 0;
  why_stopped stopped = why_stopped::nothing;
  exception_entry pending{};
};

core_state core;

uint32_t load_shared(uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(core.bank + address)).load(std::memory_order_acquire);
}

// The handshake words where the program's record address word points; both
// 0 when it points outside the bank.
struct handshake {
  uint32_t busy = 0;
  uint32_t request = 0;
};
handshake read_handshake() {
  const uint32_t record = load_shared(core.record_word);
  if ((record & 3) != 0 || record >= core.span || core.span - record < sizeof(tom_struct)) return {};
  return {load_shared(record + shared_memory::op_busy_offset), load_shared(record + shared_memory::op_request_offset)};
}

void stop_run(uc_engine* uc, why_stopped why) {
  core.stopped = why;
  uc_emu_stop(uc);
}

uint32_t program_counter() {
  uint32_t pc = 0;
  uc_reg_read(core.uc, UC_ARM_REG_PC, &pc);
  return pc;
}

// Restarts since the last report, at most once a second.
void report_restarts(bool now) {
  const uint32_t restarts = core.restarts.load(std::memory_order_relaxed);
  if (restarts == core.restarts_reported) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - core.reported_at < report_interval) return;
  std::fprintf(stderr, "second core: %s at 0x%X; restarted %u times\n", core.last_exception, core.last_exception_at,
               restarts);
  core.restarts_reported = restarts;
  core.reported_at = time;
}

// The program has not answered a render request within the bound: it never
// will, and the main core would wait for it for good. Ends the process as
// an emulated state that cannot go on.
[[noreturn]] void end_stuck_run() {
  report_restarts(true);
  std::fprintf(stderr, "second core: no answer to the render request after %llu instructions, at 0x%X\n",
               static_cast<unsigned long long>(core.instructions.load(std::memory_order_relaxed) - core.answer_started),
               program_counter());
  std::fflush(nullptr);
  std::_Exit(255);
}

void wait_for_answer() {
  core.answer_deadline = core.weighed + core.answer_bound;
  core.answer_started = core.instructions.load(std::memory_order_relaxed);
}

void rest() {
  if (++core.resting_blocks < resting_blocks_before_nap) return;
  core.resting_blocks = 0;
  std::this_thread::sleep_for(nap);
  core.weighed += instructions_per_nap;
}

// A program polling for a request that no one has made: naps until the
// next request (`requests_seen` is the count before the poll looked).
void rest_until_request(uint64_t requests_seen) {
  if (core.hooks.requests == nullptr) return rest();
  if (++core.resting_blocks < resting_blocks_before_nap) return;
  core.resting_blocks = 0;
  core.hooks.requests->wait(requests_seen, idle_nap);
}

// At the start of every translated block: counts the block's instructions
// (the program runs in ARM state, 4 bytes each), follows the handshake and
// ends the run when asked. A run stopped here has not executed the block.
void on_block(uc_engine* uc, uint64_t address, uint32_t size, void*) {
  const uint64_t requests_seen = core.hooks.requests != nullptr ? core.hooks.requests->count() : 0;
  const auto [busy, request] = read_handshake();
  if (busy != core.busy_seen) {
    core.busy_seen = busy;
    if (busy != 0) {
      if (core.hooks.picture_taken != nullptr) core.hooks.picture_taken();
      if (!core.stop_when_answered && core.answer_deadline == 0) wait_for_answer();
    } else {
      core.faulted = false;
      core.lost_picture = false;
      if (!core.stop_when_answered) core.answer_deadline = 0;
      if (core.hooks.picture_finished != nullptr) core.hooks.picture_finished();
    }
  }
  if (core.stop_when_answered && request == 1 && busy == 0) return stop_run(uc, why_stopped::answered);
  // Threaded, the wait for an answer starts when the main core's request is
  // found untaken, as it does at the request in synchronous mode.
  if (!core.stop_when_answered && core.answer_deadline == 0 && core.hooks.request_untaken != nullptr &&
      core.hooks.request_untaken()) {
    wait_for_answer();
  }
  if (core.stop != nullptr && core.stop->load(std::memory_order_acquire)) return stop_run(uc, why_stopped::told);
  core.repeats = address == core.last_block ? core.repeats + 1 : 0;
  core.last_block = address;
  const bool spinning = core.repeats >= spinning_repeats;
  if (core.answer_deadline != 0 &&
      (core.weighed >= core.answer_deadline || core.lost_picture ||
       (spinning && size == 4 && address < core.span - 4 && load_shared(static_cast<uint32_t>(address)) == branch_to_itself))) {
    return stop_run(uc, why_stopped::stuck);
  }
  if (core.nap_when_resting) {
    const bool idle = request != 0 && busy == 0;
    if (idle && core.answer_deadline == 0) {
      rest_until_request(requests_seen);
    } else if (idle || core.faulted || spinning) {
      rest();
    } else {
      core.resting_blocks = 0;
    }
    report_restarts(false);
  }
  core.weighed += size / 4;
  core.instructions.store(core.instructions.load(std::memory_order_relaxed) + size / 4, std::memory_order_relaxed);
}

// Exceptions the library raises as interrupts (SWI, BKPT); the others end
// the run with an error.
void on_interrupt(uc_engine* uc, uint32_t number, void*) {
  constexpr uint32_t swi = 2;
  core.pending = number == swi ? software_interrupt : prefetch_abort;
  stop_run(uc, why_stopped::exception);
}

exception_entry entry_for(uc_err error) {
  switch (error) {
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
    case UC_ERR_READ_PROT:
    case UC_ERR_WRITE_PROT:
    case UC_ERR_READ_UNALIGNED:
    case UC_ERR_WRITE_UNALIGNED:
      return data_abort;
    case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_FETCH_PROT:
    case UC_ERR_FETCH_UNALIGNED:
      return prefetch_abort;
    default:
      return undefined_instruction;
  }
}

// Enters the exception's vector as the core would: the vector words send
// every exception to the reset code. (The library reports a data abort at
// the start of the translated block that made it, so its return address is
// that block's.) The first exception is reported at once, later ones as a
// count.
void take_exception(const exception_entry& entry) {
  const uint32_t pc = program_counter();
  uint32_t cpsr = 0;
  uc_reg_read(core.uc, UC_ARM_REG_CPSR, &cpsr);
  const uint32_t entered = (cpsr & ~(mode_bits | thumb_bit)) | entry.mode | irq_disabled;
  const uint32_t link = pc + entry.return_offset;
  uc_reg_write(core.uc, UC_ARM_REG_CPSR, &entered);
  uc_reg_write(core.uc, UC_ARM_REG_SPSR, &cpsr);
  uc_reg_write(core.uc, UC_ARM_REG_LR, &link);
  uc_reg_write(core.uc, UC_ARM_REG_PC, &entry.vector);
  core.last_exception = entry.name;
  core.last_exception_at = pc - entry.before_pc;
  core.faulted = true;
  if (read_handshake().busy != 0) core.lost_picture = true;
  core.weighed += instructions_per_restart;
  if (core.restarts.fetch_add(1, std::memory_order_relaxed) == 0) {
    std::fprintf(stderr, "second core: %s at 0x%X\n", entry.name, core.last_exception_at);
    core.restarts_reported = 1;
    core.reported_at = std::chrono::steady_clock::now();
  }
}

// One run from the current PC; an exception is taken and reported, and a
// program that does not answer in time ends the process.
why_stopped run_once() {
  core.stopped = why_stopped::nothing;
  const uc_err error = uc_emu_start(core.uc, program_counter(), no_end, 0, 0);
  if (core.stopped == why_stopped::exception) {
    take_exception(core.pending);
  } else if (core.stopped == why_stopped::stuck) {
    end_stuck_run();
  } else if (error != UC_ERR_OK) {
    take_exception(entry_for(error));
    core.stopped = why_stopped::exception;
  }
  return core.stopped;
}

}  // namespace

bool power_on(uint8_t* bank, uint32_t span, uint32_t record_word, uint64_t answer_bound, const core_hooks& hooks) {
  power_off();
  uc_engine* uc = nullptr;
  uc_err error = uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc);
  if (error == UC_ERR_OK) error = uc_ctl_set_cpu_model(uc, UC_CPU_ARM_946);
  if (error != UC_ERR_OK) {
    std::fprintf(stderr, "handheld: no ARM946 from the CPU emulator: %s\n", uc_strerror(error));
    if (uc != nullptr) uc_close(uc);
    return false;
  }
  core.uc = uc;
  core.bank = bank;
  core.span = span;
  core.record_word = record_word;
  core.hooks = hooks;
  core.instructions = 0;
  core.restarts = 0;
  core.restarts_reported = 0;
  core.last_answer = 0;
  core.weighed = 0;
  core.answer_deadline = 0;
  core.answer_bound = answer_bound;
  core.faulted = false;
  core.lost_picture = false;
  core.repeats = 0;
  core.busy_seen = read_handshake().busy;
  uc_hook block = 0;
  uc_hook interrupt = 0;
  // The reset state: supervisor mode, interrupts off, PC at the reset vector.
  const uint32_t reset_cpsr = 0xD3;
  const uint32_t reset_pc = 0;
  const bool ready = uc_mem_map_ptr(uc, 0, span, UC_PROT_ALL, bank) == UC_ERR_OK &&
                     uc_hook_add(uc, &block, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), nullptr, 1, 0) == UC_ERR_OK &&
                     uc_hook_add(uc, &interrupt, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), nullptr, 1, 0) == UC_ERR_OK &&
                     uc_reg_write(uc, UC_ARM_REG_CPSR, &reset_cpsr) == UC_ERR_OK &&
                     uc_reg_write(uc, UC_ARM_REG_PC, &reset_pc) == UC_ERR_OK;
  if (!ready) {
    std::fprintf(stderr, "handheld: the CPU emulator refused the second core's memory\n");
    power_off();
  }
  return ready;
}

void power_off() {
  if (core.uc != nullptr) uc_close(core.uc);
  core.uc = nullptr;
}

bool powered() { return core.uc != nullptr; }

void run(const std::atomic<bool>& stop) {
  core.stop = &stop;
  core.stop_when_answered = false;
  core.nap_when_resting = true;
  while (!stop.load(std::memory_order_acquire) && core.uc != nullptr) {
    // A program that faults again at once rests too.
    if (run_once() == why_stopped::exception) std::this_thread::sleep_for(nap);
  }
  core.stop = nullptr;
  core.nap_when_resting = false;
}

bool run_until_answered() {
  if (core.uc == nullptr) return false;
  const uint64_t start = core.instructions;
  core.stop_when_answered = true;
  wait_for_answer();
  while (run_once() != why_stopped::answered) {
  }
  core.stop_when_answered = false;
  core.answer_deadline = 0;
  core.last_answer = core.instructions - start;
  return true;
}

uint64_t instructions() { return core.instructions; }
uint64_t instructions_last_answer() { return core.last_answer; }
uint32_t restarts() { return core.restarts; }

std::optional<uint32_t> cp15(uint32_t crn, uint32_t crm, uint32_t opc2) {
  if (core.uc == nullptr) return std::nullopt;
  uc_arm_cp_reg reg{};
  reg.cp = 15;
  reg.crn = crn;
  reg.crm = crm;
  reg.opc2 = opc2;
  if (uc_reg_read(core.uc, UC_ARM_REG_CP_REG, &reg) != UC_ERR_OK) return std::nullopt;
  return static_cast<uint32_t>(reg.val);
}

}  // namespace handheld::arm_core
