// The Tom record: the state the picture depends on, shared with the second
// core (tom/shared_memory.h). Its byte layout is a fixed format that the
// emulator and the renderer program both follow.
#pragma once

#include <cstddef>
#include <cstdint>

struct tom_struct {
  uint32_t op_busy;     // second core: 1 while rendering
  uint32_t op_request;  // main core writes 0 to ask for a picture
  uint16_t INT1;
  uint16_t INTV;
  uint16_t VI;
  uint16_t VMODE;
  uint16_t HP;
  uint16_t HBB;
  uint16_t HBE;
  uint16_t HS;
  uint16_t HVS;
  uint16_t HDB1;
  uint16_t HDB2;
  uint16_t HDE;
  uint16_t HEQ;
  uint16_t VP;
  uint16_t VBB;
  uint16_t VBE;
  uint16_t VS;
  uint16_t VDB;
  uint16_t VDE;
  uint16_t VEB;
  uint16_t VEE;
  uint16_t GENLOCK;
  uint16_t OLP_high;
  uint16_t OLP_low;
  uint8_t unused_1[12];
  uint16_t last_f00058;
  uint16_t background_colour;
  uint8_t unused_2[4];
  int32_t PIT;
  uint32_t pit_reload;
  uint16_t clut[512];
  uint8_t unused_3[2880];
};
static_assert(sizeof(tom_struct) == 3988);
static_assert(offsetof(tom_struct, INT1) == 0x008);
static_assert(offsetof(tom_struct, VMODE) == 0x00E);
static_assert(offsetof(tom_struct, HEQ) == 0x020);
static_assert(offsetof(tom_struct, VP) == 0x022);
static_assert(offsetof(tom_struct, GENLOCK) == 0x032);
static_assert(offsetof(tom_struct, OLP_high) == 0x034);
static_assert(offsetof(tom_struct, last_f00058) == 0x044);
static_assert(offsetof(tom_struct, background_colour) == 0x046);
static_assert(offsetof(tom_struct, PIT) == 0x04C);
static_assert(offsetof(tom_struct, pit_reload) == 0x050);
static_assert(offsetof(tom_struct, clut) == 0x054);

extern tom_struct* tom;
