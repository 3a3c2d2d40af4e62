// The handheld: device mappings, system-on-chip registers, framebuffers and
// title picture, the second core, and the sound hooks.
#pragma once

#include <linux/fb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tom/shared_memory.h"

// Prints a message whose values are integers in the pointer format ("(nil)"
// for 0), then flushes standard output.
template <typename... Values>
void print_as_pointers(const char* format, Values... values) {
  std::printf(format, reinterpret_cast<void*>(static_cast<uintptr_t>(values))...);
  std::fflush(stdout);
}

// ---- Device mappings and the system-on-chip register window ----

// The /dev/mem descriptor every physical mapping goes through.
extern int dev_mem_fd;

extern uint8_t* mmsp2_registers;        // 4 MB at physical 0xC0000000
extern uint8_t* second_arm_code_space;  // the second core's code space
extern uint8_t* tom_struct_space;       // the Tom record's block (unreferenced)

inline constexpr uint32_t mmsp2_register_base = 0xC0000000;
inline constexpr uint32_t mmsp2_register_size = 0x400000;

// Maps `length` bytes of physical memory through /dev/mem, shared, readable
// and writable, into `mapping`; prints `report` with the address obtained
// to `stream` before testing it, then "mmap failed!" there on failure.
// 0, or -1 on failure.
int map_physical(void*& mapping, uint32_t length, uint32_t physical_address, const char* report,
                 std::FILE* stream = stdout);
template <typename T>
int map_physical(T*& mapping, uint32_t length, uint32_t physical_address, const char* report,
                 std::FILE* stream = stdout) {
  void* p = nullptr;
  const int result = map_physical(p, length, physical_address, report, stream);
  mapping = static_cast<T*>(p);
  return result;
}

// Register pointers into the window. Every access reaches the device.
extern volatile uint16_t* sysclkenreg;
extern volatile uint16_t* syscsetreg;
extern volatile uint16_t* a940tmodereg;
extern volatile uint32_t* timer_count;
extern volatile uint16_t* gpio_h_output;
extern volatile uint16_t* gpio_c_levels;  // buttons, active low
extern volatile uint16_t* gpio_d_levels;
extern volatile uint16_t* gpio_m_levels;  // stick directions, active low
extern volatile uint16_t* mmsp2_mlc_stl_cntl;
extern volatile uint16_t* mmsp2_mlc_stl_hw;
extern volatile uint16_t* mmsp2_mlc_stl_oadr;  // register pair
extern volatile uint16_t* mmsp2_mlc_stl_eadr;  // register pair
extern volatile uint16_t* dualint920;
extern volatile uint16_t* dualint940;
extern volatile uint16_t* dualpend920;
extern volatile uint16_t* dualpend940;
extern volatile uint16_t* dualctrl940;

// Physical addresses of the registers.
inline constexpr uint32_t sysclkenreg_address = 0xC0000904;
inline constexpr uint32_t syscsetreg_address = 0xC000091C;
inline constexpr uint32_t a940tmodereg_address = 0xC000092C;
inline constexpr uint32_t timer_count_address = 0xC0000A00;
// The free-running timer counter's rate; it wraps every 582.5 seconds.
inline constexpr uint32_t timer_counts_per_second = 7'372'800;
inline constexpr uint32_t gpio_h_output_address = 0xC000106E;
inline constexpr uint32_t gpio_c_levels_address = 0xC0001184;
inline constexpr uint32_t gpio_d_levels_address = 0xC0001186;
inline constexpr uint32_t gpio_m_levels_address = 0xC0001198;
inline constexpr uint32_t mmsp2_mlc_stl_cntl_address = 0xC00028DA;
inline constexpr uint32_t mmsp2_mlc_stl_hw_address = 0xC000290C;
inline constexpr uint32_t mmsp2_mlc_stl_oadr_address = 0xC000290E;
inline constexpr uint32_t mmsp2_mlc_stl_eadr_address = 0xC0002912;
inline constexpr uint32_t dualint920_address = 0xC0003B40;
inline constexpr uint32_t dualint940_address = 0xC0003B42;
inline constexpr uint32_t dualpend920_address = 0xC0003B44;
inline constexpr uint32_t dualpend940_address = 0xC0003B46;
inline constexpr uint32_t dualctrl940_address = 0xC0003B48;

// The two-register pairs: a 32-bit value whose low half is the register at
// the lower address (the pair's address is 2 mod 4).
inline uint32_t read_register_pair(volatile uint16_t* pair) {
  const uint32_t low = pair[0];
  const uint32_t high = pair[1];
  return low | (high << 16);
}
inline void write_register_pair(volatile uint16_t* pair, uint32_t value) {
  pair[0] = static_cast<uint16_t>(value);
  pair[1] = static_cast<uint16_t>(value >> 16);
}

// GPIO pin bits (a pin reads 0 while pressed).
inline constexpr uint16_t gpio_c_start = 0x0100;
inline constexpr uint16_t gpio_c_select = 0x0200;
inline constexpr uint16_t gpio_c_l = 0x0400;
inline constexpr uint16_t gpio_c_r = 0x0800;
inline constexpr uint16_t gpio_c_a = 0x1000;
inline constexpr uint16_t gpio_c_b = 0x2000;
inline constexpr uint16_t gpio_c_x = 0x4000;
inline constexpr uint16_t gpio_c_y = 0x8000;
inline constexpr uint16_t gpio_m_up = 0x01;
inline constexpr uint16_t gpio_m_up_left = 0x02;
inline constexpr uint16_t gpio_m_left = 0x04;
inline constexpr uint16_t gpio_m_down_left = 0x08;
inline constexpr uint16_t gpio_m_down = 0x10;
inline constexpr uint16_t gpio_m_down_right = 0x20;
inline constexpr uint16_t gpio_m_right = 0x40;
inline constexpr uint16_t gpio_m_up_right = 0x80;

int open_dev_mem();
int map_host_memory();
int map_second_arm_code_space();
int map_mmsp2_registers();
void mmsp2_setup_register_pointers(uint32_t base, uint8_t* mapping);
uint32_t mmsp2_read_timer();

// A 32-bit counter extended to 64 bits: each reading adds the counts since
// the last one, modulo 2^32, so it must be read at least once a wrap.
struct extended_counter {
  uint64_t ticks = 0;
  uint32_t last = 0;
  uint64_t read(uint32_t now) {
    ticks += now - last;
    last = now;
    return ticks;
  }
};
void print_dual_core_registers();
int map_tom_struct_space();
int unmap_tom_struct_space();

// Whether /proc/cpuinfo (or the text given) names the handheld's ARM920T.
bool runs_on_the_handheld();
bool cpuinfo_names_arm920t(std::string_view cpuinfo);

// ---- Framebuffers and the title picture ----

extern uint16_t* fb0;
extern uint16_t* fb1;
extern uint32_t fb0_phys;
extern uint32_t fb1_phys;
extern uint32_t displayed_fb;
extern uint32_t back_fb;

inline constexpr uint32_t splash_width = 320;
inline constexpr uint32_t splash_height = 240;
inline constexpr uint32_t splash_header_size = 12;
inline constexpr uint32_t splash_image_size = splash_header_size + splash_width * splash_height * 3;
// Width, height and bytes per pixel (u32 each), then RGB rows, top first.
extern const std::array<uint8_t, splash_image_size> splash_image;

// A title-picture pixel in the framebuffer's RGB565.
constexpr uint16_t rgb565_from_rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

int open_framebuffers();
void print_fix_screeninfo(const fb_fix_screeninfo& info);
void draw_splash(uint32_t lines);
void flip_framebuffers();
void reset_framebuffers();
uint32_t back_framebuffer();

// ---- The second core ----

void arm940_clock_on();
void arm940_clock_off();
void arm940_hold_reset(uint32_t bank);
void arm940_run(uint32_t bank);
int load_second_arm_code_from_array();
int start_second_arm();
void turn_off_second_arm();
int load_second_arm_code(const char* path);
void dump_code_space();
void blink_led();
void led_off();
void sweep_tom_struct_space();

// ---- Sound hooks ----

extern int sound_on;
extern int sound_frequency;

void SoundStart();
void SoundStop();
void SoundWriteSample(int channel, uint16_t value);
void SoundSetFreq(int rate);
void enable_sound();
void disable_sound();
void toggle_sound();
int sound_is_muted();
// The scheduler's two host sound hooks (defined with the frame scheduler).
int SoundPoll();
void SoundReadSamples(int16_t* left, int16_t* right);
