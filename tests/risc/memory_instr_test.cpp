// LOADB, LOADW, STOREB, STOREW and the five LOAD and STORE forms: byte
// order, the offset forms, page boundaries, device pages with recording
// handlers, and the cases that end the process.
#include <vector>

#include "risc/instr_test_support.h"
#include "risc_fixture.h"

using instr_test::word;

namespace {

// One access as a recording page handler saw it.
struct access {
  int page_tag;  // which recorder: 0 the page of the first address, 1 the next
  uint32_t address;
  uint32_t value;
  bool operator==(const access&) const = default;
};
std::vector<access> accesses;
uint32_t read_result = 0;
void (*on_access)() = nullptr;

template <int Tag>
uint32_t record_read(uint32_t address) {
  accesses.push_back({Tag, address, 0});
  if (on_access) on_access();
  return read_result + static_cast<uint32_t>(accesses.size());
}
template <int Tag>
void record_write(uint32_t address, uint32_t value) {
  accesses.push_back({Tag, address, value});
  if (on_access) on_access();
}

class MemoryInstr : public RiscTest {
 protected:
  void SetUp() override {
    RiscTest::SetUp();
    accesses.clear();
    read_result = 0;
    on_access = nullptr;
    s = &gpu_state;
    s->pc = 0xF03100;
  }
  void TearDown() override { on_access = nullptr; }

  // Recorders on the page of `address` (tag 0) and the page after (tag 1).
  static void record_pages(uint32_t address) {
    const uint32_t page = (address & 0xFFFFFF) >> 8;
    read16_pages[page] = record_read<0>;
    write16_pages[page] = record_write<0>;
    if (page + 1 < bus_page_count) {
      read16_pages[page + 1] = record_read<1>;
      write16_pages[page + 1] = record_write<1>;
    }
  }
  void run(uint16_t w) { instr_test::run_word(*s, w); }
  static uint16_t ram_word(uint32_t a) { return load_host_word(jaguar_ram, a); }
  static void set_ram_word(uint32_t a, uint16_t v) { store_host_word(jaguar_ram, a, v); }

  JagRISCState* s;
};

constexpr uint16_t loadb(unsigned s, unsigned d) { return word(39, s, d); }
constexpr uint16_t loadw(unsigned s, unsigned d) { return word(40, s, d); }
constexpr uint16_t load(unsigned s, unsigned d) { return word(41, s, d); }
constexpr uint16_t storeb(unsigned s, unsigned d) { return word(45, s, d); }
constexpr uint16_t storew(unsigned s, unsigned d) { return word(46, s, d); }
constexpr uint16_t store(unsigned s, unsigned d) { return word(47, s, d); }

TEST_F(MemoryInstr, ByteAndWordLoadsFollowTheBigEndianWords) {
  set_ram_word(0x1000, 0x1234);
  set_ram_word(0x1002, 0xFF80);
  const struct {
    uint16_t w;
    uint32_t address, value;
  } table[] = {
      {loadb(1, 3), 0x1000, 0x12},       {loadb(1, 3), 0x1001, 0x34},       {loadw(1, 3), 0x1000, 0x1234},
      {loadw(1, 3), 0x1001, 0x1234},     {loadb(1, 3), 0x1002, 0xFF},       {loadw(1, 3), 0x1002, 0xFF80},
      {loadb(1, 3), 0x201001, 0x34},     {loadw(1, 3), 0x201000, 0x1234},   {loadw(1, 3), 0x400000, 0},
      {loadb(1, 3), 0x400000, 0},        {loadb(1, 3), 0xF02100, 0},        {loadb(1, 3), 0xF14000, 0},
      {loadw(1, 3), 0xFF001000, 0x1234}, {loadb(1, 3), 0x80001001, 0x34},
  };
  for (const auto& t : table) {
    s->regs[1] = t.address;
    s->regs[3] = 0xDEADBEEF;
    s->z_flag = s->c_flag = s->n_flag = 1;
    run(t.w);
    EXPECT_EQ(s->regs[3], t.value) << std::hex << t.w << " at " << t.address;
    EXPECT_EQ(s->regs[1], t.address);
    EXPECT_EQ(s->z_flag + s->c_flag + s->n_flag, 3);
  }
  // The address register as destination, and the GPU RAM's second window.
  s->regs[5] = 0x1001;
  run(loadb(5, 5));
  EXPECT_EQ(s->regs[5], 0x34u);
  store_host_word(gpu_local_ram, 0x10, 0xBEEF);
  s->regs[1] = 0xF0B010;
  run(loadw(1, 2));
  EXPECT_EQ(s->regs[2], 0xBEEFu);
}

TEST_F(MemoryInstr, WordLoadKeepsBitsFifteenToZeroOfADeviceResult) {
  record_pages(0xF02120);
  read_result = 0xABCD1230;
  s->regs[1] = 0xF02120;
  run(loadw(1, 3));
  EXPECT_EQ(s->regs[3], 0x1231u);
  EXPECT_EQ(accesses, (std::vector<access>{{0, 0xF02120, 0}}));
}

TEST_F(MemoryInstr, ByteAndWordStores) {
  set_ram_word(0x1000, 0x5555);
  set_ram_word(0x1002, 0x6666);
  s->regs[1] = 0x1001;
  s->regs[3] = 0xABCD1234;
  run(storew(1, 3));
  EXPECT_EQ(ram_word(0x1000), 0x1234);
  EXPECT_EQ(ram_word(0x1002), 0x6666);
  EXPECT_EQ(s->regs[3], 0xABCD1234u);

  s->regs[3] = 0x1FF;
  s->regs[1] = 0x1000;
  run(storeb(1, 3));
  EXPECT_EQ(ram_word(0x1000), 0xFF34);
  s->regs[1] = 0x1001;
  set_ram_word(0x1000, 0x1234);
  run(storeb(1, 3));
  EXPECT_EQ(ram_word(0x1000), 0x12FF);

  s->regs[5] = 0x1234;
  run(storew(5, 5));
  EXPECT_EQ(ram_word(0x1234), 0x1234);
  run(storeb(5, 5));
  EXPECT_EQ(ram_word(0x1234), 0x3434);

  // The mirror, the GPU RAM windows, the ROM and an unclaimed page.
  s->regs[1] = 0x202000;
  s->regs[3] = 0x7777;
  run(storew(1, 3));
  EXPECT_EQ(ram_word(0x2000), 0x7777);
  s->regs[1] = 0xF03000;
  run(storeb(1, 3));
  s->regs[1] = 0xF0B000;
  run(loadb(1, 4));
  EXPECT_EQ(s->regs[4], 0x77u);
  for (uint32_t a : {0x800000u, 0x400000u}) {
    s->regs[1] = a;
    run(storew(1, 3));
    run(loadw(1, 4));
    EXPECT_EQ(s->regs[4], 0u) << std::hex << a;
  }
  // Bits 31-24 of the address are dropped.
  s->regs[1] = 0x05003000;
  s->regs[3] = 0x4321;
  run(storew(1, 3));
  EXPECT_EQ(ram_word(0x3000), 0x4321);
}

TEST_F(MemoryInstr, WordStoreHandsTheWriterSixteenBitsOnly) {
  record_pages(0xF1A150);
  s->regs[1] = 0xF1A150;
  s->regs[3] = 0x10001;
  run(storew(1, 3));
  EXPECT_EQ(accesses, (std::vector<access>{{0, 0xF1A150, 1}}));
}

TEST_F(MemoryInstr, ByteStoresToDevicePages) {
  for (uint32_t a : {0xF02F01u, 0xF02FFFu}) {
    s->regs[1] = a;
    s->regs[3] = 0xFF;
    run(storeb(1, 3));  // ignored
  }
  for (uint32_t a : {0xF02F00u, 0xF02100u, 0xF14000u, 0xDFFF00u}) {
    EXPECT_EXIT(
        {
          s->regs[1] = a;
          run(storeb(1, 3));
        },
        testing::ExitedWithCode(255), "^$")
        << std::hex << a;
  }
}

TEST_F(MemoryInstr, LongLoadsReadTheHighHalfFromTheLowerAddress) {
  set_ram_word(0x100, 0x1234);
  set_ram_word(0x102, 0x5678);
  set_ram_word(0x104, 0x9ABC);
  set_ram_word(0x1FE, 0x0F0F);
  set_ram_word(0x200, 0xF0F0);
  const struct {
    uint32_t address, value;
  } table[] = {
      {0x100, 0x12345678},    {0x101, 0x12345678}, {0x102, 0x56789ABC},     {0x1FE, 0x0F0FF0F0},
      {0x200100, 0x12345678}, {0x500000, 0},       {0xFF000100, 0x12345678},
  };
  for (const auto& t : table) {
    s->regs[1] = t.address;
    s->z_flag = s->c_flag = s->n_flag = 0;
    run(load(1, 3));
    EXPECT_EQ(s->regs[3], t.value) << std::hex << t.address;
    EXPECT_EQ(s->z_flag + s->c_flag + s->n_flag, 0);
  }
  s->regs[5] = 0x100;
  run(load(5, 5));
  EXPECT_EQ(s->regs[5], 0x12345678u);
  store_host_word(gpu_local_ram, 0x1FE, 0xAAAA);
  store_host_word(gpu_local_ram, 0x200, 0xBBBB);
  s->regs[1] = 0xF031FE;
  run(load(1, 2));
  EXPECT_EQ(s->regs[2], 0xAAAABBBBu);
  s->regs[1] = 0xF0B1FE;
  run(load(1, 2));
  EXPECT_EQ(s->regs[2], 0xAAAABBBBu);
}

TEST_F(MemoryInstr, LongReadMakesBothCallsThroughThePageOfTheAddress) {
  record_pages(0x7FFE);
  s->regs[1] = 0x7FFE;
  s->regs[3] = 0x11111111;
  // The destination is written only after both reads.
  on_access = [] { EXPECT_EQ(gpu_state.regs[3], 0x11111111u); };
  read_result = 0xFFFF0000;
  run(load(1, 3));
  EXPECT_EQ(accesses, (std::vector<access>{{0, 0x7FFE, 0}, {0, 0x8000, 0}}));
  EXPECT_EQ(s->regs[3], 0x00010002u);  // bits above 15 of each half dropped
  // The last word of main RAM: the low half stays inside main RAM's buffer.
  initialise_fast_memory_map();
  set_ram_word(0x1FFFFE, 0xCAFE);
  set_ram_word(0x000000, 0xF00D);
  s->regs[1] = 0x1FFFFE;
  run(load(1, 3));
  EXPECT_EQ(s->regs[3] >> 16, 0xCAFEu);
  EXPECT_EQ(s->regs[3] & 0xFFFF, 0xF00Du);
}

// A long access at the last word of a region: the high half is the
// region's last word; the low half stays inside the region's buffer.
TEST_F(MemoryInstr, LongAccessesAtTheEndOfARegionStayInsideItsBuffer) {
  const struct {
    uint32_t address;
    uint8_t* buffer;
    uint32_t size;
    bool writable;
  } regions[] = {
      {0x1FFFFE, jaguar_ram, ram_size, true},           {0x3FFFFF, jaguar_ram, ram_size, true},
      {0xF03FFE, gpu_local_ram, gpu_local_ram_size, true}, {0xF0BFFF, gpu_local_ram, gpu_local_ram_size, true},
      {0xF1CFFE, dsp_local_ram, dsp_local_ram_size, true}, {0xBFFFFE, jaguar_rom, rom_image_size, false},
  };
  for (const auto& r : regions) {
    store_host_word(r.buffer, r.size - 2, 0xC0DE);
    s->regs[1] = r.address;
    run(load(1, 3));
    EXPECT_EQ(s->regs[3] >> 16, 0xC0DEu) << std::hex << r.address;
    s->regs[3] = 0x11112222;
    run(store(1, 3));
    EXPECT_EQ(load_host_word(r.buffer, r.size - 2), r.writable ? 0x1111 : 0xC0DE) << std::hex << r.address;
    store_host_word(r.buffer, r.size - 2, 0);
  }
}

// Long loads with offsets: the address each form reads at.
TEST_F(MemoryInstr, LongLoadAddressForms) {
  const struct {
    uint16_t w;
    std::vector<std::pair<int, uint32_t>> regs;
    uint32_t address;
  } table[] = {
      {word(43, 0, 0), {{14, 0x1000}}, 0x1080},
      {word(43, 1, 3), {{14, 0x1000}}, 0x1004},
      {word(43, 31, 3), {{14, 0x1000}, {15, 0x5000}}, 0x107C},
      {word(44, 0, 5), {{15, 0xFFFFFFC0}}, 0x40},
      {word(44, 1, 3), {{14, 0x9000}, {15, 0x1002}}, 0x1006},
      {word(43, 1, 14), {{14, 0x1000}}, 0x1004},
      {word(58, 1, 3), {{14, 0x1000}, {1, 0}}, 0x1000},
      {word(59, 4, 1), {{15, 0xF1B100}, {4, 0xFFFFFF00}}, 0xF1B000},
      {word(58, 9, 2), {{14, 0x80000000}, {9, 0x80F03000}}, 0xF03000},
      {word(58, 14, 2), {{14, 0x800}}, 0x1000},
      {word(58, 15, 2), {{14, 0x800}, {15, 0x10}}, 0x810},
      {word(59, 14, 2), {{14, 0x800}, {15, 0x10}}, 0x810},
      {word(59, 7, 7), {{15, 0x2000}, {7, 0x20}}, 0x2020},
      {word(58, 2, 14), {{14, 0x2000}, {2, 0x44}}, 0x2044},
  };
  for (const auto& t : table) {
    accesses.clear();
    initialise_fast_memory_map();
    record_pages(t.address);
    for (const auto& [r, v] : t.regs) s->regs[r] = v;
    run(t.w);
    EXPECT_EQ(accesses, (std::vector<access>{{0, t.address, 0}, {0, t.address + 2, 0}})) << std::hex << t.w;
    EXPECT_EQ(s->regs[t.w & 31], 0x00010002u) << std::hex << t.w;
  }
}

TEST_F(MemoryInstr, LongStoresWriteTheHighHalfFirst) {
  s->regs[1] = 0x1000;
  s->regs[3] = 0x12345678;
  run(store(1, 3));
  EXPECT_EQ(ram_word(0x1000), 0x1234);
  EXPECT_EQ(ram_word(0x1002), 0x5678);
  s->regs[5] = 0x2004;
  run(store(5, 5));
  EXPECT_EQ(ram_word(0x2004), 0x0000);
  EXPECT_EQ(ram_word(0x2006), 0x2004);
  s->regs[1] = 0x3001;  // memory pages ignore bit 0
  run(store(1, 3));
  EXPECT_EQ(ram_word(0x3000), 0x1234);
  EXPECT_EQ(ram_word(0x3002), 0x5678);
  s->regs[1] = 0xF0B010;
  run(store(1, 3));
  EXPECT_EQ(load_host_word(gpu_local_ram, 0x10), 0x1234);
  EXPECT_EQ(load_host_word(gpu_local_ram, 0x12), 0x5678);
  // The last word of main RAM: the low half stays inside main RAM's buffer.
  s->regs[1] = 0x1FFFFE;
  run(store(1, 3));
  EXPECT_EQ(ram_word(0x1FFFFE), 0x1234);
  EXPECT_EQ(ram_word(0x000000), 0x5678);
}

TEST_F(MemoryInstr, LongStoreTakesAddressAndValueBeforeTheFirstWrite) {
  record_pages(0xF021FE);
  s->regs[1] = 0xF021FE;
  s->regs[3] = 0xAAAA5555;
  // A first write that exchanges the banks changes neither the second
  // write's address nor its value.
  on_access = [] {
    for (uint32_t& r : gpu_state.regs) r = 0;
    on_access = nullptr;
  };
  run(store(1, 3));
  EXPECT_EQ(accesses, (std::vector<access>{{0, 0xF021FE, 0xAAAA}, {0, 0xF02200, 0x5555}}));
}

TEST_F(MemoryInstr, LongStoreAddressForms) {
  const struct {
    uint16_t w;
    std::vector<std::pair<int, uint32_t>> regs;
    uint32_t address, value;
  } table[] = {
      {0xC400, {{14, 0xF03000}, {0, 0x11112222}}, 0xF03080, 0x11112222},
      {0xC7E0, {{14, 0xF03000}, {0, 0x11112222}}, 0xF0307C, 0x11112222},
      {0xC423, {{14, 0x1000}, {3, 0x33334444}}, 0x1004, 0x33334444},
      {0xC81F, {{14, 0x9999}, {15, 0x2000}, {31, 0x5}}, 0x2080, 5},
      {0xC823, {{15, 0xFFFFFFFC}, {3, 0x33334444}}, 0x0, 0x33334444},
      {0xC400, {{14, 0xFFFFFF80}, {0, 7}}, 0x0, 7},
      {0xC42E, {{14, 0x1000}}, 0x1004, 0x1000},
      {0xC82F, {{15, 0xF1B100}}, 0xF1B104, 0xF1B100},
      {0xC423, {{14, 0x1002}, {3, 9}}, 0x1006, 9},
      {0xF0A0, {{14, 0xF03000}, {5, 0x10}, {0, 0xA}}, 0xF03010, 0xA},
      {0xF0A0, {{14, 0xF03100}, {5, 0xFFFFFFF0}, {0, 0xA}}, 0xF030F0, 0xA},
      {0xF4A0, {{15, 0x80000000}, {5, 0x80F03000}, {0, 0xA}}, 0xF03000, 0xA},
      {0xF1E0, {{14, 0x100}, {15, 0x20}, {0, 0xB}}, 0x120, 0xB},
      {0xF5C0, {{14, 0x100}, {15, 0x20}, {0, 0xB}}, 0x120, 0xB},
      {0xF1C0, {{14, 0x781800}, {0, 0xC}}, 0xF03000, 0xC},
      {0xF5E0, {{15, 0x80000001}, {0, 0xC}}, 0x2, 0xC},
      {0xF0AE, {{14, 0x1000}, {5, 0x20}}, 0x1020, 0x1000},
      {0xF0A5, {{14, 0x1000}, {5, 0x20}}, 0x1020, 0x20},
      {0xF1CE, {{14, 0x1000}}, 0x2000, 0x1000},
  };
  for (const auto& t : table) {
    accesses.clear();
    initialise_fast_memory_map();
    record_pages(t.address);
    for (const auto& [r, v] : t.regs) s->regs[r] = v;
    const JagRISCState before = *s;
    run(t.w);
    EXPECT_EQ(accesses, (std::vector<access>{{0, t.address, t.value >> 16}, {0, t.address + 2, t.value & 0xFFFF}}))
        << std::hex << t.w;
    for (int r = 0; r < 32; ++r) EXPECT_EQ(s->regs[r], before.regs[r]) << std::hex << t.w;
  }
}

// A store into the running processor's own control registers takes effect
// before the next fetch. The GPU window page forwards to the control
// registers here, as Tom's window handler does.
void gpu_window_write(uint32_t address, uint32_t value) { JagRISC_regwrite(&gpu_state, address & 0x3F, value); }

TEST_F(MemoryInstr, StoresIntoTheOwnControlRegistersActBeforeTheNextFetch) {
  write16_pages[0xF021] = gpu_window_write;
  // STOREW R03,(R01) with R01 = CTRL low and R03 = 0: GO clears, the run
  // stops after the store.
  put_words(0xF03000, {storew(1, 3), 0x0823 /* ADDQ #1,R03 */});
  s->regs[1] = 0xF02116;
  s->regs[3] = 0;
  run_at(s, 0xF03000, 10);
  EXPECT_EQ(s->ctrl & risc_ctrl_go, 0u);
  EXPECT_EQ(s->pc, 0xF03002u);
  EXPECT_EQ(s->regs[3], 0u);
  // STORE R03,(R01) with R01 = PC: the next instruction comes from R03.
  put_words(0xF03010, {store(1, 3)});
  put_words(0xF03040, {0x0824 /* ADDQ #1,R04 */});
  s->regs[1] = 0xF02110;
  s->regs[3] = 0xF03040;
  s->regs[4] = 0;
  run_at(s, 0xF03010, 2);
  EXPECT_EQ(s->regs[4], 1u);
  EXPECT_EQ(s->pc, 0xF03042u);
  // STOREW R03,(R01) with R01 = FLAGS low and the register-page bit: the
  // next instruction already works on bank 1.
  put_words(0xF03020, {storew(1, 3), 0x0824 /* ADDQ #1,R04 */});
  s->regs[1] = 0xF02102;
  s->regs[3] = 0x4000;
  s->regs[4] = 10;
  s->alt_regs[4] = 20;
  run_at(s, 0xF03020, 2);
  EXPECT_EQ(s->bank, 0x4000u);
  EXPECT_EQ(s->regs[4], 21u);
  EXPECT_EQ(s->alt_regs[4], 10u);
}

}  // namespace
