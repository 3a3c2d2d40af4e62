// The simulated handheld's own state and the helpers its files share:
// power and memory (handheld.cpp), inputs (inputs.cpp), the board
// (board.cpp), the second core's runs (second_core_runs.cpp), captures
// (capture.cpp) and the device calls (devices.cpp). Nothing outside the
// simulation includes it.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "platform/simulated/handheld.h"
#include "platform/simulated/occurrence.h"
#include "platform/simulated/window.h"
#include "tom/shared_memory.h"

namespace handheld {

// The part of physical memory the second core and the framebuffers use,
// whole megabytes from the second core's address 0.
inline constexpr uint32_t low_base = shared_memory::second_core_base;
inline constexpr uint32_t low_size = (fb1_physical + framebuffer_bytes - low_base + 0xFFFFF) & ~0xFFFFFu;
static_assert(low_base == shared_memory::code_space_physical);

// Where the program's main loop keeps what it needs (its linked symbols).
inline constexpr uint32_t output_address_word = second_arm_symbols::second_arm_output_address;
inline constexpr uint32_t record_address_word = second_arm_symbols::second_arm_tom_record_address;
inline constexpr uint32_t output_pointer_word = second_arm_symbols::op_output_pointer;
inline constexpr uint32_t ram_address_word = second_arm_symbols::second_arm_ram_address;

struct script_step {
  uint32_t frame;
  uint32_t inputs;
};

struct machine {
  int memfd = -1;
  uint8_t* low = nullptr;
  uint8_t* registers = nullptr;
  bool powered = false;
  settings config;
  std::string dev_mem_path;
  std::array<int, 2> fb_fds = {-1, -1};

  std::atomic<uint32_t> api_inputs{0};
  std::atomic<uint32_t> keyboard_inputs{0};
  std::atomic<uint32_t> script_inputs{0};
  std::atomic<uint32_t> window_inputs{0};
  // The keyboard's taps, kept by the board and let go of when play begins.
  std::mutex keys_mutex;
  key_hold taps;
  std::mutex script_mutex;
  std::vector<script_step> script;

  std::atomic<uint32_t> frames{0};
  // The last picture the second core finished, for the window.
  std::mutex finished_mutex;
  std::array<uint16_t, framebuffer_pixels> finished{};
  std::atomic<uint32_t> finished_count{0};
  std::atomic<bool> core_running{false};
  bool arm_answered = false;
  std::atomic<bool> window_shown{false};
  bool sync_core_started = false;

  // Threaded mode: the moment the timer counts from, and what the program's
  // polls nap until.
  std::chrono::steady_clock::time_point power_on{};
  occurrence requests;       // the main core asked for a picture
  std::atomic<bool> requested{false};  // it has, since power-on
  occurrence answers;        // the second core cleared op_busy
  occurrence input_changes;  // the GPIO levels changed

  std::thread* board = nullptr;
  pid_t board_process = 0;  // the process that started the board
  std::atomic<bool> board_stop{false};
  std::atomic<bool> board_done{false};
  // The board waits for the process to end (the display's connection broke).
  std::atomic<bool> board_parked{false};
  std::atomic<bool> window_end_requested{false};
  std::thread* core = nullptr;
  std::atomic<bool> core_stop{false};
};

// Never destroyed: an emulated fault may end the process while the second
// core still runs, as on the handheld.
machine& m();

inline std::atomic_ref<uint16_t> register16(uint32_t address) {
  return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(m().registers + (address - mmsp2_register_base)));
}
inline std::atomic_ref<uint32_t> register32(uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(m().registers + (address - mmsp2_register_base)));
}
inline void write_register16(uint32_t address, uint16_t value) {
  register16(address).store(value, std::memory_order_relaxed);
}

// Inputs (inputs.cpp): the GPIO levels from every source of inputs, and the
// script's inputs for a picture count.
void apply_inputs();
void apply_script(uint32_t frame);
// The keyboard's keys held now and pressed since the last call (the board),
// and its taps let go of (play begins).
void keyboard_update(uint32_t held, uint32_t pressed);
void drop_taps();

// The board (board.cpp): the timer, the second core's clock and reset, the
// buttons and the window, on a thread of its own.
void board_thread();
// The timer counter after this long from power-on.
uint32_t timer_counts_after(uint64_t nanoseconds);
// The timer in threaded mode: its count at a moment, the first moment it
// shows a count (counted on from now, modulo 2^32), and its register
// brought up to a moment (never back: the board and a napping poll both
// bring it up).
uint32_t timer_count_at(std::chrono::steady_clock::time_point moment);
std::chrono::steady_clock::time_point timer_reaches(uint32_t count);
void timer_catch_up(std::chrono::steady_clock::time_point moment);

// The second core's runs (second_core_runs.cpp).
// Whether the clock runs and the core is out of reset with bank 2.
bool second_arm_enabled();
// Starts the second core's thread (the board, once the core is enabled),
// and stops it.
void start_second_arm_thread();
void stop_second_arm_thread();
// Synchronous mode: one pass of the second core after a render request.
void synchronous_pass();
// What the window shows: framebuffer 0 as the main core draws it (the title
// picture) until the second core takes its first request, then the last
// picture it finished, never one it is still drawing. False when `shown`
// already holds it.
bool picture_to_show(std::array<uint16_t, framebuffer_pixels>& shown, uint32_t& shown_count);

}  // namespace handheld
