// The second core of the simulated handheld: the host-compiled renderer on
// a thread of its own following the program's main loop (native), or the
// program itself on the emulated ARM940T (arm940_core.h); in synchronous
// mode, one pass on the caller's thread after each render request.
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/simulated/arm940_core.h"
#include "platform/simulated/machine.h"
#include "tom/tom.h"

namespace handheld {

namespace {

uint32_t load_word(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The second core's address in bank 2 as a host pointer, or null when the
// length does not fit the simulated memory.
uint8_t* second_arm_address(uint32_t address, uint32_t length) {
  const uint64_t physical = uint64_t{shared_memory::second_core_base} + address;
  if (physical < low_base || physical + length > uint64_t{low_base} + low_size) return nullptr;
  return m().low + (physical - low_base);
}

// The program's reset and the start of its main loop: the output pointer
// is set once.
void second_arm_reset() {
  uint8_t* code = m().low;
  const uint32_t output = load_word(code + output_address_word);
  std::memcpy(code + output_pointer_word, &output, sizeof output);
}

bool runs_arm_program() { return m().config.core == second_core::arm && m().config.renderer == nullptr; }

// The second core has taken a render request.
void picture_taken() { apply_script(++m().frames); }

// The second core has finished a picture: the window shows it from now on.
// Called on the second core's thread before it draws anything more.
void picture_finished() {
  machine& h = m();
  h.answers.happened();
  if (!h.config.window) return;
  std::lock_guard lock(h.finished_mutex);
  std::memcpy(h.finished.data(), framebuffer(), framebuffer_bytes);
  h.finished_count.fetch_add(1, std::memory_order_release);
}

// The main core has asked for a picture (in its own record) that the
// second core has not taken.
bool request_untaken() {
  machine& h = m();
  if (!h.requested.load(std::memory_order_acquire)) return false;
  uint8_t* request = h.low + (shared_memory::tom_record_physical + shared_memory::op_request_offset - low_base);
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(request)).load(std::memory_order_acquire) == 0;
}

arm_core::core_hooks arm_core_hooks() { return {picture_taken, picture_finished, request_untaken, &m().requests}; }

// One pass of the main loop: takes a pending request and renders it.
// Returns false when there was nothing to take.
bool second_arm_pass() {
  machine& h = m();
  const uint8_t* code = h.low;
  auto* record = reinterpret_cast<tom_struct*>(
      second_arm_address(load_word(code + record_address_word), sizeof(tom_struct)));
  if (record == nullptr) return false;
  std::atomic_ref<uint32_t> request(record->op_request);
  std::atomic_ref<uint32_t> busy(record->op_busy);
  if (request.load(std::memory_order_acquire) != 0) return false;
  busy.store(1, std::memory_order_release);
  request.store(1, std::memory_order_release);
  picture_taken();
  uint8_t* ram = second_arm_address(load_word(code + ram_address_word), shared_memory::ram_size);
  uint8_t* output = second_arm_address(load_word(code + output_pointer_word), framebuffer_bytes);
  if (ram != nullptr && output != nullptr) {
    const second_arm_view view{record, ram, reinterpret_cast<uint16_t*>(output)};
    (h.config.renderer != nullptr ? h.config.renderer : second_arm_render)(view);
  }
  busy.store(0, std::memory_order_release);
  picture_finished();
  return true;
}

void second_arm_thread() {
  machine& h = m();
  second_arm_reset();
  while (!h.core_stop.load(std::memory_order_acquire)) {
    const uint64_t seen = h.requests.count();
    if (!second_arm_pass()) h.requests.wait(seen, std::chrono::milliseconds(100));
  }
}

void arm_core_thread() {
  machine& h = m();
  if (arm_core::power_on(h.low, low_size, record_address_word, h.config.arm_instruction_budget, arm_core_hooks())) {
    arm_core::run(h.core_stop);
  }
  arm_core::power_off();
}

}  // namespace

bool picture_to_show(std::array<uint16_t, framebuffer_pixels>& shown, uint32_t& shown_count) {
  machine& h = m();
  if (h.frames == 0) {
    if (std::memcmp(shown.data(), framebuffer(), framebuffer_bytes) == 0) return false;
    std::memcpy(shown.data(), framebuffer(), framebuffer_bytes);
    return true;
  }
  const uint32_t count = h.finished_count.load(std::memory_order_acquire);
  if (count == shown_count) return false;
  std::lock_guard lock(h.finished_mutex);
  shown = h.finished;
  shown_count = count;
  return true;
}

bool second_arm_enabled() {
  const uint16_t clock = register16(sysclkenreg_address).load(std::memory_order_relaxed);
  const uint16_t control = register16(dualctrl940_address).load(std::memory_order_relaxed);
  return (clock & 1) != 0 && (control & 0x80) == 0 && (control & 0x7F) == shared_memory::second_core_bank;
}

void stop_second_arm_thread() {
  machine& h = m();
  if (h.core == nullptr) return;
  h.core_stop = true;
  h.requests.happened();  // wakes a napping core
  h.core->join();
  delete h.core;
  h.core = nullptr;
  h.core_running = false;
}

void start_second_arm_thread() {
  machine& h = m();
  h.core_stop = false;
  h.core_running = true;
  h.core = new std::thread(runs_arm_program() ? arm_core_thread : second_arm_thread);
}

// Synchronous mode: one pass of the second core after each render request,
// and one frame of virtual time.
void synchronous_pass() {
  machine& h = m();
  advance_timer(timer_counts_per_frame);
  h.arm_answered = false;
  if (!second_arm_enabled()) {
    h.sync_core_started = false;
    h.core_running = false;
    arm_core::power_off();
    return;
  }
  if (!h.sync_core_started) {
    if (runs_arm_program()) {
      if (!arm_core::power_on(h.low, low_size, record_address_word, h.config.arm_instruction_budget, arm_core_hooks())) {
        return;
      }
    } else {
      second_arm_reset();
    }
    h.sync_core_started = true;
    h.core_running = true;
  }
  if (!runs_arm_program()) {
    second_arm_pass();
    return;
  }
  h.arm_answered = arm_core::run_until_answered();
}

}  // namespace handheld
