/*
 * Unit tests for the 24-bit bus: the page handler tables built by initialise_fast_memory_map, the
 * byte and word conventions, the RAM mirror and GPU alias, ROM and unmapped defaults, boundary
 * accesses, byte-write rejection on device pages, and range_list_read16. The tables, RAM pointers
 * and local RAMs are globals shared across tests. So the fixture rebuilds the map over a fresh
 * zeroed buffer each time, and any test that writes jaguar_rom or gpu_local_ram puts those bytes
 * back to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blitter/blitter.h"
#include "core/memory.h"
#include "jerry/jerry.h"
#include "tom/tom.h"

namespace {

// Main RAM on an ordinary buffer in place of the shared mapping.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    // The ranges at 0x000000 and 0x200000 are pointed at the test buffer before the tables are
    // built, so main RAM and its mirror see the same bytes.
    for (read16_range& r : read16_ranges) {
      if (r.first == 0x000000 || r.first == 0x200000) r.host = jaguar_ram;
    }
    initialise_fast_memory_map();
  }
  std::vector<uint8_t> ram;
};

// The map as an independent list of (first page, last page, handlers).
struct expected_pages {
  // Inclusive page numbers; a page is the address shifted right by 8, so 0xF03000 falls in page
  // 0xF030.
  uint32_t first, last;
  bus_read_handler read8;
  bus_write_handler write8;
  bus_read_handler read16;
  bus_write_handler write16;
};

// Rows must follow each other without a gap and end at bus_page_count. The single pages 0xDFFF,
// 0xF000, 0xF021, 0xF022 and 0xF1A1 split the ranges around them.
const expected_pages expected_map[] = {
    {0x0000, 0x1FFF, ram_read8, ram_write8, ram_read16, ram_write16},
    {0x2000, 0x3FFF, ram_mirror_read8, ram_mirror_write8, ram_mirror_read16, ram_mirror_write16},
    {0x4000, 0x7FFF, unmapped_read8, unmapped_write8, unmapped_read16, unmapped_write16},
    {0x8000, 0xDFFE, rom_read8, rom_write8, rom_read16, rom_write16},
    {0xDFFF, 0xDFFF, rom_read8, reject_byte_write, CD_read, CD_write},
    {0xE000, 0xEFFF, unmapped_read8, unmapped_write8, unmapped_read16, unmapped_write16},
    {0xF000, 0xF000, unmapped_read8, reject_byte_write, tom_page_read16, tom_page_write16},
    {0xF001, 0xF020, unmapped_read8, reject_byte_write, TomClutRead, TomClutWrite},
    {0xF021, 0xF021, unmapped_read8, reject_byte_write, TomGpuRegRead, TomGpuRegWrite},
    {0xF022, 0xF022, unmapped_read8, reject_byte_write, BlitterRegRead, BlitterRegWrite},
    {0xF023, 0xF02F, unmapped_read8, reject_byte_write, TomClutRead, TomClutWrite},
    {0xF030, 0xF03F, gpu_ram_read8, gpu_ram_write8, gpu_ram_read16, gpu_ram_write16},
    {0xF040, 0xF0AF, unmapped_read8, reject_byte_write, TomClutRead, TomClutWrite},
    {0xF0B0, 0xF0BF, gpu_ram_alias_read8, gpu_ram_alias_write8, gpu_ram_alias_read16, gpu_ram_alias_write16},
    {0xF0C0, 0xF0FF, unmapped_read8, reject_byte_write, TomClutRead, TomClutWrite},
    {0xF100, 0xF1A0, unmapped_read8, reject_byte_write, JerryRegRead, JerryRegWrite},
    {0xF1A1, 0xF1A1, unmapped_read8, reject_byte_write, dsp_page_read16, dsp_page_write16},
    {0xF1A2, 0xF1AF, unmapped_read8, reject_byte_write, JerryRegRead, JerryRegWrite},
    {0xF1B0, 0xF1CF, dsp_ram_read8, dsp_ram_write8, dsp_ram_read16, dsp_ram_write16},
    {0xF1D0, 0xF1FF, unmapped_read8, reject_byte_write, JerryRegRead, JerryRegWrite},
    {0xF200, 0xFFFF, unmapped_read8, unmapped_write8, unmapped_read16, unmapped_write16},
};

TEST_F(MemoryTest, PageTablesMatchTheMap) {
  // next_page carries each row's last page plus one, so a gap or overlap fails the first assertion
  // and a short map fails the last.
  uint32_t next_page = 0;
  for (const expected_pages& e : expected_map) {
    ASSERT_EQ(e.first, next_page) << "gap in the expected map";
    for (uint32_t page = e.first; page <= e.last; ++page) {
      SCOPED_TRACE(::testing::Message() << "page 0x" << std::hex << page);
      EXPECT_EQ(read8_pages[page], e.read8);
      EXPECT_EQ(write8_pages[page], e.write8);
      EXPECT_EQ(read16_pages[page], e.read16);
      EXPECT_EQ(write16_pages[page], e.write16);
    }
    next_page = e.last + 1;
  }
  EXPECT_EQ(next_page, bus_page_count);
}

TEST_F(MemoryTest, WordAndByteConvention) {
  bus_write16(0x000010, 0x1234);
  EXPECT_EQ(bus_read16(0x000010), 0x1234u);
  // A word read at an odd address gives the word at the even address below it, and byte reads are
  // big-endian: 0x10 holds 0x12.
  EXPECT_EQ(bus_read16(0x000011), 0x1234u);
  EXPECT_EQ(bus_read8(0x000010), 0x12u);
  EXPECT_EQ(bus_read8(0x000011), 0x34u);
  bus_write8(0x000013, 0xAB);
  EXPECT_EQ(bus_read16(0x000012), 0x00ABu);
  // Host order: the console's high byte is the host u16's high byte.
  EXPECT_EQ(ram[0x10], 0x34);
  EXPECT_EQ(ram[0x11], 0x12);
}

TEST_F(MemoryTest, MirrorSharesMainRam) {
  bus_write16(0x200010, 0xBEEF);
  EXPECT_EQ(bus_read16(0x000010), 0xBEEFu);
  bus_write16(0x000020, 0xCAFE);
  EXPECT_EQ(bus_read16(0x200020), 0xCAFEu);
}

TEST_F(MemoryTest, LocalRamsAndGpuAlias) {
  bus_write16(0xF03000, 0x1111);
  EXPECT_EQ(bus_read16(0xF0B000), 0x1111u);
  bus_write16(0xF0B002, 0x2222);
  EXPECT_EQ(bus_read16(0xF03002), 0x2222u);
  bus_write32(0xF1B000, 0x12345678);
  EXPECT_EQ(bus_read32(0xF1B000), 0x12345678u);
  EXPECT_EQ(bus_read8(0xF1B003), 0x78u);
}

TEST_F(MemoryTest, RomIgnoresWritesAndReadsZeroPastImage) {
  // Writes of either width must leave 0x1234 in place; the bytes are cleared at the end because
  // jaguar_rom is global.
  jaguar_rom[0] = 0x34;
  jaguar_rom[1] = 0x12;
  bus_write16(0x800000, 0xFFFF);
  bus_write8(0x800000, 0xFF);
  EXPECT_EQ(bus_read16(0x800000), 0x1234u);
  EXPECT_EQ(bus_read16(0xC00000), 0u);
  EXPECT_EQ(bus_read16(0xDFFEFE), 0u);
  EXPECT_EQ(bus_read8(0xDFFFFF), 0u);
  jaguar_rom[0] = jaguar_rom[1] = 0;
}

TEST_F(MemoryTest, DefaultsAndDeviceByteReads) {
  for (uint32_t address : {0x400000u, 0xE00000u, 0xF20000u}) {
    bus_write16(address, 0x5555);
    EXPECT_EQ(bus_read16(address), 0u);
  }
  bus_write8(0xE00000, 0x55);
  for (uint32_t address : {0xF00000u, 0xF02200u, 0xF10020u, 0xF1A100u, 0xDFFF00u}) {
    EXPECT_EQ(bus_read8(address), 0u) << std::hex << address;
  }
}

// The long access at each region's last word, and the 24-bit reduction:
// the second half stays inside the host buffer (run under the sanitizers).
TEST_F(MemoryTest, BoundaryAccessesStayInsideBuffers) {
  const uint32_t last_words[] = {0x1FFFFE, 0x3FFFFE, 0xF03FFE, 0xF0BFFE, 0xF1CFFE, 0xDFFEFE, 0xC00000, 0xFFFFFE};
  for (uint32_t address : last_words) {
    bus_write32(address, 0xA5A5A5A5);
    (void)bus_read32(address);
    (void)bus_read8(address + 1);
  }
  // 0x01000010 and 0xFF000010 both reduce to 0x000010, and the long read at 0x0100000E takes its
  // low half from that same word.
  bus_write16(0x01000010, 0x4321);  // bits 24-31 are dropped
  EXPECT_EQ(bus_read16(0xFF000010), 0x4321u);
  EXPECT_EQ(bus_read32(0x0100000E) & 0xFFFF, 0x4321u);
}

using MemoryDeathTest = MemoryTest;

TEST_F(MemoryDeathTest, ByteWritesToDevicePages) {
  // The test expects these odd-address byte writes on a device page to return, while each even
  // address below ends the process with status 255.
  bus_write8(0xF02F01, 1);
  bus_write8(0xF02FFF, 1);
  for (uint32_t address : {0xF02F00u, 0xF1A150u, 0xF00000u, 0xDFFF00u, 0xF10000u}) {
    EXPECT_EXIT(bus_write8(address, 1), ::testing::ExitedWithCode(255), "") << std::hex << address;
  }
}

TEST_F(MemoryTest, RangeListReads) {
  bus_write16(0x000100, 0x1357);
  gpu_local_ram[2] = 0x22;
  gpu_local_ram[3] = 0x11;
  struct range_case {
    uint32_t address;
    uint32_t outcome;
    uint32_t value;
  };
  // 0xF03003 and 0xF0B002 both read gpu_local_ram bytes 2 and 3 as 0x1122, in host little-endian
  // order. Register pages report range_register with value 0 and unmapped ones range_none; the CD
  // page 0xDFFF counts as memory reading 0.
  const range_case cases[] = {
      {0x000100, range_memory, 0x1357},   {0x000101, range_memory, 0x1357},
      {0x200100, range_memory, 0x1357},   {0xF0B002, range_memory, 0x1122},
      {0xF03003, range_memory, 0x1122},   {0xF02200, range_register, 0},
      {0xF00000, range_register, 0},      {0xF1A100, range_register, 0},
      {0xDFFF10, range_memory, 0},        {0x400000, range_none, 0},
      {0xE00000, range_none, 0},
  };
  for (const range_case& c : cases) {
    // Starts at 99 so the check sees what the call wrote.
    uint32_t outcome = 99;
    EXPECT_EQ(range_list_read16(c.address, &outcome), c.value) << std::hex << c.address;
    EXPECT_EQ(outcome, c.outcome) << std::hex << c.address;
  }
  EXPECT_EQ(range_list_read16(0x000100, nullptr), 0x1357u);
  gpu_local_ram[2] = gpu_local_ram[3] = 0;
}

TEST_F(MemoryTest, FillPagesWithEmptyRangeStoresNothing) {
  // The end is exclusive: an empty range changes no page, and a one-byte range fills only page
  // 0x4000.
  fill_read16_pages(0x400000, 0x400000, rom_read16);
  EXPECT_EQ(read16_pages[0x4000], unmapped_read16);
  fill_read16_pages(0x400000, 0x400001, rom_read16);
  EXPECT_EQ(read16_pages[0x4000], rom_read16);
  EXPECT_EQ(read16_pages[0x4001], unmapped_read16);
}

}  // namespace
