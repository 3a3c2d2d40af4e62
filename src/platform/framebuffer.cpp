// The two framebuffers and the title picture.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "platform/devices.h"
#include "platform/platform.h"
#include "tom/renderer/renderer.h"

uint16_t* fb0 = nullptr;
uint16_t* fb1 = nullptr;
uint32_t fb0_phys = 0;
uint32_t fb1_phys = 0;
uint32_t displayed_fb = 0;
uint32_t back_fb = 0;

namespace {

// Bytes of framebuffer 0's mapping, so the title picture never runs past it.
uint32_t fb0_length = 0;

// Asks one device where its memory lies and maps that through /dev/mem.
int open_framebuffer(const char* path, const char* open_failure, const char* report, uint16_t*& mapping,
                     fb_fix_screeninfo& info) {
  const int fd = device_open(path, O_RDWR);
  if (fd < 0) {
    std::printf("%s", open_failure);
    std::fflush(stdout);
    return -1;
  }
  if (device_fixed_screen_info(fd, &info) != 0) {
    std::printf("Error reading fixed information.\n");
    std::fflush(stdout);
    return -1;
  }
  print_fix_screeninfo(info);
  if (map_physical(mapping, info.smem_len, static_cast<uint32_t>(info.smem_start), report) < 0) return -1;
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int open_framebuffers() {
  fb_fix_screeninfo info0{};
  fb_fix_screeninfo info1{};
  if (open_framebuffer("/dev/fb/0", "Failed to open /dev/fb/0!\n", "mmap fb0: got (%p)\n", fb0, info0) < 0) return -1;
  fb0_length = info0.smem_len;
  if (open_framebuffer("/dev/fb/1", "Failed to open /dev/fb/1!\n", "mmap fb1: got (%p)\n", fb1, info1) < 0) return -1;
  set_op_output_pointer(nullptr);
  print_as_pointers("mmsp2_mlc_stl_cntl (%p)\n", *mmsp2_mlc_stl_cntl);
  print_as_pointers("mmsp2_mlc_stl_hw (%p)\n", *mmsp2_mlc_stl_hw);
  print_as_pointers("mmsp2_mlc_stl_oadr (%p)\n", read_register_pair(mmsp2_mlc_stl_oadr));
  print_as_pointers("mmsp2_mlc_stl_eadr (%p)\n", read_register_pair(mmsp2_mlc_stl_eadr));
  displayed_fb = static_cast<uint32_t>(info0.smem_start);
  back_fb = static_cast<uint32_t>(info1.smem_start);
  fb0_phys = static_cast<uint32_t>(info0.smem_start);
  fb1_phys = static_cast<uint32_t>(info1.smem_start);
  return 0;
}

void print_fix_screeninfo(const fb_fix_screeninfo& info) {
  char id[sizeof info.id + 1] = {};
  std::copy(std::begin(info.id), std::end(info.id), id);
  std::printf("id (%s)\n", id);
  std::fflush(stdout);
  print_as_pointers("smem_start (%p)\n", info.smem_start);
  print_as_pointers("smem_len (%p)\n", info.smem_len);
  print_as_pointers("type (%p)\n", info.type);
  print_as_pointers("type_aux: (%p)\n", info.type_aux);
  print_as_pointers("visual (%p)\n", info.visual);
  print_as_pointers("xpanstep (%p)\n", info.xpanstep);
  print_as_pointers("ypanstep (%p)\n", info.ypanstep);
  print_as_pointers("ywrapstep (%p)\n", info.ywrapstep);
  print_as_pointers("line_length (%p)\n", info.line_length);
  print_as_pointers("mmio_start (%p)\n", info.mmio_start);
  print_as_pointers("mmio_len (%p)\n", info.mmio_len);
  print_as_pointers("accel (%p)\n", info.accel);
  std::printf("\n");
  std::fflush(stdout);
}

void draw_splash(uint32_t lines) {
  const uint32_t pixels = std::min(std::min(lines, splash_height) * splash_width, fb0_length / 2);
  const uint8_t* rgb = splash_image.data() + splash_header_size;
  for (uint32_t i = 0; i < pixels; ++i, rgb += 3) {
    fb0[i] = rgb565_from_rgb(rgb[0], rgb[1], rgb[2]);
  }
}

void flip_framebuffers() {
  if (displayed_fb == fb0_phys) {
    displayed_fb = fb1_phys;
    back_fb = fb0_phys;
  } else {
    displayed_fb = fb0_phys;
    back_fb = fb1_phys;
  }
  write_register_pair(mmsp2_mlc_stl_oadr, displayed_fb);
  write_register_pair(mmsp2_mlc_stl_eadr, displayed_fb);
}

void reset_framebuffers() {
  displayed_fb = fb0_phys;
  back_fb = fb1_phys;
  write_register_pair(mmsp2_mlc_stl_oadr, fb0_phys);
  write_register_pair(mmsp2_mlc_stl_eadr, fb1_phys);
}

uint32_t back_framebuffer() { return back_fb; }
