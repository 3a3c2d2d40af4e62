// The simulated handheld's board: the timer at 960 counts a second, the
// second core's clock and reset, the buttons, and the window at 60 frames
// a second.
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "core/run_end.h"
#include "platform/simulated/machine.h"
#include "platform/simulated/window.h"

namespace handheld {

namespace {

using clock = std::chrono::steady_clock;
clock::time_point power_on;

// The window closed or lost: the emulation sees L and R (and START, on the
// title), and a run stuck inside one slice is asked to end as well.
void end_for_the_window() {
  machine& h = m();
  h.window_inputs = input_start | input_l | input_r;
  apply_inputs();
  if (!h.window_end_requested.exchange(true)) request_end_from_thread();
}

// The board's passes until it is stopped, then the second core stopped.
void run_board(bool window) {
  machine& h = m();
  bool closed = false;
  uint32_t keys = 0;
  key_hold taps;
  std::array<uint16_t, framebuffer_pixels> shown{};
  uint32_t shown_count = 0;
  clock::time_point next_frame = power_on;
  while (!h.board_stop.load(std::memory_order_acquire)) {
    const clock::time_point now = clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - power_on).count();
    register32(timer_count_address)
        .store(static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * timer_counts_per_second / 1'000'000'000u),
               std::memory_order_relaxed);
    const bool enabled = second_arm_enabled();
    if (enabled && h.core == nullptr) {
      start_second_arm_thread();
    } else if (!enabled && h.core != nullptr) {
      stop_second_arm_thread();
    }
    if (window && now >= next_frame) {
      uint32_t pressed = 0;
      picture_to_show(shown, shown_count);
      update_window(shown.data(), keys, pressed, closed);
      h.keyboard_inputs = taps.update(keys, pressed, h.frames);
      if (closed) {
        h.window_shown = false;
        end_for_the_window();
      }
      next_frame += std::chrono::microseconds(16667);
      if (next_frame < now) next_frame = now;
    }
    apply_inputs();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  stop_second_arm_thread();
}

}  // namespace

void window_gone() {
  m().window_shown = false;
  end_for_the_window();
}

void display_connection_lost() {
  machine& h = m();
  h.window_shown = false;
  end_for_the_window();
  // Xlib ends the process once its handler returns: the board goes on here
  // without the window until it is stopped, then waits for the process's end.
  run_board(false);
  h.board_parked = true;
  for (;;) ::pause();
}

void board_thread() {
  machine& h = m();
  power_on = clock::now();
  const bool window = h.config.window && open_window(h.config.window_scale);
  h.window_shown = window;
  if (!window && window_lost()) end_for_the_window();
  run_board(window);
  if (window) close_window();
  h.window_shown = false;
  h.board_done = true;
}

}  // namespace handheld
