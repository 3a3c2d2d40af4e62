/*
 * Drives blit_generic with hand-set registers and checks the RAM words it writes, the pointers and
 * data registers it leaves behind, and the text it prints when it stops. Most cases use 16-bit
 * pixels in pixel mode (p16) or phrase mode (f16); others cover sub-word and wide pixels, Gouraud
 * and source shading, clipping, data-compare inhibit and addresses outside main RAM, ROM and GPU
 * RAM. Table-driven cases call SetUp() for each row to get zeroed memory and a fresh record. The
 * last test goes through BlitterRegWrite, so its second command starts from what the first one
 * left.
 */
#include "blitter_fixture.h"

namespace {

class GenericTest : public BlitterTest {
 protected:
  // Sets B_CMD and calls blit_generic directly, skipping the register write path; the returned
  // text is whatever it printed, which is how stop messages are checked.
  std::string generic(uint32_t cmd) {
    r().B_CMD = cmd;
    return printed([] { blit_generic(); });
  }
};

// 0x20 | 0x4200 | XINC or XPHRASE; with a width of 320 a line is 640 bytes, which is why the
// second line below starts at 0x1000 + 640.
const uint32_t p16 = pixel_size(16) | width_320 | xinc;
const uint32_t f16 = pixel_size(16) | width_320 | xphrase;

// Five pixels in phrase mode write two whole phrases (eight words), leave the ninth alone, and
// round X up to 8.
TEST_F(GenericTest, PhraseFillWritesWholePhrasesPastTheLineEnd) {
  destination_a1(0x1000, f16);
  count(5, 1);
  pattern(1, 2, 3, 4);
  EXPECT_EQ(generic(PATDSEL), "");
  const uint16_t expected[] = {1, 2, 3, 4, 1, 2, 3, 4, 0};
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), expected[k]) << k;
  EXPECT_EQ(r().A1_PIXEL.x, 8);
}

// Each pixel is the pattern word plus the integer part of its intensity (0x100 + 1 = 0x101). The
// line still stops after five pixels, and the second line repeats the same values because X
// returns from 8 to 0 and IINC is 0.
TEST_F(GenericTest, GouraudPhraseFillStopsAtTheLineEnd) {
  destination_a1(0x1000, f16);
  count(5, 2);
  pattern(0x100, 0x200, 0x300, 0x400);
  r().B_I0 = 0x10000;
  r().B_I1 = 0x20000;
  r().B_I2 = 0x30000;
  r().B_I3 = 0x40000;
  r().A1_STEP = {static_cast<uint16_t>(-8), 1};
  EXPECT_EQ(generic(PATDSEL | GOURD | UPDA1), "");
  const uint16_t line[] = {0x101, 0x202, 0x303, 0x404, 0x101, 0};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), line[k]) << k;
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ram_word(0x1000 + 640 + 2 * k), line[k]) << k;
}

// Phrases are not aligned down: with X at 2, words 2 to 9 are written and words 0, 1 and 10 stay
// 0.
TEST_F(GenericTest, PhrasesStartAtTheUnalignedX) {
  destination_a1(0x1000, f16, 2, 0);
  count(8, 1);
  pattern(1, 2, 3, 4);
  r().A1_STEP = {static_cast<uint16_t>(-8), 1};
  EXPECT_EQ(generic(PATDSEL | UPDA1), "");
  const uint16_t expected[] = {0, 0, 1, 2, 3, 4, 1, 2, 3, 4, 0};
  for (uint32_t k = 0; k < 11; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), expected[k]) << k;
  // X reached 10, was brought down to 8 and then stepped back by 8.
  EXPECT_EQ(r().A1_PIXEL.x, 0);
  EXPECT_EQ(r().A1_PIXEL.y, 1);
}

TEST_F(GenericTest, PhraseCopyLoadsTheSourceReversed) {
  destination_a1(0x1000, f16);
  pointer_a2(0x2000, f16);
  count(8, 1);
  for (uint16_t k = 0; k < 8; ++k) set_ram_word(0x2000 + 2 * k, static_cast<uint16_t>(0x11 + k));
  EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "");
  for (uint16_t k = 0; k < 8; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), 0x11 + k);
  EXPECT_EQ(r().B_SRCD, (blitter_phrase{0x18, 0x17, 0x16, 0x15}));
  EXPECT_EQ(r().A2_PIXEL.x, 8);
}

// With no source enabled, B_SRCD {A, B, C, D} reaches memory as D, C, B, A.
TEST_F(GenericTest, PhraseWithoutSourceWritesSourceDataWord3First) {
  destination_a1(0x1000, f16);
  count(4, 1);
  r().B_SRCD = {0xA, 0xB, 0xC, 0xD};
  EXPECT_EQ(generic(lfu(LFU_S)), "");
  const uint16_t expected[] = {0xD, 0xC, 0xB, 0xA};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), expected[k]);
}

// Bits 23-16 of IINC are added as a signed byte to the source's low byte, clamped to 0..0xFF, and
// the high byte is kept. For example 0xF8 + 0x10 clamps to 0xFF, 0x05 - 16 clamps to 0, and 0xFF -
// 16 gives 0xEF.
TEST_F(GenericTest, SourceShading) {
  struct shade_case {
    uint32_t iinc;
    uint16_t source;
    uint16_t shaded;
  };
  const shade_case cases[] = {
      {0x100000, 0x1200, 0x1210}, {0x100000, 0x12F8, 0x12FF}, {0xF00000, 0x1205, 0x1200},
      {0xF0FFFF, 0x12FF, 0x12EF}, {0x000000, 0xABCD, 0xABCD},
  };
  for (const shade_case& c : cases) {
    for (uint32_t flags : {f16, p16}) {
      initialise_blitter();
      destination_a1(0x1000, flags);
      pointer_a2(0x2000, flags);
      count(1, 1);
      set_ram_word(0x2000, c.source);
      r().B_IINC = c.iinc;
      generic(SRCEN | SRCSHADE | lfu(LFU_S));
      EXPECT_EQ(ram_word(0x1000), c.shaded) << std::hex << c.iinc << " " << c.source;
    }
    // The helper shades with the record's B_IINC, which the last iteration left at c.iinc.
    EXPECT_EQ(blitter_shade_pixel(c.source), c.shaded);
  }
}

// Destination words reach main RAM for 0..0x1FFFFF (bit 0 dropped, so 0x101 writes 0x100), ROM for
// 0x800000..0x9FFFFF at address minus 0x800000, and GPU RAM for 0xF03000..0xF03FFF and
// 0xF0B000..0xF0BFFF at their low 12 bits. Any other address prints "Blitter Address", writes
// nothing and leaves X at 0.
TEST_F(GenericTest, AddressReach) {
  enum region { none, main_ram, rom, gpu };
  struct reach_case {
    uint32_t address;
    region where;
    uint32_t offset;
  };
  const reach_case cases[] = {
      {0x000000, main_ram, 0},   {0x1FFFFE, main_ram, 0x1FFFFE}, {0x000101, main_ram, 0x100},
      {0x200000, none, 0},       {0x3FFFFE, none, 0},            {0x7FFFFE, none, 0},
      {0x800000, rom, 0},        {0x9FFFFE, rom, 0x1FFFFE},      {0xA00000, none, 0},
      {0xF03000, gpu, 0},        {0xF03FFE, gpu, 0xFFE},         {0xF0B000, gpu, 0},
      {0xF0BFFE, gpu, 0xFFE},    {0xF04000, none, 0},            {0xF1B000, none, 0},
      {0xF02200, none, 0},       {0x1000000, none, 0},           {0xFFFFFFFE, none, 0},
  };
  for (const reach_case& c : cases) {
    SetUp();
    destination_a1(c.address, p16);
    count(1, 1);
    pattern(0, 0, 0, 0xBEEF);
    const std::string message = generic(PATDSEL);
    switch (c.where) {
      case none:
        EXPECT_EQ(message, "Blitter Address") << std::hex << c.address;
        EXPECT_EQ(nonzero_words(0, ram_size), 0);
        EXPECT_EQ(r().A1_PIXEL.x, 0);
        break;
      case main_ram:
        EXPECT_EQ(message, "");
        EXPECT_EQ(ram_word(c.offset), 0xBEEF) << std::hex << c.address;
        break;
      case rom:
        EXPECT_EQ(message, "");
        EXPECT_EQ(load_host_word(jaguar_rom, c.offset), 0xBEEF) << std::hex << c.address;
        break;
      case gpu:
        EXPECT_EQ(message, "");
        EXPECT_EQ(load_host_word(gpu_local_ram, c.offset), 0xBEEF) << std::hex << c.address;
        break;
    }
  }
}

// Reading the source at 0x200000 stops the blit with "Blitter Address" before the first
// destination write, so 0x1000 stays 0 and does not pick up the 0x7777 at word 0.
TEST_F(GenericTest, UnreachableSourceStopsBeforeTheWrite) {
  destination_a1(0x1000, p16);
  pointer_a2(0x200000, p16);
  count(4, 1);
  set_ram_word(0x0000, 0x7777);  // what the mirror would show
  EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "Blitter Address");
  EXPECT_EQ(ram_word(0x1000), 0);
}

// Each address is six bytes before the end of its host copy; ram_size is the copy size for main
// RAM.
TEST_F(GenericTest, AccessesAtTheLastWordsStayInsideTheirCopies) {
  struct edge_case {
    uint32_t address;
    uint8_t* host;
    uint32_t size;
  };
  const edge_case cases[] = {
      {0x1FFFFA, nullptr, ram_size},
      {0xF03FFA, gpu_local_ram, gpu_local_ram_size},
      {0xF0BFFA, gpu_local_ram, gpu_local_ram_size},
  };
  for (const edge_case& c : cases) {
    SetUp();
    uint8_t* host = c.host ? c.host : ram.data();
    // A phrase fill: the fourth word wraps to the copy's first word.
    destination_a1(c.address, f16);
    count(4, 1);
    pattern(1, 2, 3, 4);
    EXPECT_EQ(generic(PATDSEL), "");
    // Pattern words 1, 2 and 3 land in the last three words, and word 4 wraps to offset 0.
    EXPECT_EQ(load_host_word(host, c.size - 6), 1);
    EXPECT_EQ(load_host_word(host, c.size - 2), 3);
    EXPECT_EQ(load_host_word(host, 0), 4);
    // A phrase copy reading there.
    destination_a1(0x1000, f16);
    pointer_a2(c.address, f16);
    EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "");
    // The copy reads its fourth word from offset 0 (value 4) and writes it to the destination's
    // fourth word, 0x1006.
    EXPECT_EQ(ram_word(0x1006), 4);
    // Phrases of other pixel sizes (they run with LFU_ZERO from an X that is a
    // multiple of 8).
    for (uint32_t bits : {8u, 64u, 128u}) {
      // The tail words and the wrapped word are cleared so that each pixel size's single-pixel
      // phrase write is seen afresh, again from size - 6 with its fourth word at 0.
      std::memset(host + c.size - 6, 0, 6);
      std::memset(host, 0, 2);
      destination_a1(c.address, pixel_size(bits) | width_320 | xphrase);
      count(1, 1);
      EXPECT_EQ(generic(PATDSEL | lfu(LFU_ZERO)), "") << bits;
      EXPECT_EQ(load_host_word(host, c.size - 6), 1) << bits;
      EXPECT_EQ(load_host_word(host, 0), 4) << bits;
    }
    // A 32-bit pixel at the last word.
    destination_a1(c.address + 4, pixel_size(32) | width_320 | xinc);
    count(1, 1);
    pattern(0, 0, 0x55, 0x66);
    EXPECT_EQ(generic(PATDSEL), "");
    EXPECT_EQ(load_host_word(host, c.size - 2), 0x55);
    EXPECT_EQ(load_host_word(host, 0), 0x66);
  }
}

// The written pixel is bits 31-16 of B_I3 (0x100000 gives 0x0010). After the pixel, IINC is added
// as a signed 24-bit step and the sum is clamped to 0..0xFFFFFF: 0xFF8000 + 0x10000 saturates at
// 0xFFFFFF, 0x8000 - 0x10000 stops at 0, and 0xFFFFFFFF + 1 gives 0.
TEST_F(GenericTest, PixelIntensitiesClamp) {
  struct intensity_case {
    uint32_t i3;
    uint32_t iinc;
    uint16_t first_pixel;
    uint32_t after;
  };
  const intensity_case cases[] = {
      {0xFF8000, 0x010000, 0x00FF, 0xFFFFFF},   {0x008000, 0xFF0000, 0x0000, 0},
      {0x100000, 0x018000, 0x0010, 0x118000},   {0x100000, 0xFE8000, 0x0010, 0x0E8000},
      {0x7FFFFFFF, 0x7FFFFF, 0x7FFF, 0xFFFFFF}, {0x80000000, 0x010000, 0x8000, 0},
      {0xFFFFFFFF, 0x000001, 0xFFFF, 0},
  };
  for (const intensity_case& c : cases) {
    SetUp();
    destination_a1(0x1000, p16);
    count(1, 1);
    r().B_I3 = c.i3;
    r().B_IINC = c.iinc;
    EXPECT_EQ(generic(PATDSEL | GOURD), "");
    EXPECT_EQ(ram_word(0x1000), c.first_pixel) << std::hex << c.i3;
    EXPECT_EQ(r().B_I3, c.after) << std::hex << c.i3 << " + " << c.iinc;
    uint32_t helper = c.i3;
    blitter_add_intensity(&helper, c.iinc);
    EXPECT_EQ(helper, c.after);
  }
  // The saturated value stays where it is.
  SetUp();
  destination_a1(0x1000, p16);
  count(3, 1);
  r().B_I3 = 0xFF8000;
  r().B_IINC = 0x10000;
  generic(PATDSEL | GOURD);
  EXPECT_EQ(ram_word(0x1002), 0xFF);
  EXPECT_EQ(ram_word(0x1004), 0xFF);
  EXPECT_EQ(r().B_I3, 0xFFFFFFu);
}

// One pixel at X 3 in phrase mode, which lands in word 3 (0x1006). With one line and IINC +4, the
// pixel is 0x13 instead of 0x10 and I0 and I3 end at 0x17; with IINC -4 it is 0x0D and they end at
// 0x09. A two-line command writes the plain 0x10 and ends at 0x18.
TEST_F(GenericTest, GouraudFirstPassAdjustsOneLineCommandsOnly) {
  struct adjust_case {
    uint16_t outer;
    uint32_t iinc;
    uint16_t first_word;
    uint16_t second_word;
    uint32_t i0_after;
  };
  const adjust_case cases[] = {
      {1, 0x040000, 0x13, 0, 0x170000},
      {2, 0x040000, 0x10, 0x14, 0x180000},  // the second line starts at X = 4
      {1, 0xFC0000, 0x0D, 0, 0x090000},
  };
  for (const adjust_case& c : cases) {
    SetUp();
    destination_a1(0x1000, f16, 3, 0);
    count(1, c.outer);
    r().B_I0 = r().B_I1 = r().B_I2 = r().B_I3 = 0x100000;
    r().B_IINC = c.iinc;
    EXPECT_EQ(generic(PATDSEL | GOURD), "");
    EXPECT_EQ(ram_word(0x1006), c.first_word);
    EXPECT_EQ(ram_word(0x1008), c.second_word);
    EXPECT_EQ(r().B_I0, c.i0_after);
    EXPECT_EQ(r().B_I3, c.i0_after);
  }
}

// With bpp-bit pixels a word holds 16 / bpp of them, most significant first. At 1 bpp, X 17 is
// word 1, bit 14 (mask 0x4000); at 4 bpp, X 5 is word 1, second nibble (0x0F00). B_DSTD[3] keeps
// the destination word read before the write.
TEST_F(GenericTest, SubWordPatternFills) {
  struct sub_case {
    uint32_t bpp;
    uint16_t x;
    uint32_t word_offset;
    uint16_t mask;
  };
  const sub_case cases[] = {
      {1, 0, 0, 0x8000}, {1, 15, 0, 0x0001}, {1, 17, 2, 0x4000}, {2, 0, 0, 0xC000},
      {2, 6, 0, 0x000C}, {4, 3, 0, 0x000F}, {4, 5, 2, 0x0F00},  {8, 1, 0, 0x00FF},
      {8, 2, 2, 0xFF00},
  };
  for (const sub_case& c : cases) {
    for (uint16_t before : {uint16_t{0x0000}, uint16_t{0xFFFF}, uint16_t{0x12CD}}) {
      SetUp();
      // A width exponent of 6 makes the window 64 pixels wide, so every X here stays on the first
      // line.
      destination_a1(0x1000, pixel_size(c.bpp) | width_pow2(6) | xinc, c.x, 0);
      count(1, 1);
      set_ram_word(0x1000 + c.word_offset, before);
      pattern(0, 0, 0, 0xA5AB);
      EXPECT_EQ(generic(PATDSEL), "");
      // The pattern's low bpp bits at the pixel, the rest kept.
      uint32_t shift = 0;
      while (((c.mask >> shift) & 1) == 0) ++shift;
      const uint16_t pixel = static_cast<uint16_t>((0xA5ABu << shift) & c.mask);
      EXPECT_EQ(ram_word(0x1000 + c.word_offset), static_cast<uint16_t>((before & ~c.mask) | pixel))
          << c.bpp << " bpp at " << c.x;
      EXPECT_EQ(r().B_DSTD[3], before);
      EXPECT_EQ(r().A1_PIXEL.x, c.x + 1);
    }
  }
}

TEST_F(GenericTest, SubWordCopies) {
  // 4-bit pixel 1 of the source word to pixel 2 of the destination word.
  destination_a1(0x1000, pixel_size(4) | width_pow2(6) | xinc, 2, 0);
  pointer_a2(0x2000, pixel_size(4) | width_pow2(6) | xinc, 1, 0);
  count(1, 1);
  set_ram_word(0x1000, 0xFFFF);
  set_ram_word(0x2000, 0x1234);
  EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "");
  // Source pixel 1 of 0x1234 is the nibble 2, and it replaces nibble 2 of 0xFFFF to give 0xFF2F.
  EXPECT_EQ(ram_word(0x1000), 0xFF2F);
  EXPECT_EQ(r().B_SRCD[3], 0x1234);
  // With LFU_ZERO the pixel becomes 0, the rest of the word stays.
  destination_a1(0x1000, pixel_size(4) | width_pow2(6) | xinc, 0, 0);
  EXPECT_EQ(generic(SRCEN | lfu(LFU_ZERO)), "");
  // X 0 is the top nibble, so 0xFF2F becomes 0x0F2F.
  EXPECT_EQ(ram_word(0x1000), 0x0F2F);
  // DCOMPEN: a source pixel equal to pattern word 3 is not written.
  destination_a1(0x1000, pixel_size(4) | width_pow2(6) | xinc, 3, 0);
  pointer_a2(0x2000, pixel_size(4) | width_pow2(6) | xinc, 1, 0);
  pattern(0, 0, 0, 2);
  // Source pixel 1 (2) equals pattern word 3 (2), so nibble 3 keeps its F and the word stays
  // 0x0F2F.
  EXPECT_EQ(generic(SRCEN | DCOMPEN | lfu(LFU_S)), "");
  EXPECT_EQ(ram_word(0x1000), 0x0F2F);
  pattern(0, 0, 0, 0x102);  // all 16 bits are compared
  destination_a1(0x1000, pixel_size(4) | width_pow2(6) | xinc, 3, 0);
  pointer_a2(0x2000, pixel_size(4) | width_pow2(6) | xinc, 1, 0);
  EXPECT_EQ(generic(SRCEN | DCOMPEN | lfu(LFU_S)), "");
  // With 0x102 the compare fails, so the 2 is written into nibble 3: 0x0F22.
  EXPECT_EQ(ram_word(0x1000), 0x0F22);
}

TEST_F(GenericTest, SubWordSourceInAOnePixelWideWindow) {
  struct narrow_case {
    uint16_t a2_x;
    uint16_t a2_y;
    uint16_t dest_after;
  };
  // Source words at 0x3000: pixel index Y lives in word Y / 2.
  const narrow_case cases[] = {
      {0, 1, 0xAB00},  // odd Y: bits 7-0 of the word holding index 1
      {0, 2, 0x5600},  // even Y: bits 15-8 of the word holding index 2
      {1, 1, 0x0000},  // reads as 0
  };
  for (const narrow_case& c : cases) {
    SetUp();
    destination_a1(0x1000, pixel_size(8) | width_pow2(6) | xinc);
    pointer_a2(0x3000, pixel_size(8) | width_pow2(0) | xinc, c.a2_x, c.a2_y);
    set_ram_word(0x3000, 0x12AB);
    set_ram_word(0x3002, 0x56CD);
    set_ram_word(0x1000, 0xFFFF);
    count(1, 1);
    EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "");
    // The copied byte lands in the high half of the destination word (X 0), and the low byte keeps
    // its 0xFF.
    EXPECT_EQ(ram_word(0x1000), static_cast<uint16_t>(c.dest_after | 0x00FF)) << c.a2_x << "," << c.a2_y;
  }
}

// Each unsupported combination prints its message and leaves Y at 0. Some write a few pixels
// first: at 0x1FFFF8, four 16-bit pixels fit before 0x200000, so four words are written and X
// stops at 4.
TEST_F(GenericTest, StopMessages) {
  struct stop_case {
    const char* name;
    uint32_t cmd;
    uint32_t a1_flags;
    uint32_t a2_flags;
    uint32_t a1_base;
    uint16_t inner;
    const char* message;
    int words;
    uint16_t a1_x;
    uint16_t a2_x;
  };
  const uint32_t p8 = pixel_size(8) | width_320 | xinc;
  const uint32_t p32 = pixel_size(32) | width_320 | xinc;
  const uint32_t pat = PATDSEL | lfu(LFU_S);
  const stop_case cases[] = {
      {"rop", pat | lfu(LFU_D), p16, p16, 0x1000, 8, "Blitter ROP", 0, 0, 0},
      {"formats", SRCEN | lfu(LFU_S), p16, p8, 0x1000, 8, "Blitter a1/a2 formats don't match", 0, 0, 0},
      {"a1", pat, pixel_size(8) | width_320 | xphrase, p16, 0x1000, 8, "Blitter not 16-bit a1\n", 0, 0, 0},
      {"a2", pat | DSTA2, p16, pixel_size(8) | width_320 | xphrase, 0x1000, 8, "Blitter not 16-bit a2\n", 0, 0,
       0},
      {"pixelinc", SRCEN | lfu(LFU_S), f16, p16, 0x1000, 8, "Blitter phrasemode pixelinc", 0, 0, 0},
      {"dcompen", pat | DCOMPEN, f16, p16, 0x1000, 8, "Blitter phrasemode DCOMPEN", 0, 0, 0},
      {"address", pat, p16, p16, 0x1FFFF8, 8, "Blitter Address", 4, 4, 4},
      {"address phrase", pat, f16, f16, 0x1FFFF8, 8, "Blitter Address", 4, 4, 4},
      {"32-bit source", SRCEN | lfu(LFU_S), p32, p32, 0x1000, 8, "Unsupported 32-bit blit", 0, 0, 0},
      {"32-bit shade", SRCSHADE | lfu(LFU_S), p32, p32, 0x1000, 8, "Unsupported 32-bit blit", 0, 0, 0},
      {"32-bit gouraud", pat | GOURD, p32, p32, 0x1000, 8, "Unsupported 32-bit blit", 0, 0, 0},
      {"sub-word gouraud", pat | GOURD, p8, p8, 0x1000, 8, "Blitter <16bit gouraud", 0, 0, 0},
      {"sub-word shade", SRCSHADE | lfu(LFU_S), p8, p8, 0x1000, 8, "Blitter <16bit srcshade", 0, 0, 0},
      {"phraseinc", pat | DSTA2, pixel_size(16) | xphrase, p16, 0x1000, 8, "Blitter pixelmode phraseinc", 1, 0,
       0},
      {"a2 addinc", pat, p16, pixel_size(16) | xaddinc, 0x1000, 8, "Blitter A2 ADDINC", 1, 1, 0},
  };
  for (const stop_case& c : cases) {
    SetUp();
    destination_a1(c.a1_base, c.a1_flags);
    pointer_a2(0x4000, c.a2_flags);
    count(c.inner, 3);
    pattern(0x1111, 0x2222, 0x3333, 0x4444);
    r().B_SRCD = {0x1111, 0x2222, 0x3333, 0x4444};
    EXPECT_EQ(generic(c.cmd), c.message) << c.name;
    EXPECT_EQ(nonzero_words(0, ram_size), c.words) << c.name;
    EXPECT_EQ(r().A1_PIXEL.x, c.a1_x) << c.name;
    EXPECT_EQ(r().A1_PIXEL.y, 0) << c.name;
    EXPECT_EQ(r().A2_PIXEL.x, c.a2_x) << c.name;
  }
}

TEST_F(GenericTest, DestinationReadWarningDoesNotStop) {
  // 8-bit phrase mode runs only with LFU_ZERO from an X that is a multiple of 8.
  destination_a1(0x1000, pixel_size(8) | width_320 | xphrase, 8, 0);
  count(16, 1);
  for (uint32_t a = 0x1000; a < 0x1020; a += 2) set_ram_word(a, 0xFFFF);
  // Two 8-pixel phrases, each printing the warning once and still zeroing its 8 bytes
  // (0x1008..0x1017), so 8 of the 16 words are left at 0xFFFF.
  EXPECT_EQ(generic(DSTEN | lfu(LFU_ZERO)), "Blitter phrasemode dest readBlitter phrasemode dest read");
  EXPECT_EQ(nonzero_words(0x1000, 0x1020), 16 - 8);
  EXPECT_EQ(ram_word(0x1008), 0);
  EXPECT_EQ(ram_word(0x1016), 0);
  // From X = 4 the format checks apply.
  destination_a1(0x1000, pixel_size(8) | width_320 | xphrase, 4, 0);
  EXPECT_EQ(generic(DSTEN | lfu(LFU_ZERO)), "Blitter not 16-bit a1\n");
  // At 16 bits DSTEN is dropped.
  destination_a1(0x1000, f16);
  EXPECT_EQ(generic(DSTEN | lfu(LFU_ZERO)), "");
}

TEST_F(GenericTest, Clipping) {
  // Window 16 pixels wide; the clip {10, 5} lets through only x < 10 and y < 5, and the step of
  // -16 brings X back to 0 after each line.
  const uint32_t narrow = pixel_size(16) | width_pow2(4) | xinc;  // 16 pixels wide
  destination_a1(0x1000, narrow);
  count(16, 8);
  pattern(0, 0, 0, 0x7);
  r().A1_CLIP = {10, 5};
  r().A1_STEP = {static_cast<uint16_t>(-16), 1};
  EXPECT_EQ(generic(PATDSEL | CLIPA1 | UPDA1), "");
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(ram_word(0x1000 + 2 * (16 * y + x)), (x < 10 && y < 5) ? 7 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(r().A1_PIXEL.x, 0);
  EXPECT_EQ(r().A1_PIXEL.y, 8);

  // Coordinates that wrapped below 0 are clipped too.
  SetUp();
  destination_a1(0x1000, narrow, 0xFFFE, 0);
  count(4, 1);
  pattern(0, 0, 0, 0x7);
  r().A1_CLIP = {10, 5};
  EXPECT_EQ(generic(PATDSEL | CLIPA1), "");
  // Of X 0xFFFE, 0xFFFF, 0 and 1, only the last two are written.
  EXPECT_EQ(nonzero_words(0, ram_size), 2);
  EXPECT_EQ(ram_word(0x1000), 7);
  EXPECT_EQ(ram_word(0x1002), 7);

  // Phrase mode clips whole phrases by their first X.
  SetUp();
  destination_a1(0x1000, f16);
  count(12, 1);
  pattern(1, 2, 3, 4);
  r().A1_CLIP = {6, 5};
  EXPECT_EQ(generic(PATDSEL | CLIPA1), "");
  // Twelve pixels with clip width 6: the phrases at X 0 and 4 start inside it and are written
  // whole (8 words), and the phrase at 8 is skipped, yet X still reaches 12.
  EXPECT_EQ(nonzero_words(0, ram_size), 8);
  EXPECT_EQ(r().A1_PIXEL.x, 12);

  // A phrase line below the clip height does nothing, its X bits stay.
  SetUp();
  // Y 5 equals the clip height, so the line is skipped.
  destination_a1(0x1000, f16, 2, 5);
  count(12, 1);
  r().A1_CLIP = {100, 5};
  EXPECT_EQ(generic(PATDSEL | CLIPA1), "");
  EXPECT_EQ(r().A1_PIXEL.x, 2);
}

TEST_F(GenericTest, DataCompareInhibit) {
  destination_a1(0x1000, p16);
  pointer_a2(0x2000, p16);
  count(4, 1);
  const uint16_t source[] = {0, 5, 0, 7};
  for (uint32_t k = 0; k < 4; ++k) {
    set_ram_word(0x2000 + 2 * k, source[k]);
    set_ram_word(0x1000 + 2 * k, 0x9999);
  }
  // Pattern word 3 is 0, so the source words equal to 0 are not written and the destination keeps
  // 0x9999 there.
  EXPECT_EQ(generic(SRCEN | DCOMPEN | lfu(LFU_S)), "");
  const uint16_t copied[] = {0x9999, 5, 0x9999, 7};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), copied[k]);

  // With SRCSHADE the shaded value is compared.
  SetUp();
  destination_a1(0x1000, p16);
  pointer_a2(0x2000, p16);
  count(4, 1);
  const uint16_t shaded_source[] = {0xFFFF, 0x0000, 0x00FF, 5};
  for (uint32_t k = 0; k < 4; ++k) {
    set_ram_word(0x2000 + 2 * k, shaded_source[k]);
    set_ram_word(0x1000 + 2 * k, 0x9999);
  }
  pattern(0, 0, 0, 1);
  r().B_IINC = 0x10000;
  EXPECT_EQ(generic(SRCEN | DCOMPEN | SRCSHADE | lfu(LFU_S)), "");
  // The shaded source is compared: 0x0000 + 1 equals pattern word 3 and is skipped, 5 becomes 6,
  // and 0xFFFF and 0x00FF stay clamped at 0xFF.
  const uint16_t shaded[] = {0xFFFF, 0x9999, 0x00FF, 6};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), shaded[k]);
}

TEST_F(GenericTest, PatternIgnoresTheLogicFunctionAnd32BitCopiesWriteZero) {
  for (uint32_t flags : {p16, f16}) {
    SetUp();
    destination_a1(0x1000, flags);
    count(4, 1);
    pattern(9, 9, 9, 9);
    // With PATDSEL the pattern is written even under LFU_ZERO, in both pixel and phrase mode.
    EXPECT_EQ(generic(PATDSEL | lfu(LFU_ZERO)), "");
    EXPECT_EQ(nonzero_words(0x1000, 0x1008), 4);
  }
  SetUp();
  const uint32_t p32 = pixel_size(32) | width_320 | xinc;
  destination_a1(0x1000, p32);
  count(2, 1);
  for (uint32_t a = 0x1000; a < 0x1008; a += 2) set_ram_word(a, 0x9999);
  r().B_SRCD = {1, 2, 3, 4};
  // A 32-bit pixel with LFU_S and no source enabled writes zeros over the 0x9999 words.
  EXPECT_EQ(generic(lfu(LFU_S)), "");
  EXPECT_EQ(nonzero_words(0x1000, 0x1008), 0);
  pattern(1, 2, 3, 4);
  destination_a1(0x1000, p32);
  EXPECT_EQ(generic(PATDSEL), "");
  // Each 32-bit pattern pixel is pattern words 2 and 3.
  const uint16_t expected[] = {3, 4, 3, 4};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), expected[k]);
}

TEST_F(GenericTest, WidePixelsOnlyStep) {
  for (uint32_t bits : {64u, 128u}) {
    SetUp();
    destination_a1(0x1000, pixel_size(bits) | width_320 | xinc);
    count(4, 1);
    pattern(1, 2, 3, 4);
    // 64- and 128-bit pixels in pixel mode write nothing; X still advances by the count, to 4.
    EXPECT_EQ(generic(PATDSEL), "");
    EXPECT_EQ(nonzero_words(0, ram_size), 0);
    EXPECT_EQ(r().A1_PIXEL.x, 4);
  }
}

TEST_F(GenericTest, PhraseModeAt128BitsEnds) {
  destination_a1(0x1000, pixel_size(128) | width_320 | xphrase);
  count(3, 2);
  pattern(1, 2, 3, 4);
  EXPECT_EQ(generic(PATDSEL | lfu(LFU_ZERO)), "");
  // One phrase per 16-byte pixel.
  EXPECT_EQ(nonzero_words(0, ram_size), 12);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(ram_word(0x1000 + 16 * p + 6), 4) << p;
  EXPECT_EQ(r().A1_PIXEL.x, 0);
}

TEST_F(GenericTest, SubWordPhraseFill) {
  // A 4-bit phrase holds 16 pixels.
  destination_a1(0x1000, pixel_size(4) | width_320 | xphrase);
  count(20, 1);
  pattern(1, 2, 3, 4);
  EXPECT_EQ(generic(PATDSEL | lfu(LFU_ZERO)), "");
  // Twenty 4-bit pixels take two 16-pixel phrases (eight words), and X is rounded up to 32.
  EXPECT_EQ(nonzero_words(0, ram_size), 8);
  EXPECT_EQ(ram_word(0x1008), 1);
  EXPECT_EQ(r().A1_PIXEL.x, 32);
}

TEST_F(GenericTest, LineEndSteps) {
  // UPDA1F alone moves by the fraction with its carry; UPDA2 steps A2.
  destination_a1(0x1000, p16);
  pointer_a2(0x2000, p16);
  count(0, 3);
  r().A1_FPIXEL = {0x8000, 0xC000};
  r().A1_FSTEP = {0x8000, 0x8000};
  r().A1_STEP = {100, 100};
  r().A2_STEP = {static_cast<uint16_t>(-1), 2};
  EXPECT_EQ(generic(PATDSEL | UPDA1F | UPDA2), "");
  // X steps by its fraction with carry: 0.5 + 3 × 0.5 = 2.0. Y does the same: 0.75 + 3 × 0.5 =
  // 2.25, so Y is 2 with fraction 0x4000. A1_STEP is not used without UPDA1, and A2 moves 3 × (-1,
  // 2) to X 0xFFFD, Y 6.
  EXPECT_EQ(r().A1_PIXEL.x, 2);
  EXPECT_EQ(r().A1_FPIXEL.x, 0);
  EXPECT_EQ(r().A1_PIXEL.y, 2);
  EXPECT_EQ(r().A1_FPIXEL.y, 0x4000);
  EXPECT_EQ(r().A2_PIXEL.x, 0xFFFD);
  EXPECT_EQ(r().A2_PIXEL.y, 6);
  EXPECT_EQ(nonzero_words(0, ram_size), 0);

  // Both: the integer and fraction steps together.
  SetUp();
  destination_a1(0x1000, p16);
  count(0, 2);
  r().A1_FPIXEL = {0x8000, 0};
  r().A1_FSTEP = {0x8000, 0};
  r().A1_STEP = {3, 1};
  EXPECT_EQ(generic(PATDSEL | UPDA1 | UPDA1F), "");
  // Each line adds 3.5 to X: 0.5 → 4.0 → 7.5.
  EXPECT_EQ(r().A1_PIXEL.x, 7);
  EXPECT_EQ(r().A1_FPIXEL.x, 0x8000);
  EXPECT_EQ(r().A1_PIXEL.y, 2);

  // Inner 0 in phrase mode: the low X bits are cleared before the step.
  SetUp();
  destination_a1(0x1000, f16, 7, 0);
  pointer_a2(0x2000, f16, 5, 0);
  count(0, 1);
  EXPECT_EQ(generic(PATDSEL), "");
  // The low two bits are cleared: X 7 and X 5 both become 4.
  EXPECT_EQ(r().A1_PIXEL.x, 4);
  EXPECT_EQ(r().A2_PIXEL.x, 4);
}

TEST_F(GenericTest, OuterCountZeroDoesNothing) {
  destination_a1(0x1000, f16, 3, 0);
  count(8, 0);
  pattern(1, 2, 3, 4);
  r().A1_STEP = {1, 1};
  r().B_CMD = PATDSEL | GOURD | UPDA1 | UPDA2;
  const blitter_record before = blitter_struct;
  EXPECT_EQ(printed([] { blit_generic(); }), "");
  // With an outer count of 0, not even the update and Gouraud flags change any byte of the record.
  EXPECT_EQ(std::memcmp(&before, &blitter_struct, sizeof before), 0);
  EXPECT_EQ(nonzero_words(0, ram_size), 0);
}

TEST_F(GenericTest, PixelModeAddIncrement) {
  destination_a1(0x1000, pixel_size(16) | width_320 | xaddinc);
  pointer_a2(0x2000, pixel_size(16) | width_320 | xnone);
  count(2, 1);
  r().A1_INC = {1, 0};
  r().A1_FINC = {0x8000, 0x4000};
  pattern(0, 0, 0, 5);
  EXPECT_EQ(generic(PATDSEL), "");
  // XADDINC adds A1_INC plus A1_FINC after each pixel: X goes 0 → 1.5 → 3.0 and the Y fraction
  // goes 0 → 0.25 → 0.5; A2 with XNONE stays at 0.
  EXPECT_EQ(r().A1_PIXEL.x, 3);
  EXPECT_EQ(r().A1_FPIXEL.x, 0);
  EXPECT_EQ(r().A1_PIXEL.y, 0);
  EXPECT_EQ(r().A1_FPIXEL.y, 0x8000);
  EXPECT_EQ(r().A2_PIXEL.x, 0);
  EXPECT_EQ(ram_word(0x1000), 5);
  EXPECT_EQ(ram_word(0x1002), 5);  // X 1.5 writes pixel 1
}

TEST_F(GenericTest, PixelModeA2InPhraseModeStepsFourPixels) {
  destination_a1(0x1000, p16);
  pointer_a2(0x2000, f16);
  count(3, 1);
  for (uint16_t k = 0; k < 12; ++k) set_ram_word(0x2000 + 2 * k, static_cast<uint16_t>(k + 1));
  EXPECT_EQ(generic(SRCEN | lfu(LFU_S)), "");
  // A2 in phrase mode moves four pixels per destination pixel, so words 0, 4 and 8 (1, 5, 9) are
  // read and A2 ends at X 12.
  EXPECT_EQ(ram_word(0x1000), 1);
  EXPECT_EQ(ram_word(0x1002), 5);
  EXPECT_EQ(ram_word(0x1004), 9);
  EXPECT_EQ(r().A2_PIXEL.x, 12);
}

TEST_F(GenericTest, SecondCommandContinuesFromTheFirst) {
  destination_a1(0x1000, pixel_size(16) | width_pow2(4) | xinc);
  count(4, 2);
  r().A1_STEP = {static_cast<uint16_t>(-4), 1};
  pattern(0, 0, 0, 1);
  EXPECT_EQ(command(PATDSEL | UPDA1), "");
  pattern(0, 0, 0, 2);
  EXPECT_EQ(command(PATDSEL | UPDA1), "");
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(ram_word(0x1000 + 2 * (16 * y + x)), y < 2 ? 1 : 2);
  }
  EXPECT_EQ(r().A1_PIXEL.y, 4);

  // A copy continues with both pointers and leaves its last source data.
  SetUp();
  destination_a1(0x1000, f16);
  pointer_a2(0x2000, f16);
  count(4, 1);
  for (uint16_t k = 0; k < 8; ++k) set_ram_word(0x2000 + 2 * k, static_cast<uint16_t>(k + 1));
  EXPECT_EQ(command(SRCEN | lfu(LFU_S)), "");
  EXPECT_EQ(command(SRCEN | lfu(LFU_S)), "");
  for (uint16_t k = 0; k < 8; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), k + 1);
  // The second copy starts at X 4 on both pointers, so words 5-8 follow words 1-4, and B_SRCD
  // holds the last phrase reversed.
  EXPECT_EQ(r().B_SRCD, (blitter_phrase{8, 7, 6, 5}));
}

}  // namespace
