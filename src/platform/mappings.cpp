// /dev/mem, the physical windows, and the system-on-chip register pointers.
#include <fcntl.h>
#include <sys/mman.h>

#include <cstdio>

#include "platform/devices.h"
#include "platform/platform.h"

// Descriptor for /dev/mem, set by open_dev_mem; every map_physical call maps through it, so
// open_dev_mem has to run before any mapping.
int dev_mem_fd = -1;
uint8_t* mmsp2_registers = nullptr;
// Base of the second core's code space once mapped; the loaders in second_arm.cpp write the core's
// program here.
uint8_t* second_arm_code_space = nullptr;
uint8_t* tom_struct_space = nullptr;

// Each register pointer stays null until mmsp2_setup_register_pointers runs, so no register may be
// touched before the register window is mapped.
volatile uint16_t* sysclkenreg = nullptr;
volatile uint16_t* syscsetreg = nullptr;
volatile uint16_t* a940tmodereg = nullptr;
volatile uint32_t* timer_count = nullptr;
volatile uint16_t* gpio_h_output = nullptr;
volatile uint16_t* gpio_c_levels = nullptr;
volatile uint16_t* gpio_d_levels = nullptr;
volatile uint16_t* gpio_m_levels = nullptr;
volatile uint16_t* mmsp2_mlc_stl_cntl = nullptr;
volatile uint16_t* mmsp2_mlc_stl_hw = nullptr;
volatile uint16_t* mmsp2_mlc_stl_oadr = nullptr;
volatile uint16_t* mmsp2_mlc_stl_eadr = nullptr;
volatile uint16_t* dualint920 = nullptr;
volatile uint16_t* dualint940 = nullptr;
volatile uint16_t* dualpend920 = nullptr;
volatile uint16_t* dualpend940 = nullptr;
volatile uint16_t* dualctrl940 = nullptr;

// The caller's pointer is assigned before the check, so on failure it holds MAP_FAILED rather than
// null. The report is printed and flushed first, so the obtained address shows up even when the
// call then fails.
int map_physical(void*& mapping, uint32_t length, uint32_t physical_address, const char* report, std::FILE* stream) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, dev_mem_fd, static_cast<off_t>(physical_address));
  mapping = p;
  std::fprintf(stream, report, p);
  std::fflush(stream);
  if (p == MAP_FAILED) {
    std::fprintf(stream, "mmap failed!\n");
    std::fflush(stream);
    return -1;
  }
  return 0;
}

namespace {

// Turns a physical register address into a pointer inside the mapping by its offset from the
// window's base. For example, timer_count_address 0xC0000A00 minus base 0xC0000000 gives offset
// 0xA00, so the pointer is mapping + 0xA00.
template <typename T>
volatile T* register_at(uint8_t* mapping, uint32_t base, uint32_t address) {
  return reinterpret_cast<volatile T*>(mapping + (address - base));
}

}  // namespace

// Always returns 0, whatever device_open gave back.
int open_dev_mem() {
  dev_mem_fd = device_open("/dev/mem", O_RDWR);
  return 0;
}

// Maps the code space first, then the register window, and stops at the first failure; a mapping
// that already succeeded is left in place.
int map_host_memory() {
  if (map_second_arm_code_space() < 0) return -1;
  if (map_mmsp2_registers() < 0) return -1;
  return 0;
}

int map_second_arm_code_space() {
  return map_physical(second_arm_code_space, shared_memory::code_space_size, shared_memory::code_space_physical,
                      "mmap second_arm_code_space: got (%p)\n");
}

// Register pointers are derived only after the window has mapped, so a failed mapping leaves them
// all null.
int map_mmsp2_registers() {
  if (map_physical(mmsp2_registers, mmsp2_register_size, mmsp2_register_base, "mmap mmsp2_registers: got (%p)\n") < 0) {
    return -1;
  }
  mmsp2_setup_register_pointers(mmsp2_register_base, mmsp2_registers);
  return 0;
}

// The base and mapping are parameters, so the same offsets can be laid over any buffer that has
// the window's layout. The mapping must reach at least offset 0x3B4A to cover dualctrl940.
void mmsp2_setup_register_pointers(uint32_t base, uint8_t* mapping) {
  sysclkenreg = register_at<uint16_t>(mapping, base, sysclkenreg_address);
  syscsetreg = register_at<uint16_t>(mapping, base, syscsetreg_address);
  a940tmodereg = register_at<uint16_t>(mapping, base, a940tmodereg_address);
  timer_count = register_at<uint32_t>(mapping, base, timer_count_address);
  gpio_h_output = register_at<uint16_t>(mapping, base, gpio_h_output_address);
  gpio_c_levels = register_at<uint16_t>(mapping, base, gpio_c_levels_address);
  gpio_d_levels = register_at<uint16_t>(mapping, base, gpio_d_levels_address);
  gpio_m_levels = register_at<uint16_t>(mapping, base, gpio_m_levels_address);
  mmsp2_mlc_stl_cntl = register_at<uint16_t>(mapping, base, mmsp2_mlc_stl_cntl_address);
  mmsp2_mlc_stl_hw = register_at<uint16_t>(mapping, base, mmsp2_mlc_stl_hw_address);
  mmsp2_mlc_stl_oadr = register_at<uint16_t>(mapping, base, mmsp2_mlc_stl_oadr_address);
  mmsp2_mlc_stl_eadr = register_at<uint16_t>(mapping, base, mmsp2_mlc_stl_eadr_address);
  dualint920 = register_at<uint16_t>(mapping, base, dualint920_address);
  dualint940 = register_at<uint16_t>(mapping, base, dualint940_address);
  dualpend920 = register_at<uint16_t>(mapping, base, dualpend920_address);
  dualpend940 = register_at<uint16_t>(mapping, base, dualpend940_address);
  dualctrl940 = register_at<uint16_t>(mapping, base, dualctrl940_address);
}

// Raw 32-bit count at 7,372,800 per second, so it wraps after about 582.5 seconds; feed it to
// extended_counter for a running 64-bit total.
uint32_t mmsp2_read_timer() { return *timer_count; }

// Prints each register's current 16-bit value through the pointer format, so a register reading 0
// prints as "(nil)".
void print_dual_core_registers() {
  print_as_pointers("sysclkenreg: (%p)\n", *sysclkenreg);
  print_as_pointers("syscsetreg: (%p)\n", *syscsetreg);
  print_as_pointers("a940tmodereg: (%p)\n", *a940tmodereg);
  print_as_pointers("dualint920: (%p)\n", *dualint920);
  print_as_pointers("dualint940: (%p)\n", *dualint940);
  print_as_pointers("dualpend920: (%p)\n", *dualpend920);
  print_as_pointers("dualpend940: (%p)\n", *dualpend940);
  print_as_pointers("dualctrl940: (%p)\n", *dualctrl940);
}

int map_tom_struct_space() {
  return map_physical(tom_struct_space, shared_memory::tom_block_size, shared_memory::tom_record_physical,
                      "mmap tom_struct_space: got (%p)\n");
}

// Unmaps with the same size that map_tom_struct_space mapped.
int unmap_tom_struct_space() { return munmap(tom_struct_space, shared_memory::tom_block_size); }
