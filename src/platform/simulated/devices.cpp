// The device calls of the platform code (platform/devices.h), answered by
// the simulated devices.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/devices.h"
#include "platform/simulated/machine.h"

namespace {

using clock = std::chrono::steady_clock;

// The longest nap of a poll: what no occurrence announces (an end asked by
// a signal) is seen this late at most.
constexpr auto longest_nap = std::chrono::milliseconds(10);
// The timer's last stretch before the count wanted is left to the poll,
// whose spin sees the count as soon as it is there.
constexpr auto timer_spin = std::chrono::microseconds(100);

// Polls nap while the board and the second core run on threads of their
// own; in synchronous mode nothing changes while the program polls.
bool polls_nap() {
  const handheld::machine& h = handheld::m();
  return h.powered && !h.config.synchronous && h.board != nullptr;
}

}  // namespace

int device_open(const char* path, int flags) {
  using handheld::device_fault;
  handheld::machine& h = handheld::m();
  const std::string_view name(path);
  if (h.powered && name == "/dev/mem") return open(h.dev_mem_path.c_str(), flags);
  const int n = name == "/dev/fb/0" ? 0 : name == "/dev/fb/1" ? 1 : -1;
  if (!h.powered || n < 0 || h.config.fault == (n == 0 ? device_fault::fb0_missing : device_fault::fb1_missing)) {
    errno = ENOENT;
    return -1;
  }
  h.fb_fds[static_cast<std::size_t>(n)] = fcntl(h.memfd, F_DUPFD_CLOEXEC, 0);
  return h.fb_fds[static_cast<std::size_t>(n)];
}

// In synchronous mode the second core answers on the caller's thread;
// threaded, a napping second core wakes.
void device_render_requested() {
  handheld::machine& h = handheld::m();
  if (!h.powered) return;
  if (h.config.synchronous) {
    handheld::synchronous_pass();
  } else {
    h.requested.store(true, std::memory_order_release);
    h.requests.happened();
  }
}

void device_timer_polled(uint32_t count) {
  if (!polls_nap()) return;
  const clock::time_point now = clock::now();
  const clock::time_point wake = std::min(handheld::timer_reaches(count) - timer_spin, now + longest_nap);
  if (wake > now) std::this_thread::sleep_until(wake);
  handheld::timer_catch_up(clock::now());
}

void device_buttons_polled() {
  if (!polls_nap()) return;
  handheld::machine& h = handheld::m();
  h.input_changes.wait(h.input_changes.count(), longest_nap);
}

void device_answer_polled() {
  if (!polls_nap()) return;
  handheld::machine& h = handheld::m();
  const uint64_t seen = h.answers.count();
  auto* busy = reinterpret_cast<uint32_t*>(
      handheld::physical(shared_memory::tom_record_physical + shared_memory::op_busy_offset, sizeof(uint32_t)));
  if (busy == nullptr || std::atomic_ref<uint32_t>(*busy).load(std::memory_order_acquire) == 0) return;
  h.answers.wait(seen, longest_nap);
}

void device_play_begins() {
  if (handheld::m().powered) handheld::drop_taps();
}

int device_fixed_screen_info(int fd, fb_fix_screeninfo* info) {
  using handheld::device_fault;
  handheld::machine& h = handheld::m();
  const int n = fd < 0 ? -1 : fd == h.fb_fds[0] ? 0 : fd == h.fb_fds[1] ? 1 : -1;
  if (n < 0 || h.config.fault == (n == 0 ? device_fault::fb0_info_refused : device_fault::fb1_info_refused)) {
    errno = n < 0 ? EBADF : EINVAL;
    return -1;
  }
  *info = fb_fix_screeninfo{};
  std::snprintf(info->id, sizeof info->id, "MMSP2 fb%d", n);
  info->smem_start = n == 0 ? handheld::fb0_physical : handheld::fb1_physical;
  // An unaligned start makes the mapping fail.
  if (h.config.fault == (n == 0 ? device_fault::fb0_map_fails : device_fault::fb1_map_fails)) info->smem_start += 2;
  info->smem_len = n == 0 ? h.config.fb0_length : handheld::framebuffer_bytes;
  info->type = FB_TYPE_PACKED_PIXELS;
  info->visual = FB_VISUAL_TRUECOLOR;
  info->line_length = h.config.fb_line_length;
  info->accel = FB_ACCEL_NONE;
  return 0;
}

namespace {
constexpr intmax_t steady_ticks_per_second = 2'400'000'000;
}  // namespace

const double device_clock_ticks_per_second = steady_ticks_per_second;

uint64_t device_clock_ticks() {
  using ticks = std::chrono::duration<uint64_t, std::ratio<1, steady_ticks_per_second>>;
  return std::chrono::duration_cast<ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
