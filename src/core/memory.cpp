/*
 * Sets up the emulated bus: four handler tables, one entry per 256-byte page, for byte and word
 * reads and writes, plus an ordered list of word-read ranges that tells memory from registers.
 * Memory regions share one template that turns a bus address into an offset in a host buffer. The
 * RAM buffer comes from mmap, so one of the two RAM initialisers must succeed before a RAM handler
 * runs. initialise_fast_memory_map fills the tables from the bus map, and later ranges override
 * earlier ones on shared pages.
 */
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
  // Buffer is bound by reference, so each call reads the pointer as it is then and sees jaguar_ram
  // once mmap has set it. Masking with Size - 1 wraps offsets only when Size is a power of two, so
  // a region wider than its buffer repeats the buffer.
  static uint32_t read8(uint32_t address) { return load_host_byte(Buffer, (address - Base) & (Size - 1)); }
  static uint32_t read16(uint32_t address) { return load_host_word(Buffer, (address - Base) & (Size - 1)); }
  static void write8(uint32_t address, uint32_t value) {
    store_host_byte(Buffer, (address - Base) & (Size - 1), static_cast<uint8_t>(value));
  }
  static void write16(uint32_t address, uint32_t value) {
    store_host_word(Buffer, (address - Base) & (Size - 1), static_cast<uint16_t>(value));
  }
};

// Named pointers give the template a pointer object to bind to, which the arrays themselves are
// not.
uint8_t* rom_pointer = jaguar_rom;
uint8_t* gpu_ram_pointer = gpu_local_ram;
uint8_t* dsp_ram_pointer = dsp_local_ram;

using ram_region = memory_region<jaguar_ram, bus_map::ram.first, ram_size>;
using ram_mirror_region = memory_region<jaguar_ram, bus_map::ram_mirror.first, ram_size>;
using rom_region = memory_region<rom_pointer, bus_map::rom.first, rom_buffer_size>;
using gpu_ram_region = memory_region<gpu_ram_pointer, bus_map::gpu_ram.first, gpu_local_ram_size>;
using gpu_ram_alias_region = memory_region<gpu_ram_pointer, bus_map::gpu_ram_alias.first, gpu_local_ram_size>;
using dsp_ram_region = memory_region<dsp_ram_pointer, bus_map::dsp_ram.first, dsp_local_ram_size>;

constexpr uint32_t ram_map_size = ram_size;
// Physical offset that initialise_vlx_common_memory maps from dev_mem_fd.
constexpr off_t ram_physical_address = 0x2200000;

// RAM and its mirror enter read16_ranges with no host buffer, because RAM only exists after mmap;
// this fills both in.
void point_ram_ranges_at(uint8_t* ram) {
  for (read16_range& r : read16_ranges) {
    if (r.first == bus_map::ram.first || r.first == bus_map::ram_mirror.first) r.host = ram;
  }
}

}  // namespace

namespace {
constexpr read16_range memory_entry(bus_range r, uint8_t* host) { return {r.first, r.end, nullptr, host}; }
constexpr read16_range register_entry(bus_range r, bus_read_handler handler) { return {r.first, r.end, handler, nullptr}; }
}  // namespace

// range_list_read16 takes the first entry that contains the address, so each narrow range must
// precede the wider one around it: GPU and DSP RAM, the control pages and the blitter lie inside
// Tom's or Jerry's space, and tom_registers lies inside tom. An all-ones first marks the end.
std::array<read16_range, read16_range_count> read16_ranges = {{
    memory_entry(bus_map::ram, nullptr),
    memory_entry(bus_map::gpu_ram, gpu_local_ram),
    // Ahead of Tom's catch-all range, which would otherwise hide it.
    memory_entry(bus_map::gpu_ram_alias, gpu_local_ram),
    memory_entry(bus_map::dsp_ram, dsp_local_ram),
    memory_entry(bus_map::rom, jaguar_rom),
    register_entry(bus_map::dsp_control, JerryDspRegRead),
    register_entry(bus_map::gpu_control, TomGpuRegRead),
    register_entry(bus_map::blitter, BlitterRegRead),
    register_entry(bus_map::tom_registers, TomRegRead),
    register_entry(bus_map::tom, TomClutRead),
    register_entry(bus_map::jerry, JerryRegRead),
    register_entry(bus_map::cd_unit, CD_read),
    memory_entry(bus_map::ram_mirror, nullptr),
    {0xFFFFFFFF, 0, nullptr, nullptr},
}};

// Out-of-line wrappers give the page tables a plain function pointer for each region and access
// size.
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
// ROM is read-only on the bus, so its writes are discarded.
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
// Every page's default: reads give 0 and writes are dropped.
uint32_t unmapped_read8(uint32_t) { return 0; }
uint32_t unmapped_read16(uint32_t) { return 0; }
void unmapped_write8(uint32_t, uint32_t) {}
void unmapped_write16(uint32_t, uint32_t) {}

// The tom_registers fill claims all of page 0xF000, so this splits it: addresses below 0xF000E4 go
// to Tom's registers and the rest to the palette handler.
uint32_t tom_page_read16(uint32_t a) { return a < bus_map::tom_registers.end ? TomRegRead(a) : TomClutRead(a); }
void tom_page_write16(uint32_t a, uint32_t v) {
  if (a < bus_map::tom_registers.end) {
    TomRegWrite(a, v);
  } else {
    TomClutWrite(a, v);
  }
}

namespace {
bool is_audio_serial_register(uint32_t a) { return a >= bus_map::audio_serial.first && a < bus_map::audio_serial.end; }
}  // namespace

// The dsp_control fill claims page 0xF1A1, which also holds Jerry's audio serial registers at
// 0xF1A148 to 0xF1A157; those go to Jerry, and everything else on the page goes to the DSP.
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

// Byte writer for the CD unit and device pages that no RAM region overrides: any such write ends
// the process unless it falls in 0xF02F01 to 0xF02FFF.
void reject_byte_write(uint32_t a, uint32_t) {
  if (a >= bus_map::byte_writes_ignored.first && a < bus_map::byte_writes_ignored.end) return;
  std::exit(-1);
}

namespace {
template <typename Handler>
void fill_pages(std::array<Handler, bus_page_count>& table, uint32_t first, uint32_t end, Handler handler) {
  // An empty or inverted range marks nothing. Otherwise every page the range touches, even in
  // part, gets the handler; for example, the blitter's 0xF02200 to 0xF022A0 claims the whole of
  // page 0xF022.
  if (end <= first) return;
  for (uint32_t page = first >> 8; page <= (end - 1) >> 8; ++page) table[page] = handler;
}
}  // namespace

void fill_read8_pages(uint32_t first, uint32_t end, bus_read_handler h) { fill_pages(read8_pages, first, end, h); }
void fill_write8_pages(uint32_t first, uint32_t end, bus_write_handler h) { fill_pages(write8_pages, first, end, h); }
void fill_read16_pages(uint32_t first, uint32_t end, bus_read_handler h) { fill_pages(read16_pages, first, end, h); }
void fill_write16_pages(uint32_t first, uint32_t end, bus_write_handler h) { fill_pages(write16_pages, first, end, h); }

int initialise_fast_memory_map() {
  // Every page starts unmapped, so holes read 0 and ignore writes.
  read8_pages.fill(unmapped_read8);
  write8_pages.fill(unmapped_write8);
  read16_pages.fill(unmapped_read16);
  write16_pages.fill(unmapped_write16);

  struct range {
    bus_range where;
    bus_read_handler read8;
    bus_write_handler write8;
    bus_read_handler read16;
    bus_write_handler write16;
  };
  // Each range overwrites earlier ones on shared pages, and a null handler keeps what is already
  // there. Device pages therefore keep reject_byte_write unless a RAM region sets byte access, and
  // the CD unit's page keeps the ROM's byte reader while its byte writes are rejected.
  static constexpr range ranges[] = {
      {bus_map::ram, ram_read8, ram_write8, ram_read16, ram_write16},
      {bus_map::ram_mirror, ram_mirror_read8, ram_mirror_write8, ram_mirror_read16, ram_mirror_write16},
      {bus_map::rom, rom_read8, rom_write8, rom_read16, rom_write16},
      {bus_map::cd_unit, nullptr, reject_byte_write, CD_read, CD_write},
      {bus_map::devices, nullptr, reject_byte_write, nullptr, nullptr},
      {bus_map::tom, nullptr, nullptr, TomClutRead, TomClutWrite},
      {bus_map::tom_registers, nullptr, nullptr, tom_page_read16, tom_page_write16},
      {bus_map::gpu_ram, gpu_ram_read8, gpu_ram_write8, gpu_ram_read16, gpu_ram_write16},
      {bus_map::gpu_ram_alias, gpu_ram_alias_read8, gpu_ram_alias_write8, gpu_ram_alias_read16, gpu_ram_alias_write16},
      {bus_map::blitter, nullptr, nullptr, BlitterRegRead, BlitterRegWrite},
      {bus_map::gpu_control, nullptr, nullptr, TomGpuRegRead, TomGpuRegWrite},
      {bus_map::jerry, nullptr, nullptr, JerryRegRead, JerryRegWrite},
      {bus_map::dsp_control, nullptr, nullptr, dsp_page_read16, dsp_page_write16},
      {bus_map::dsp_ram, dsp_ram_read8, dsp_ram_write8, dsp_ram_read16, dsp_ram_write16},
  };
  for (const range& r : ranges) {
    const auto [first, end] = r.where;
    if (r.read8) fill_read8_pages(first, end, r.read8);
    if (r.write8) fill_write8_pages(first, end, r.write8);
    if (r.read16) fill_read16_pages(first, end, r.read16);
    if (r.write16) fill_write16_pages(first, end, r.write16);
  }
  return 0;
}

int initialise_vlx_common_memory() {
  // The shared mapping of the device file exposes ram_size bytes at that physical offset. On
  // failure the function returns -1 and leaves jaguar_ram unchanged.
  void* ram = mmap(nullptr, ram_map_size, PROT_READ | PROT_WRITE, MAP_SHARED, dev_mem_fd, ram_physical_address);
  std::printf("initialise_vlx_common_memory: mmap ram: got (%p)\n", ram);
  std::fflush(stdout);
  if (ram == MAP_FAILED) {
    std::printf("mmap failed!\n");
    std::fflush(stdout);
    return -1;
  }
  jaguar_ram = static_cast<uint8_t*>(ram);
  std::memset(jaguar_ram, 0, ram_map_size);
  point_ram_ranges_at(jaguar_ram);
  return 0;
}

int map_anonymous_ram(uintptr_t host_address) {
  void* wanted = reinterpret_cast<void*>(host_address);
  // Without MAP_FIXED, host_address is only a hint, so the kernel may place the mapping elsewhere;
  // that outcome, or a failed mapping, returns -1. Anonymous memory starts zeroed, so no clear is
  // needed.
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

// Walks read16_ranges in order and, if outcome is given, reports whether the address is memory, a
// register or neither. Memory returns the word at the offset from the range's base, or 0 while its
// buffer is unset; registers return 0 without calling the handler.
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
