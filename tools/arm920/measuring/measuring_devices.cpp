// The device calls of the measuring build, in place of the kernel's: a file
// stands in for /dev/mem (its register window included), the framebuffers
// answer the screen-information request as the handheld's do, each render
// request advances the timer by a frame, and the buttons hold START for the
// first frame and L and R from the last.
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <cstdio>
#include <string_view>

#include "measuring.h"
#include "platform/devices.h"
#include "platform/platform.h"
#include "risc/risc.h"

namespace {

constexpr uint32_t fb0_physical = shared_memory::output_physical;
constexpr uint32_t fb1_physical = fb0_physical + 0x26000;
constexpr uint32_t framebuffer_bytes = 320 * 240 * 2;
constexpr uint32_t packed_pixels = 0;  // the kernel's FB_TYPE_PACKED_PIXELS
constexpr uint32_t true_colour = 2;    // FB_VISUAL_TRUECOLOR
// A frame at the timer's 7,372,800 counts a second, at 50 frames a second:
// what the frame-rate lock waits for at either rate it paces.
constexpr uint32_t timer_counts_per_frame = 7'372'800 / 50;

int fb_fds[2] = {-1, -1};
uint32_t requests = 0;
uint64_t gpu_instructions = 0;
uint64_t dsp_instructions = 0;

uint16_t buttons_down(uint16_t pins) { return static_cast<uint16_t>(~pins); }

}  // namespace

int device_open(const char* path, int flags) {
  const std::string_view name(path);
  if (name == "/dev/mem") return open(measuring::dev_mem_path, flags);
  const int n = name == "/dev/fb/0" ? 0 : name == "/dev/fb/1" ? 1 : -1;
  if (n < 0) {
    errno = ENOENT;
    return -1;
  }
  fb_fds[n] = open(measuring::dev_mem_path, O_RDONLY);
  return fb_fds[n];
}

// Asked once the register window is mapped: the buttons start with START
// held, the stick centred.
int device_fixed_screen_info(int fd, fb_fix_screeninfo* info) {
  const int n = fd < 0 ? -1 : fd == fb_fds[0] ? 0 : fd == fb_fds[1] ? 1 : -1;
  if (n < 0) {
    errno = EBADF;
    return -1;
  }
  *gpio_c_levels = buttons_down(gpio_c_start);
  *gpio_d_levels = 0xFFFF;
  *gpio_m_levels = 0xFFFF;
  *info = fb_fix_screeninfo{};
  std::snprintf(info->id, sizeof info->id, "MMSP2 fb%d", n);
  info->smem_start = n == 0 ? fb0_physical : fb1_physical;
  info->smem_len = framebuffer_bytes;
  info->type = packed_pixels;
  info->visual = true_colour;
  info->line_length = 640;
  return 0;
}

// The frame just run is `requests`; its GPU and DSP instructions are still
// counted in their states.
void device_render_requested() {
  ++requests;
  *timer_count = *timer_count + timer_counts_per_frame;
  if (requests == 1) *gpio_c_levels = 0xFFFF;
  if (requests > measuring::first_counted_frame && requests <= measuring::frames) {
    gpu_instructions += gpu_state.executed;
    dsp_instructions += dsp_state.executed;
  }
  if (requests == measuring::frames) {
    *gpio_c_levels = buttons_down(gpio_c_l | gpio_c_r);
    std::fprintf(stderr, "measuring: frames %u to %u: %llu GPU instructions, %llu DSP instructions\n",
                 static_cast<unsigned>(measuring::first_counted_frame + 1), static_cast<unsigned>(measuring::frames),
                 static_cast<unsigned long long>(gpu_instructions), static_cast<unsigned long long>(dsp_instructions));
  }
}
