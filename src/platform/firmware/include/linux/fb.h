/* The framebuffer device's fixed screen information, in the layout the
   kernel fills (the same for both ARM ABIs), and the request for it. */
#ifndef VLX_LINUX_FB_H
#define VLX_LINUX_FB_H

#include <stdint.h>

#define FBIOGET_FSCREENINFO 0x4602

struct fb_fix_screeninfo {
  char id[16];
  unsigned long smem_start; /* physical address */
  uint32_t smem_len;
  uint32_t type;
  uint32_t type_aux;
  uint32_t visual;
  uint16_t xpanstep;
  uint16_t ypanstep;
  uint16_t ywrapstep;
  uint32_t line_length;
  unsigned long mmio_start; /* physical address */
  uint32_t mmio_len;
  uint32_t accel;
  uint16_t capabilities;
  uint16_t reserved[2];
};

#endif
