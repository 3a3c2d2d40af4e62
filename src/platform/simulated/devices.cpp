// The device calls of the platform code (platform/devices.h), answered by
// the simulated devices.
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/devices.h"
#include "platform/simulated/machine.h"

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

// In synchronous mode the second core answers on the caller's thread.
void device_render_requested() {
  const handheld::machine& h = handheld::m();
  if (h.powered && h.config.synchronous) handheld::synchronous_pass();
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
