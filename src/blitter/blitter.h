// Tom's blitter.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/bus_map.h"

uint32_t BlitterRegRead(uint32_t address);
void BlitterRegWrite(uint32_t address, uint32_t value);
void initialise_blitter();
void blitter_busy_tick(int32_t cycles);

// Blitter cycles charged in the current frame (cleared by the scheduler).
extern uint32_t blitter_frame_cycles;

// A register holding two 16-bit quantities: the first in its low half.
struct blitter_xy {
  uint16_t x;
  uint16_t y;
};
struct blitter_count {
  uint16_t inner;  // pixels per line
  uint16_t outer;  // lines
};
using blitter_phrase = std::array<uint16_t, 4>;  // words in bus order

// The register file in host byte order; its bytes are the state image.
struct blitter_record {
  uint32_t A1_BASE;
  uint32_t A1_FLAGS;
  blitter_xy A1_CLIP;
  blitter_xy A1_PIXEL;
  blitter_xy A1_STEP;
  blitter_xy A1_FSTEP;
  blitter_xy A1_FPIXEL;
  blitter_xy A1_INC;
  blitter_xy A1_FINC;
  uint32_t A2_BASE;
  uint32_t A2_FLAGS;
  uint32_t A2_MASK;
  blitter_xy A2_PIXEL;
  blitter_xy A2_STEP;
  uint32_t B_CMD;
  blitter_count B_COUNT;
  blitter_phrase B_SRCD;
  blitter_phrase B_DSTD;
  blitter_phrase B_DSTZ;
  blitter_phrase B_SRCZ1;
  blitter_phrase B_SRCZ2;
  blitter_phrase B_PATD;
  uint32_t B_IINC;
  uint32_t B_ZINC;
  uint32_t B_STOP;
  uint32_t B_I3;
  uint32_t B_I2;
  uint32_t B_I1;
  uint32_t B_I0;
  uint32_t B_Z3;
  uint32_t B_Z2;
  uint32_t B_Z1;
  uint32_t B_Z0;
  uint32_t reserved;
  int32_t blitter_busy;
};
static_assert(sizeof(blitter_record) == 164);
static_assert(offsetof(blitter_record, B_CMD) == 56);
static_assert(offsetof(blitter_record, B_SRCD) == 64);
static_assert(offsetof(blitter_record, B_IINC) == 112);
static_assert(offsetof(blitter_record, blitter_busy) == 160);
static_assert(std::endian::native == std::endian::little, "register halves assume a little-endian host");

extern blitter_record blitter_struct;

// B_CMD bits.
enum blitter_command_bit : uint32_t {
  SRCEN = 1u << 0,
  SRCENZ = 1u << 1,
  SRCENX = 1u << 2,
  DSTEN = 1u << 3,
  DSTENZ = 1u << 4,
  DSTWRZ = 1u << 5,
  CLIPA1 = 1u << 6,
  UPDA1F = 1u << 8,
  UPDA1 = 1u << 9,
  UPDA2 = 1u << 10,
  DSTA2 = 1u << 11,
  GOURD = 1u << 12,
  GOURZ = 1u << 13,
  TOPBEN = 1u << 14,
  TOPNEN = 1u << 15,
  PATDSEL = 1u << 16,
  ADDDSEL = 1u << 17,
  ZMODE = 7u << 18,
  LFU_FIELD = 15u << 21,
  CMPDST = 1u << 25,
  BCOMPEN = 1u << 26,
  DCOMPEN = 1u << 27,
  BKGWREN = 1u << 28,
  BUSHI = 1u << 29,
  SRCSHADE = 1u << 30,
};

// Logic functions (B_CMD bits 24-21); only LFU_ZERO and LFU_S run.
enum blitter_lfu : uint32_t {
  LFU_ZERO = 0,
  LFU_NSAND = 1,
  LFU_NSAD = 2,
  LFU_NOTS = 3,
  LFU_SAND = 4,
  LFU_NOTD = 5,
  LFU_N_SXORD = 6,
  LFU_NSORND = 7,
  LFU_SAD = 8,
  LFU_SXORD = 9,
  LFU_D = 10,
  LFU_NSORD = 11,
  LFU_S = 12,
  LFU_SORND = 13,
  LFU_SORD = 14,
  LFU_ONE = 15,
};

inline constexpr uint32_t blitter_page = bus_map::blitter.first;
// Half-word i of the blitter's page is stored at this byte offset of the
// record, or ends the process where it is -1.
inline constexpr std::size_t blitter_write_map_size = 128;
extern const std::array<int32_t, blitter_write_map_size> blitter_write_map;

// Window width in pixels of the low half of A1_FLAGS or A2_FLAGS.
uint32_t blitter_window_width(uint32_t flags);

// Runs one command (called on the write of B_CMD's low half).
void blitter_start();

// The pixel loops; each works on blitter_struct and the host memory copies.
using blit_loop = void (*)();
void blit_generic();
void blit_gouraud_fill();
void blit_copy();
void blit_copy_scaled();
void blit_pattern_fill();
// The loop the command start would run for the current registers.
blit_loop blitter_choose_loop();

// Diagnostics.
const char* blitter_lfu_name(uint16_t command_high);
void dump_blitter_registers();
void print_blitter_registers();
// Formats dump line n (0-3) with or without its final newline.
void format_blitter_register_line(int line, bool newline, char* buffer, std::size_t size);
void blitter_add_intensity(uint32_t* intensity, uint32_t iinc);
uint16_t blitter_shade_pixel(uint16_t pixel);
int save_blitter_state(std::FILE* file);
int load_blitter_state(std::FILE* file);
