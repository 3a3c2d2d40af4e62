// The simulated handheld's power and memory: its physical memory (served in
// place of /dev/mem), the system-on-chip registers at their power-on
// values, start-up and stop, and the views the tests read.
#include "platform/simulated/handheld.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/memory.h"
#include "core/run_end.h"
#include "platform/simulated/arm940_core.h"
#include "platform/simulated/machine.h"
#include "tom/tom.h"

namespace handheld {

// Never destroyed: an emulated fault may end the process while the second
// core still runs, as on the handheld.
machine& m() {
  static machine* instance = new machine;
  return *instance;
}

namespace {

// Stops the board with its second core and window, also when the process
// exits with them running: before the libraries they use are torn down. A
// child process forked from the one that started them has none of them.
void stop_board() {
  machine& h = m();
  if (h.board == nullptr || h.board_process != getpid() || h.board->get_id() == std::this_thread::get_id()) return;
  h.board_stop = true;
  // A board that lost the display's connection stops its part but never
  // ends (the thread is inside Xlib); its window is left to the process's end.
  while (!h.board_done.load() && !h.board_parked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (h.board_parked.load()) {
    h.board->detach();
  } else {
    h.board->join();
  }
  delete h.board;
  h.board = nullptr;
}

void power_on_registers() {
  write_register16(sysclkenreg_address, power_on_sysclkenreg);
  write_register16(dualctrl940_address, power_on_dualctrl940);
  write_register16(gpio_c_levels_address, power_on_gpio_levels);
  write_register16(gpio_d_levels_address, power_on_gpio_levels);
  write_register16(gpio_m_levels_address, power_on_gpio_levels);
  write_register16(mmsp2_mlc_stl_cntl_address, 0x0030);
  write_register16(mmsp2_mlc_stl_hw_address, 640);
  for (uint32_t pair : {mmsp2_mlc_stl_oadr_address, mmsp2_mlc_stl_eadr_address}) {
    write_register16(pair, static_cast<uint16_t>(fb0_physical));
    write_register16(pair + 2, static_cast<uint16_t>(fb0_physical >> 16));
  }
  register32(timer_count_address).store(0, std::memory_order_relaxed);
}

bool create_memory() {
  machine& h = m();
  if (h.memfd >= 0) {
    // Fresh memory: every page back to zero (mappings stay valid).
    return fallocate(h.memfd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, physical_memory_size) == 0;
  }
  h.memfd = memfd_create("handheld-physical-memory", MFD_CLOEXEC);
  if (h.memfd < 0 || ftruncate(h.memfd, physical_memory_size) != 0) return false;
  void* low = mmap(nullptr, low_size, PROT_READ | PROT_WRITE, MAP_SHARED, h.memfd, low_base);
  void* registers = mmap(nullptr, mmsp2_register_size, PROT_READ | PROT_WRITE, MAP_SHARED, h.memfd, mmsp2_register_base);
  if (low == MAP_FAILED || registers == MAP_FAILED) return false;
  h.low = static_cast<uint8_t*>(low);
  h.registers = static_cast<uint8_t*>(registers);
  return true;
}

}  // namespace

void start(const settings& s) {
  stop();
  machine& h = m();
  if (!create_memory()) {
    std::perror("handheld: physical memory");
    std::exit(1);
  }
  h.powered = true;
  h.config = s;
  h.dev_mem_path = s.fault == device_fault::dev_mem_missing ? "" : "/proc/self/fd/" + std::to_string(h.memfd);
  h.api_inputs = 0;
  {
    std::lock_guard lock(h.keys_mutex);
    h.taps = key_hold{};
    h.keyboard_inputs = 0;
  }
  h.window_inputs = 0;
  h.frames = 0;
  h.requested = false;
  h.finished_count = 0;
  h.sync_core_started = false;
  h.core_running = false;
  h.arm_answered = false;
  {
    std::lock_guard lock(h.script_mutex);
    h.script.clear();
  }
  power_on_registers();
  apply_script(0);
  if (!s.synchronous) {
    h.board_stop = false;
    h.board_done = false;
    h.board_parked = false;
    h.window_end_requested = false;
    h.board_process = getpid();
    h.power_on = std::chrono::steady_clock::now();
    // The board and the threads it starts never take the end signals.
    const end_signals_held held;
    h.board = new std::thread(board_thread);
    stop_at_exit(stop_board);
  }
}

bool start_up(const settings& s) {
  start(s);
  return open_dev_mem() == 0 && map_host_memory() == 0 && open_framebuffers() == 0 &&
         initialise_tom_common_memory() == 0 && initialise_vlx_common_memory() == 0 && start_second_arm() == 0;
}

void stop() {
  stop_board();
  machine& h = m();
  h.core_running = false;
  arm_core::power_off();
  h.powered = false;
}

uint32_t frames() { return m().frames; }
bool second_arm_running() { return m().core_running; }
bool window_shown() { return m().window_shown; }
uint64_t second_arm_instructions() { return arm_core::instructions(); }
uint64_t second_arm_picture_instructions() { return arm_core::instructions_last_answer(); }
bool second_arm_answered() { return m().arm_answered; }
uint32_t second_arm_restarts() { return arm_core::restarts(); }
std::optional<uint32_t> second_arm_cp15(uint32_t crn, uint32_t crm, uint32_t opc2) { return arm_core::cp15(crn, crm, opc2); }

void advance_timer(uint32_t counts) { register32(timer_count_address).fetch_add(counts, std::memory_order_relaxed); }

uint8_t* physical(uint32_t address, uint32_t length) {
  machine& h = m();
  const uint64_t end = uint64_t{address} + length;
  if (h.low != nullptr && address >= low_base && end <= uint64_t{low_base} + low_size) return h.low + (address - low_base);
  if (h.registers != nullptr && address >= mmsp2_register_base && end <= uint64_t{mmsp2_register_base} + mmsp2_register_size) {
    return h.registers + (address - mmsp2_register_base);
  }
  return nullptr;
}

uint16_t read_register16(uint32_t address) { return register16(address).load(std::memory_order_relaxed); }
uint32_t read_register32(uint32_t address) { return register32(address).load(std::memory_order_relaxed); }

const uint16_t* framebuffer() { return reinterpret_cast<const uint16_t*>(m().low + (fb0_physical - low_base)); }

}  // namespace handheld
