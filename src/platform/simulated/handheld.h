// The simulated handheld this PC runs the emulator on: its physical memory
// (served in place of /dev/mem), the system-on-chip registers with a board
// that drives the timer and the buttons, the framebuffer devices, the second
// core (its program on an emulated ARM940T, or the host-compiled renderer
// in its place) on a thread of its own or, in synchronous mode, on the
// caller's thread after each render request, and the window. It answers the
// platform's device calls (platform/devices.h); nothing else of the emulator
// knows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "tom/renderer/renderer.h"
#include "tom/shared_memory.h"

// ---- The simulation API ----

namespace handheld {

// Physical layout of the simulated memory.
inline constexpr uint32_t physical_memory_size = 0xC0400000;
inline constexpr uint32_t fb0_physical = shared_memory::output_physical;  // where the second core draws
inline constexpr uint32_t framebuffer_bytes = 153600;
inline constexpr uint32_t fb1_physical = fb0_physical + 0x26000;
inline constexpr uint32_t framebuffer_pixels = 320 * 240;
using ::timer_counts_per_second;  // the device's rate
inline constexpr uint32_t timer_counts_per_frame = timer_counts_per_second / 60;

// Power-on register values.
inline constexpr uint16_t power_on_sysclkenreg = 0x0FFE;  // ARM940 clock off
inline constexpr uint16_t power_on_dualctrl940 = 0x0080;  // ARM940 in reset
inline constexpr uint16_t power_on_gpio_levels = 0xFFFF;  // nothing pressed

// What the devices are told to get wrong.
enum class device_fault {
  none,
  dev_mem_missing,
  fb0_missing,
  fb1_missing,
  fb0_info_refused,
  fb1_info_refused,
  fb0_map_fails,
  fb1_map_fails,
};

// The handheld's inputs: buttons in their port C bit positions, the stick
// as four directions (two together make a diagonal).
enum input : uint32_t {
  input_start = gpio_c_start,
  input_select = gpio_c_select,
  input_l = gpio_c_l,
  input_r = gpio_c_r,
  input_a = gpio_c_a,
  input_b = gpio_c_b,
  input_x = gpio_c_x,
  input_y = gpio_c_y,
  input_up = 0x10000,
  input_down = 0x20000,
  input_left = 0x40000,
  input_right = 0x80000,
};

// What runs as the second core.
enum class second_core {
  arm,     // the program copied to its code space, on an emulated ARM940T
  native,  // a host thread that follows the program's main loop and calls
           // the host-compiled renderer
};

struct settings {
  // No threads: one pass of the second core's loop runs right after each
  // render request, and the timer is virtual (one frame per request).
  bool synchronous = false;
  // Show the window when a display is there (headless otherwise).
  bool window = false;
  int window_scale = 3;
  device_fault fault = device_fault::none;
  uint32_t fb0_length = framebuffer_bytes;  // smem_len of /dev/fb/0
  uint32_t fb_line_length = 640;
  // The native core's renderer; null for the one built in. Setting one
  // makes the core native.
  second_arm_renderer renderer = nullptr;
  second_core core = second_core::arm;
  // The ARM instructions the program may take to answer a render request
  // (from the request in synchronous mode, from taking it when threaded);
  // a program that takes longer, or spins in a `b .` meanwhile, ends the
  // run as stuck, with a message and status 255. A list of 100,000 objects
  // on every line takes about 2^29.
  uint64_t arm_instruction_budget = uint64_t{1} << 30;
};

// Powers the handheld on (fresh zeroed memory, power-on register values,
// nothing pressed) and starts its board; stops a previous run first.
void start(const settings& s = {});
// Stops the board, the second core and the window.
void stop();
// Powers the handheld on and runs the emulator's start-up on it: device
// mappings, framebuffers, shared memory, the second core's program loaded
// and released. False when a step failed.
bool start_up(const settings& s = {});

// Inputs held through the API (combined with keyboard, script and window).
void set_inputs(uint32_t pressed);
// A script of input steps, one per line: "<frame> [input ...]", inputs
// named START SELECT A B X Y L R UP DOWN LEFT RIGHT; from the frame given
// (pictures taken by the second core) the named inputs are held. Returns
// false (and keeps the previous script) on a malformed line.
bool set_script(std::string_view text);
// The GPIO pin levels for a set of inputs.
uint16_t gpio_c_for(uint32_t pressed);
uint16_t gpio_m_for(uint32_t pressed);

// Pictures the second core has taken since start.
uint32_t frames();
bool second_arm_running();
// The ARM core (synchronous mode): instructions since it was last started,
// those of the last render request (from the request to op_busy cleared),
// whether it answered that request (false while it is held in reset), and
// the exceptions that sent it back to its reset code.
uint64_t second_arm_instructions();
uint64_t second_arm_picture_instructions();
bool second_arm_answered();
uint32_t second_arm_restarts();
// A system-control coprocessor register of the ARM core (MRC p15, 0, <r>,
// crn, crm, opc2); nullopt while it is off. Synchronous mode.
std::optional<uint32_t> second_arm_cp15(uint32_t crn, uint32_t crm, uint32_t opc2);
bool window_shown();
// Advances the virtual timer (synchronous mode).
void advance_timer(uint32_t counts);

// Host view of simulated physical memory, or null outside the mapped parts
// (from the second core's code space through both framebuffers, and the
// register window).
uint8_t* physical(uint32_t address, uint32_t length);
uint16_t read_register16(uint32_t address);
uint32_t read_register32(uint32_t address);

// Framebuffer 0 as the display shows it: 320 x 240 RGB565.
const uint16_t* framebuffer();
// Captures framebuffer 0: PNG for people, raw RGB565 (little-endian,
// 153,600 bytes) for exact comparisons. False when the file fails.
bool capture_png(const char* path);
bool capture_raw(const char* path);
// Writes 320 x 240 RGB565 pixels as a PNG.
bool write_png(const char* path, const uint16_t* pixels, uint32_t width, uint32_t height);

}  // namespace handheld
