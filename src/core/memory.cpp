#include "core/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "blitter/blitter.h"
#include "jerry/jerry.h"
#include "platform/platform.h"
#include "tom/tom.h"

std::array<bus_read_handler, bus_page_count> read8_pages;
std::array<bus_read_handler, bus_page_count> read16_pages;
std::array<bus_write_handler, bus_page_count> write8_pages;
std::array<bus_write_handler, bus_page_count> write16_pages;

uint8_t* jaguar_ram = nullptr;
alignas(64) uint8_t jaguar_rom[rom_buffer_size];
alignas(64) uint8_t gpu_local_ram[gpu_local_ram_size];
alignas(64) uint8_t dsp_local_ram[dsp_local_ram_size];

namespace {

// One handler set per memory region: offsets are taken from the region's
// bus base and masked to its host buffer.
template <uint8_t*& Buffer, uint32_t Base, uint32_t Size>
struct memory_region {
  static uint32_t read8(uint32_t address) { return load_host_byte(Buffer, (address - Base) & (Size - 1)); }
  static uint32_t read16(uint32_t address) { return load_host_word(Buffer, (address - Base) & (Size - 1)); }
  static void write8(uint32_t address, uint32_t value) {
    store_host_byte(Buffer, (address - Base) & (Size - 1), static_cast<uint8_t>(value));
  }
  static void write16(uint32_t address, uint32_t value) {
    store_host_word(Buffer, (address - Base) & (Size - 1), static_cast<uint16_t>(value));
  }
};

uint8_t* rom_pointer = jaguar_rom;
uint8_t* gpu_ram_pointer = gpu_local_ram;
uint8_t* dsp_ram_pointer = dsp_local_ram;

using ram_region = memory_region<jaguar_ram, 0x000000, ram_size>;
using ram_mirror_region = memory_region<jaguar_ram, 0x200000, ram_size>;
using rom_region = memory_region<rom_pointer, 0x800000, rom_buffer_size>;
using gpu_ram_region = memory_region<gpu_ram_pointer, 0xF03000, gpu_local_ram_size>;
using gpu_ram_alias_region = memory_region<gpu_ram_pointer, 0xF0B000, gpu_local_ram_size>;
using dsp_ram_region = memory_region<dsp_ram_pointer, 0xF1B000, dsp_local_ram_size>;

constexpr uint32_t ram_map_size = ram_size;
static_assert(ram_map_size == shared_memory::ram_size);

void point_ram_ranges_at(uint8_t* ram) {
  for (read16_range& r : read16_ranges) {
    if (r.first == 0x000000 || r.first == 0x200000) r.host = ram;
  }
}

}  // namespace

std::array<read16_range, read16_range_count> read16_ranges = {{
    {0x000000, 0x200000, nullptr, nullptr},
    {0xF03000, 0xF04000, nullptr, gpu_local_ram},
    // Ahead of Tom's catch-all range, which would otherwise hide it.
    {0xF0B000, 0xF0C000, nullptr, gpu_local_ram},
    {0xF1B000, 0xF1D000, nullptr, dsp_local_ram},
    {0x800000, 0xE00000, nullptr, jaguar_rom},
    {0xF1A100, 0xF1A120, JerryDspRegRead, nullptr},
    {0xF02100, 0xF02120, TomGpuRegRead, nullptr},
    {0xF02200, 0xF022A0, BlitterRegRead, nullptr},
    {0xF00000, 0xF000E4, TomRegRead, nullptr},
    {0xF00000, 0xF10000, TomClutRead, nullptr},
    {0xF10000, 0xF20000, JerryRegRead, nullptr},
    {0xDFFF00, 0xE00000, CD_read, nullptr},
    {0x200000, 0x400000, nullptr, nullptr},
    {0xFFFFFFFF, 0, nullptr, nullptr},
}};

uint32_t ram_read8(uint32_t a) { return ram_region::read8(a); }
uint32_t ram_read16(uint32_t a) { return ram_region::read16(a); }
void ram_write8(uint32_t a, uint32_t v) { ram_region::write8(a, v); }
void ram_write16(uint32_t a, uint32_t v) { ram_region::write16(a, v); }
uint32_t ram_mirror_read8(uint32_t a) { return ram_mirror_region::read8(a); }
uint32_t ram_mirror_read16(uint32_t a) { return ram_mirror_region::read16(a); }
void ram_mirror_write8(uint32_t a, uint32_t v) { ram_mirror_region::write8(a, v); }
void ram_mirror_write16(uint32_t a, uint32_t v) { ram_mirror_region::write16(a, v); }
uint32_t rom_read8(uint32_t a) { return rom_region::read8(a); }
uint32_t rom_read16(uint32_t a) { return rom_region::read16(a); }
void rom_write8(uint32_t, uint32_t) {}
void rom_write16(uint32_t, uint32_t) {}
uint32_t gpu_ram_read8(uint32_t a) { return gpu_ram_region::read8(a); }
uint32_t gpu_ram_read16(uint32_t a) { return gpu_ram_region::read16(a); }
void gpu_ram_write8(uint32_t a, uint32_t v) { gpu_ram_region::write8(a, v); }
void gpu_ram_write16(uint32_t a, uint32_t v) { gpu_ram_region::write16(a, v); }
uint32_t gpu_ram_alias_read8(uint32_t a) { return gpu_ram_alias_region::read8(a); }
uint32_t gpu_ram_alias_read16(uint32_t a) { return gpu_ram_alias_region::read16(a); }
void gpu_ram_alias_write8(uint32_t a, uint32_t v) { gpu_ram_alias_region::write8(a, v); }
void gpu_ram_alias_write16(uint32_t a, uint32_t v) { gpu_ram_alias_region::write16(a, v); }
uint32_t dsp_ram_read8(uint32_t a) { return dsp_ram_region::read8(a); }
uint32_t dsp_ram_read16(uint32_t a) { return dsp_ram_region::read16(a); }
void dsp_ram_write8(uint32_t a, uint32_t v) { dsp_ram_region::write8(a, v); }
void dsp_ram_write16(uint32_t a, uint32_t v) { dsp_ram_region::write16(a, v); }
uint32_t unmapped_read8(uint32_t) { return 0; }
uint32_t unmapped_read16(uint32_t) { return 0; }
void unmapped_write8(uint32_t, uint32_t) {}
void unmapped_write16(uint32_t, uint32_t) {}

uint32_t tom_page_read16(uint32_t a) { return a <= 0xF000E3 ? TomRegRead(a) : TomClutRead(a); }
void tom_page_write16(uint32_t a, uint32_t v) {
  if (a <= 0xF000E3) {
    TomRegWrite(a, v);
  } else {
    TomClutWrite(a, v);
  }
}

namespace {
bool is_audio_serial_register(uint32_t a) { return a >= 0xF1A148 && a <= 0xF1A157; }
}  // namespace

uint32_t dsp_page_read16(uint32_t a) {
  return is_audio_serial_register(a) ? JerryRegRead(a) : JerryDspRegRead(a);
}
void dsp_page_write16(uint32_t a, uint32_t v) {
  if (is_audio_serial_register(a)) {
    JerryRegWrite(a, v);
  } else {
    JerryDspRegWrite(a, v);
  }
}

void reject_byte_write(uint32_t a, uint32_t) {
  if (a >= 0xF02F01 && a <= 0xF02FFF) return;
  std::exit(-1);
}

namespace {
template <typename Handler>
void fill_pages(std::array<Handler, bus_page_count>& table, uint32_t first, uint32_t end, Handler handler) {
  if (end <= first) return;
  for (uint32_t page = first >> 8; page <= (end - 1) >> 8; ++page) table[page] = handler;
}
}  // namespace

void fill_read8_pages(uint32_t first, uint32_t end, bus_read_handler h) { fill_pages(read8_pages, first, end, h); }
void fill_write8_pages(uint32_t first, uint32_t end, bus_write_handler h) { fill_pages(write8_pages, first, end, h); }
void fill_read16_pages(uint32_t first, uint32_t end, bus_read_handler h) { fill_pages(read16_pages, first, end, h); }
void fill_write16_pages(uint32_t first, uint32_t end, bus_write_handler h) { fill_pages(write16_pages, first, end, h); }

int initialise_fast_memory_map() {
  read8_pages.fill(unmapped_read8);
  write8_pages.fill(unmapped_write8);
  read16_pages.fill(unmapped_read16);
  write16_pages.fill(unmapped_write16);

  struct range {
    uint32_t first, end;
    bus_read_handler read8;
    bus_write_handler write8;
    bus_read_handler read16;
    bus_write_handler write16;
  };
  static constexpr range ranges[] = {
      {0x000000, 0x200000, ram_read8, ram_write8, ram_read16, ram_write16},
      {0x200000, 0x400000, ram_mirror_read8, ram_mirror_write8, ram_mirror_read16, ram_mirror_write16},
      {0x800000, 0xE00000, rom_read8, rom_write8, rom_read16, rom_write16},
      {0xDFFF00, 0xE00000, nullptr, reject_byte_write, CD_read, CD_write},
      {0xF00000, 0xF20000, nullptr, reject_byte_write, nullptr, nullptr},
      {0xF00000, 0xF10000, nullptr, nullptr, TomClutRead, TomClutWrite},
      {0xF00000, 0xF000E4, nullptr, nullptr, tom_page_read16, tom_page_write16},
      {0xF03000, 0xF04000, gpu_ram_read8, gpu_ram_write8, gpu_ram_read16, gpu_ram_write16},
      {0xF0B000, 0xF0C000, gpu_ram_alias_read8, gpu_ram_alias_write8, gpu_ram_alias_read16, gpu_ram_alias_write16},
      {0xF02200, 0xF022A0, nullptr, nullptr, BlitterRegRead, BlitterRegWrite},
      {0xF02100, 0xF02120, nullptr, nullptr, TomGpuRegRead, TomGpuRegWrite},
      {0xF10000, 0xF20000, nullptr, nullptr, JerryRegRead, JerryRegWrite},
      {0xF1A100, 0xF1A120, nullptr, nullptr, dsp_page_read16, dsp_page_write16},
      {0xF1B000, 0xF1D000, dsp_ram_read8, dsp_ram_write8, dsp_ram_read16, dsp_ram_write16},
  };
  for (const range& r : ranges) {
    if (r.read8) fill_read8_pages(r.first, r.end, r.read8);
    if (r.write8) fill_write8_pages(r.first, r.end, r.write8);
    if (r.read16) fill_read16_pages(r.first, r.end, r.read16);
    if (r.write16) fill_write16_pages(r.first, r.end, r.write16);
  }
  return 0;
}

int initialise_vlx_common_memory() {
  uint8_t* ram = nullptr;
  if (map_physical(ram, ram_map_size, shared_memory::ram_physical, "initialise_vlx_common_memory: mmap ram: got (%p)\n") < 0) {
    return -1;
  }
  jaguar_ram = ram;
  std::memset(jaguar_ram, 0, ram_map_size);
  point_ram_ranges_at(jaguar_ram);
  return 0;
}

int map_anonymous_ram(uintptr_t host_address) {
  void* wanted = reinterpret_cast<void*>(host_address);
  void* ram = mmap(wanted, ram_map_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  jaguar_ram = static_cast<uint8_t*>(ram);
  std::printf("mmap ram: got (%p)\n", ram);
  std::fflush(stdout);
  if (ram != wanted) {
    std::printf("%s\n", std::string(73, '0').c_str());
    std::fflush(stdout);
    return -1;
  }
  point_ram_ranges_at(jaguar_ram);
  return 0;
}

uint32_t range_list_read16(uint32_t address, uint32_t* outcome) {
  for (const read16_range& r : read16_ranges) {
    if (r.first == 0xFFFFFFFF) break;
    if (address < r.first || address >= r.end) continue;
    if (r.handler == nullptr) {
      if (outcome) *outcome = range_memory;
      return r.host ? load_host_word(r.host, address - r.first) : 0;
    }
    if (outcome) *outcome = range_register;
    return 0;
  }
  if (outcome) *outcome = range_none;
  return 0;
}
