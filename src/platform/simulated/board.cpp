// The simulated handheld's board: the timer, the second core's clock and
// reset, the buttons, and the window at 60 frames a second.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "core/run_end.h"
#include "platform/simulated/machine.h"
#include "platform/simulated/window.h"

namespace handheld {

namespace {

using clock = std::chrono::steady_clock;
constexpr uint64_t nanoseconds_per_second = 1'000'000'000;
// How often the board looks at the second core's clock and reset and
// brings the timer up, between the window's frames.
constexpr auto board_tick = std::chrono::milliseconds(4);

// Counts since power-on, not wrapped: whole seconds and the rest apart, so
// that no product overflows however long the board runs.
uint64_t unwrapped_counts_after(uint64_t ns) {
  return ns / nanoseconds_per_second * timer_counts_per_second +
         ns % nanoseconds_per_second * timer_counts_per_second / nanoseconds_per_second;
}

uint64_t counts_after(clock::duration elapsed) {
  const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return unwrapped_counts_after(count < 0 ? 0 : static_cast<uint64_t>(count));
}

}  // namespace

uint32_t timer_counts_after(uint64_t nanoseconds) { return static_cast<uint32_t>(unwrapped_counts_after(nanoseconds)); }

uint32_t timer_count_at(clock::time_point moment) { return static_cast<uint32_t>(counts_after(moment - m().power_on)); }

clock::time_point timer_reaches(uint32_t count) {
  const clock::time_point now = clock::now();
  const uint64_t counted = counts_after(now - m().power_on);
  const uint32_t ahead = count - static_cast<uint32_t>(counted);
  if (static_cast<int32_t>(ahead) <= 0) return now;
  // The first nanosecond whose count is the one wanted.
  const uint64_t target = counted + ahead;
  const uint64_t ns = target / timer_counts_per_second * nanoseconds_per_second +
                      (target % timer_counts_per_second * nanoseconds_per_second + timer_counts_per_second - 1) /
                          timer_counts_per_second;
  return m().power_on + std::chrono::nanoseconds(ns);
}

void timer_catch_up(clock::time_point moment) {
  const uint32_t count = timer_count_at(moment);
  std::atomic_ref<uint32_t> timer = register32(timer_count_address);
  uint32_t shown = timer.load(std::memory_order_relaxed);
  while (static_cast<int32_t>(count - shown) > 0 && !timer.compare_exchange_weak(shown, count, std::memory_order_relaxed)) {
  }
}

namespace {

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
  std::array<uint16_t, framebuffer_pixels> shown{};
  uint32_t shown_count = 0;
  clock::time_point next_frame = h.power_on;
  while (!h.board_stop.load(std::memory_order_acquire)) {
    const clock::time_point now = clock::now();
    timer_catch_up(now);
    const bool enabled = second_arm_enabled();
    if (enabled && h.core == nullptr) {
      start_second_arm_thread();
    } else if (!enabled && h.core != nullptr) {
      stop_second_arm_thread();
    }
    if (window && now >= next_frame) {
      uint32_t pressed = 0;
      const bool changed = picture_to_show(shown, shown_count);
      update_window(shown.data(), changed, keys, pressed, closed);
      keyboard_update(keys, pressed);
      if (closed) {
        h.window_shown = false;
        end_for_the_window();
      }
      next_frame += std::chrono::microseconds(16667);
      if (next_frame < now) next_frame = now;
    }
    apply_inputs();
    // The polls that wait on the board bring the timer up themselves.
    const clock::time_point tick = now + board_tick;
    std::this_thread::sleep_until(window ? std::min(next_frame, tick) : tick);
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
  const bool window = h.config.window && open_window(h.config.window_scale);
  h.window_shown = window;
  if (!window && window_lost()) end_for_the_window();
  run_board(window);
  if (window) close_window();
  h.window_shown = false;
  h.board_done = true;
}

}  // namespace handheld
