/*
 * Tests the specialised blit loops that blitter_choose_loop can pick (Gouraud fill, copy, scaled
 * copy and pattern fill): first with hand-built commands, then against blit_generic. The
 * Differential fixture seeds one generator and fills RAM, ROM and GPU memory images from it. It
 * then repeatedly draws random register records until the wanted loop is chosen, and runs each
 * record through that loop and through the generic loop from the same images. The two runs must
 * print the same messages and leave the same record and memory. A last sweep puts lines at region
 * ends, with wrapping X and partial clipping, where the two paths are likeliest to part.
 */
#include <random>

#include "blitter_fixture.h"

namespace {

using SpecialisedTest = BlitterTest;

// f16 uses phrase mode and p16 pixel-increment mode; both are 16-bit pixels in a 320-wide window.
const uint32_t f16 = pixel_size(16) | width_320 | xphrase;
const uint32_t p16 = pixel_size(16) | width_320 | xinc;

TEST_F(SpecialisedTest, GouraudFillPhraseWritesOnlyTheCount) {
  destination_a1(0x1000, f16);
  count(6, 2);
  pattern(0x100, 0x200, 0x300, 0x400);
  r().B_I0 = 0x10000;
  r().B_I1 = 0x20000;
  r().B_I2 = 0x30000;
  r().B_I3 = 0x40000;
  r().B_IINC = 0x8000;
  r().A1_STEP = {static_cast<uint16_t>(-8), 1};
  r().B_CMD = PATDSEL | GOURD | UPDA1;
  ASSERT_EQ(blitter_choose_loop(), blit_gouraud_fill);
  EXPECT_EQ(command(r().B_CMD), "");
  // Each pixel combines a pattern word with the integer part of its intensity, for example 0x100
  // with I0 0x10000 gives 0x101. After one increment I0 is 0x18000, still 1, so the second phrase
  // repeats 0x101 and 0x202. The seventh word stays 0 because the count is 6.
  const uint16_t line[] = {0x101, 0x202, 0x303, 0x404, 0x101, 0x202, 0};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), line[k]) << k;
  // Two phrases per line, two lines: four updates each.
  EXPECT_EQ(r().B_I0, 0x30000u);
  EXPECT_EQ(r().B_I3, 0x60000u);
}

TEST_F(SpecialisedTest, CopyToA2) {
  destination_a1(0x2000, f16);
  pointer_a2(0x1000, f16);
  count(4, 1);
  for (uint16_t k = 0; k < 4; ++k) set_ram_word(0x2000 + 2 * k, static_cast<uint16_t>(k + 1));
  // With a source and DSTA2, A1 at 0x2000 is read and A2 at 0x1000 is written.
  r().B_CMD = SRCEN | DSTA2 | lfu(LFU_S);
  ASSERT_EQ(blitter_choose_loop(), blit_copy);
  EXPECT_EQ(command(r().B_CMD), "");
  for (uint16_t k = 0; k < 4; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), k + 1);

  // A2 stepping by pixels while A1 runs phrases.
  SetUp();
  destination_a1(0x2000, f16);
  pointer_a2(0x1000, p16);
  count(4, 1);
  set_ram_word(0x2000, 0x5555);
  // A2 stepping by pixels while A1 steps by phrases is rejected with a message, and nothing is
  // written.
  EXPECT_EQ(command(SRCEN | DSTA2 | lfu(LFU_S)), "Blitter phrasemode pixelinc");
  EXPECT_EQ(nonzero_words(0x1000, 0x1010), 0);
}

TEST_F(SpecialisedTest, ScaledCopyDoublesPixels) {
  destination_a1(0x2000, pixel_size(16) | width_320 | xaddinc);
  pointer_a2(0x1000, p16);
  // A1 has no integer increment and a fractional increment of one half. Each source pixel is
  // therefore read twice, and after 8 pixels A1 has advanced 8 × 0.5 = 4 while A2 has advanced 8.
  r().A1_INC = {0, 0};
  r().A1_FINC = {0x8000, 0};
  count(8, 1);
  for (uint16_t k = 0; k < 4; ++k) set_ram_word(0x2000 + 2 * k, static_cast<uint16_t>(k + 1));
  r().B_CMD = SRCEN | DSTA2 | lfu(LFU_S);
  ASSERT_EQ(blitter_choose_loop(), blit_copy_scaled);
  EXPECT_EQ(command(r().B_CMD), "");
  const uint16_t expected[] = {1, 1, 2, 2, 3, 3, 4, 4};
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(ram_word(0x1000 + 2 * k), expected[k]) << k;
  EXPECT_EQ(r().A1_PIXEL.x, 4);
  EXPECT_EQ(r().A2_PIXEL.x, 8);
}

TEST_F(SpecialisedTest, PatternFillIgnoresTheLogicFunction) {
  for (uint32_t flags : {f16, p16}) {
    SetUp();
    destination_a1(0x1000, flags);
    count(4, 1);
    pattern(7, 7, 7, 7);
    // LFU_ZERO would clear every word, yet all four words hold the pattern 7 in both phrase and
    // pixel mode.
    r().B_CMD = PATDSEL | lfu(LFU_ZERO);
    ASSERT_EQ(blitter_choose_loop(), blit_pattern_fill);
    EXPECT_EQ(command(r().B_CMD), "");
    EXPECT_EQ(nonzero_words(0x1000, 0x1008), 4);
  }
}

// Random commands for one specialised loop, run through it and through the
// generic loop from the same registers and memory.
class Differential : public BlitterTest {
 protected:
  // Shared by the command generator and random_memory, which seeds it. A test's whole run
  // therefore follows from its seed.
  std::mt19937 rng;

  // The 32-bit case is handled apart because shifting 1u by 32 is undefined.
  uint32_t bits(uint32_t n) { return n >= 32 ? static_cast<uint32_t>(rng()) : rng() & ((1u << n) - 1); }
  bool chance(uint32_t percent) { return rng() % 100 < percent; }
  uint32_t pick(std::initializer_list<uint32_t> values) { return *(values.begin() + rng() % values.size()); }

  // Four of the twelve choices target the ends of regions or fixed addresses. The other eight give
  // an even RAM address, made odd 5% of the time.
  uint32_t random_base() {
    switch (rng() % 12) {
      case 0: return 0x1FF000 + (bits(12) & ~1u);                // near the end of RAM
      case 1: return 0x800000 + bits(16);                        // ROM window
      case 2: return pick({0xF03000, 0xF0B000}) + bits(12);     // GPU RAM
      case 3: return pick({0x200000, 0xF1B000, 0x9FFFF0, 0xF02200, 0x1FFFF0});
      default: return 0x10000 + bits(16) * 2 + (chance(5) ? 1 : 0);
    }
  }
  // The size code is 4 when sixteen is set, and in 90% of other draws; otherwise it is any of
  // eight codes. The width takes an exponent of 0–10 and a 2-bit mantissa, the mode goes in bits
  // 16–17, and bits 15, 18 and 21–31 are random.
  uint32_t random_flags(bool sixteen, uint32_t mode) {
    const uint32_t size = sixteen || chance(90) ? 4 : bits(3);
    const uint32_t width = (rng() % 11) << 11 | bits(2) << 9;
    return size << 3 | width | mode << 16 | bits(1) << 15 | bits(1) << 18 | bits(11) << 21;
  }
  uint16_t random_coordinate() {
    // Mostly 0–63, but 10% of draws fall in 0xFFF0–0xFFFF, which is just below zero as a signed
    // value, so X wraps.
    return static_cast<uint16_t>(chance(10) ? 0xFFF0 + bits(4) : bits(6));
  }
  // Uniform in −16 to 15.
  uint16_t random_step() { return static_cast<uint16_t>(static_cast<int>(bits(5)) - 16); }

  // Fills the record with a command that `wanted` accepts.
  void random_command(blit_loop wanted) {
    // A draw the chooser sends elsewhere is thrown away, and the next draw starts from a zeroed
    // record.
    for (;;) {
      blitter_record& c = blitter_struct;
      c = blitter_record{};
      // Three picks are ORed together, so a command can carry up to three of these bits,
      // duplicates included.
      uint32_t cmd = pick({CLIPA1, UPDA1F, UPDA1, UPDA2, DSTA2, GOURZ, DSTEN, SRCENX, BUSHI, 1u << 7, 1u << 31}) |
                     pick({CLIPA1, UPDA1, UPDA2, DSTA2, 0, 0}) | pick({UPDA1F, UPDA1, DSTA2, 0, 0});
      if (chance(25)) cmd |= DCOMPEN;
      if (chance(25)) cmd |= SRCSHADE;
      cmd |= lfu(chance(8) ? bits(4) : pick({LFU_ZERO, LFU_S}));
      if (wanted == blit_gouraud_fill) cmd |= GOURD | PATDSEL;
      if (wanted == blit_pattern_fill) cmd |= PATDSEL;
      if (wanted == blit_copy || wanted == blit_copy_scaled) cmd |= SRCEN;
      c.B_CMD = cmd;
      // Without a source, a DSTA2 command takes its format from A2; that pointer gets the 16-bit
      // size.
      const bool format_a2 = (cmd & DSTA2) && !(cmd & SRCEN);
      const uint32_t a1_mode = wanted == blit_copy_scaled ? 3 : pick({0, 0, 1, 2, 3});
      c.A1_FLAGS = random_flags(!format_a2, a1_mode);
      const bool a2_phrase = a1_mode == 0 && (cmd & SRCEN) && chance(75);
      c.A2_FLAGS = random_flags(format_a2, a2_phrase ? 0 : pick({0, 0, 1, 1, 2, 3}));
      c.A1_BASE = random_base();
      c.A2_BASE = chance(50) ? random_base() : c.A1_BASE + bits(12);
      c.A1_PIXEL = {random_coordinate(), random_coordinate()};
      c.A2_PIXEL = {random_coordinate(), random_coordinate()};
      c.A1_FPIXEL = {static_cast<uint16_t>(bits(16)), static_cast<uint16_t>(bits(16))};
      c.A1_CLIP = {static_cast<uint16_t>(bits(6)), static_cast<uint16_t>(bits(4))};
      c.A1_STEP = {random_step(), static_cast<uint16_t>(bits(2))};
      c.A1_FSTEP = {static_cast<uint16_t>(bits(16)), static_cast<uint16_t>(bits(16))};
      c.A1_INC = {static_cast<uint16_t>(bits(2)), static_cast<uint16_t>(chance(50) ? 0 : bits(1))};
      c.A1_FINC = {static_cast<uint16_t>(bits(16)), static_cast<uint16_t>(bits(16))};
      c.A2_STEP = {random_step(), static_cast<uint16_t>(bits(2))};
      c.B_COUNT = {static_cast<uint16_t>(bits(5) + (chance(10) ? 0 : 1)), static_cast<uint16_t>(bits(3))};
      for (auto* phrase : {&c.B_SRCD, &c.B_DSTD, &c.B_PATD}) {
        for (uint16_t& w : *phrase) w = static_cast<uint16_t>(chance(20) ? bits(2) : bits(16));
      }
      c.B_IINC = chance(50) ? bits(24) : (chance(50) ? 0xFF0000 | bits(16) : bits(18));
      // Pattern word 3's low byte is cleared because a nonzero low byte makes a Gouraud command be
      // rejected with "Blitter chroma changes".
      if (cmd & GOURD) c.B_PATD[3] &= 0xFF00;
      for (uint32_t* i : {&c.B_I0, &c.B_I1, &c.B_I2, &c.B_I3}) *i = chance(10) ? bits(32) : bits(24);
      c.B_ZINC = bits(32);
      c.B_Z3 = bits(32);
      // A random busy value checks that both loops charge the record in the same way.
      c.blitter_busy = static_cast<int32_t>(bits(20));
      if (blitter_choose_loop() == wanted) return;
    }
  }

  // One random memory image for the commands of a test.
  std::vector<uint8_t> ram_image = std::vector<uint8_t>(ram_size);
  std::vector<uint8_t> rom_image = std::vector<uint8_t>(0x200000);
  std::vector<uint8_t> gpu_image = std::vector<uint8_t>(gpu_local_ram_size);
  // Hold the specialised run's memory, sized from the images they are copied from.
  std::vector<uint8_t> ram_after = ram_image, rom_after = rom_image, gpu_after = gpu_image;

  // byte_values narrows the bytes; for example, 2 gives only 0 and 1.
  void random_memory(uint32_t seed, uint32_t byte_values = 256) {
    rng.seed(seed);
    for (auto* image : {&ram_image, &rom_image, &gpu_image}) {
      for (uint8_t& b : *image) b = static_cast<uint8_t>(rng() % byte_values);
    }
  }
  // Puts the images back into emulated RAM, ROM and GPU memory before each run, so both loops
  // start alike.
  void restore_memory() {
    std::memcpy(ram.data(), ram_image.data(), ram_size);
    std::memcpy(jaguar_rom, rom_image.data(), rom_image.size());
    std::memcpy(gpu_local_ram, gpu_image.data(), gpu_image.size());
  }

  struct outcome {
    std::string messages;
    bool wrote;
  };
  // Runs the command in blitter_struct through `loop` and through the generic
  // loop, each from the memory image, and checks that both print the same
  // messages and leave the same registers and memory.
  outcome compare_with_generic(blit_loop loop) {
    // The loop updates the record, so the command is saved first so that the generic run can start
    // from it.
    const blitter_record command = blitter_struct;
    restore_memory();
    const std::string specialised_messages = printed(loop);
    const blitter_record specialised = blitter_struct;
    std::memcpy(ram_after.data(), ram.data(), ram_size);
    std::memcpy(rom_after.data(), jaguar_rom, rom_after.size());
    std::memcpy(gpu_after.data(), gpu_local_ram, gpu_after.size());

    restore_memory();
    blitter_struct = command;
    const std::string generic_messages = printed(blit_generic);
    EXPECT_EQ(specialised_messages, generic_messages);
    EXPECT_EQ(std::memcmp(&specialised, &blitter_struct, sizeof specialised), 0);
    EXPECT_EQ(std::memcmp(ram_after.data(), ram.data(), ram_size), 0);
    EXPECT_EQ(std::memcmp(rom_after.data(), jaguar_rom, rom_after.size()), 0);
    EXPECT_EQ(std::memcmp(gpu_after.data(), gpu_local_ram, gpu_after.size()), 0);
    // Only RAM changes count as a write; writes to ROM or GPU memory are still compared but not
    // counted.
    return {specialised_messages, ram_after != ram_image};
  }

  void differential(blit_loop loop, uint32_t seed, int iterations) {
    random_memory(seed);
    int written = 0;
    int stopped = 0;
    for (int n = 0; n < iterations; ++n) {
      random_command(loop);
      SCOPED_TRACE("seed " + std::to_string(seed) + " iteration " + std::to_string(n));
      const outcome result = compare_with_generic(loop);
      // Stops at the first mismatch, so the trace names the failing seed and iteration.
      if (HasFailure()) return;
      written += result.wrote;
      stopped += !result.messages.empty();
    }
    // The commands reach both outcomes often.
    EXPECT_GT(written, iterations / 4);
    // More than one in twenty commands must print a message, so rejection paths are compared as
    // well.
    EXPECT_GT(stopped, iterations / 20);
  }
};

TEST_F(Differential, GouraudFill) { differential(blit_gouraud_fill, 1, 500); }
TEST_F(Differential, Copy) { differential(blit_copy, 2, 500); }
TEST_F(Differential, ScaledCopy) { differential(blit_copy_scaled, 3, 500); }
TEST_F(Differential, PatternFill) { differential(blit_pattern_fill, 4, 500); }

// Lines that run past the end of a host copy or out of the blitter's reach,
// lines whose X wraps and lines clipped part of the way, in phrase and in
// pixel mode: the fill and the copy leave a line's block form exactly where
// the generic loop's phrases or pixels would differ from it.
TEST_F(Differential, LinesAtTheEdges) {
  random_memory(5, 2);  // words of 0, 1, 0x100 and 0x101: the data compare hits
  // A 64-pixel window of 16-bit pixels, so each line spans 128 bytes.
  const uint32_t w64 = pixel_size(16) | width_pow2(6);
  struct format_case {
    uint32_t a1, a2;
  };
  const format_case formats[] = {{w64 | xphrase, w64 | xphrase},
                                 {w64 | xinc, w64 | xinc},
                                 {w64 | xinc, w64 | xphrase},
                                 {w64 | xinc, w64 | xnone}};
  // 64 bytes before the end of RAM, of the ROM window and of the GPU RAM;
  // 0x1E0000 + X 0xFFF0 also lies 64 bytes before the end of RAM.
  const uint32_t near_ends[] = {0x1FFFC0, 0x1FFFC1, 0x9FFFC0, 0xF0BFC6, 0x1E0000};
  struct line_case {
    uint16_t x;
    uint16_t inner;
    uint32_t clip;  // CLIPA1 with A1_CLIP = (20, 4), or 0
  };
  const line_case lines[] = {{0, 32, 0}, {0, 36, 0}, {2, 33, 0}, {0xFFF0, 32, 0}, {0, 32, CLIPA1}, {2, 16, CLIPA1}};
  const uint32_t commands[] = {PATDSEL,
                               PATDSEL | DSTA2,
                               PATDSEL | GOURD,
                               SRCEN | lfu(LFU_S),
                               SRCEN | DSTA2 | lfu(LFU_S),
                               SRCEN | SRCSHADE | lfu(LFU_S),
                               SRCEN | DCOMPEN | lfu(LFU_S),
                               SRCEN | lfu(LFU_ZERO)};
  for (const format_case& format : formats) {
    for (const uint32_t edge : near_ends) {
      for (const line_case& line : lines) {
        for (const uint32_t cmd : commands) {
          for (const bool edge_is_destination : {true, false}) {
            // Only copies have a source that can sit at the edge.
            if (!edge_is_destination && !(cmd & SRCEN)) continue;
            SCOPED_TRACE(testing::Message() << std::hex << "flags " << format.a1 << " " << format.a2 << " edge "
                                            << edge << " x " << line.x << " cmd " << (cmd | line.clip)
                                            << (edge_is_destination ? " destination" : " source"));
            blitter_struct = blitter_record{};
            // Without DSTA2 the destination is A1, and with it A1 is the source. A1 is at the edge
            // exactly when the edge's role matches A1's role.
            const bool a1_at_edge = edge_is_destination == !(cmd & DSTA2);
            destination_a1(a1_at_edge ? edge : 0x10000, format.a1, line.x);
            // The pointer not at the edge sits in low RAM, 0x100 bytes from the other base.
            pointer_a2(a1_at_edge ? 0x10100 : edge, format.a2, line.x);
            r().A1_CLIP = {20, 4};
            r().B_IINC = 0x30000;
            // Six increments of 0x30000 take I3 from 0xF00000 to 0x1020000, past 24 bits, during
            // the fill.
            r().B_I3 = 0xF00000;
            count(line.inner, 2);
            // Steps back by the line's length and down one line, so the second line starts under
            // the first.
            r().A1_STEP = {static_cast<uint16_t>(-line.inner), 1};
            r().B_CMD = cmd | line.clip | UPDA1;
            const blit_loop loop = cmd & SRCEN ? blit_copy : cmd & GOURD ? blit_gouraud_fill : blit_pattern_fill;
            ASSERT_EQ(blitter_choose_loop(), loop);
            compare_with_generic(loop);
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace
