// The blit loops.
//
// A loop runs one command's lines on a working copy of the register record
// and stores the copy back into blitter_struct when it ends, finished or
// stopped (host memory writes cannot alias a local copy, so the registers
// stay in hand). The generic loop reads every feature from B_CMD and takes
// each phrase and pixel on its own. The four specialised loops are the same
// steps instantiated with the pixel size fixed at 16 bits and the features
// their commands cannot vary fixed as constants, so the compiler drops those
// tests. The fills and the copy also run a line whose accesses lie in one
// stretch of one host copy as a block, with the results of the step-by-step
// form; any other line takes the steps.
//
// Every step returns whether the command goes on; a step that stops it has
// printed the reason.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "blitter/blitter.h"
#include "blitter/blitter_internal.h"
#include "core/console.h"

namespace {

using namespace blitter_detail;

enum class blit_kind { generic, gouraud_fill, copy, copy_scaled, pattern_fill };

// What a loop takes for granted of its commands. The chooser gives a
// specialised loop only the commands that fit it, and its settings hold what
// it takes for granted as constants, so the compiler drops those tests.
enum class fixed : uint8_t { read, on, off };  // a B_CMD feature read, or fixed on or off
struct loop_shape {
  fixed srcen = fixed::read, gourd = fixed::read, patdsel = fixed::read, srcshade = fixed::read, dcompen = fixed::read;
  bool a1_add_increment = false;  // A1's X-add mode is add_increment
  bool sixteen_bit = false;       // the format pointer's pixels are 16 bits
};
template <blit_kind K>
constexpr loop_shape shape = {};
template <>
constexpr loop_shape shape<blit_kind::gouraud_fill> = {
    .srcen = fixed::off, .gourd = fixed::on, .patdsel = fixed::on, .srcshade = fixed::off, .sixteen_bit = true};
template <>
constexpr loop_shape shape<blit_kind::copy> = {
    .srcen = fixed::on, .gourd = fixed::off, .patdsel = fixed::off, .sixteen_bit = true};
template <>
constexpr loop_shape shape<blit_kind::copy_scaled> = {
    .srcen = fixed::on, .gourd = fixed::off, .patdsel = fixed::off, .dcompen = fixed::off,
    .a1_add_increment = true, .sixteen_bit = true};
template <>
constexpr loop_shape shape<blit_kind::pattern_fill> = {
    .srcen = fixed::off, .gourd = fixed::off, .patdsel = fixed::on, .sixteen_bit = true};

// A feature of a command as loop shape f sees it.
constexpr bool feature(fixed f, uint32_t cmd, uint32_t bit) { return f == fixed::read ? (cmd & bit) != 0 : f == fixed::on; }
constexpr bool fits(fixed f, uint32_t cmd, uint32_t bit) { return f == fixed::read || feature(f, cmd, bit) == ((cmd & bit) != 0); }

// The flags that give the pixel size and the line mode: A2's when A2 is the
// destination without a source, else A1's.
constexpr bool format_is_a2(bool dsta2, bool srcen) { return dsta2 && !srcen; }

// Whether loop K takes the command.
template <blit_kind K>
bool takes(const blitter_record& r) {
  constexpr loop_shape f = shape<K>;
  const uint32_t cmd = r.B_CMD;
  return fits(f.srcen, cmd, SRCEN) && fits(f.gourd, cmd, GOURD) && fits(f.patdsel, cmd, PATDSEL) &&
         fits(f.srcshade, cmd, SRCSHADE) && fits(f.dcompen, cmd, DCOMPEN) &&
         (!f.a1_add_increment || x_add_mode_of(r.A1_FLAGS) == add_increment) &&
         (!f.sixteen_bit || pixel_size_field(format_is_a2(cmd & DSTA2, cmd & SRCEN) ? r.A2_FLAGS : r.A1_FLAGS) == sixteen_bits);
}

// A command's settings, read once before its lines run, with loop K's shape.
template <blit_kind K>
struct blit_settings {
  uint32_t lfu;
  bool zero;       // LFU_ZERO: source data is written as 0
  bool srcen;      // source data is read through the source pointer
  bool gourd;      // the intensities enter the pattern and advance
  bool patdsel;    // the pattern is written
  bool srcshade;   // source pixels are shaded by B_IINC
  bool dcompen;    // a pixel equal to B_PATD word 3 is not written
  bool dsta2;      // A2 is the destination, A1 the source
  bool clip;       // clipped against A1_CLIP
  bool dsten;      // destination read request in force (below 16 bits)
  bool update_a2;  // A2_STEP is added at each line end
  bool format_a2;  // A2's flags give the pixel size and the line mode
  uint32_t mode_a1, mode_a2;
  bool phrase_mode;  // the format pointer's X-add mode is add_phrase
  uint32_t bpp;      // bits per pixel
  uint32_t w1, w2;   // window widths
  uint32_t inner, outer;
  int32_t iinc;                             // signed 16.16 intensity step
  uint32_t a1_increment_x, a1_increment_y;  // 16.16, per pixel in add_increment
  uint32_t a1_line_step_x, a1_line_step_y;  // 16.16, at each line end
};

template <blit_kind K>
blit_settings<K> read_settings(const blitter_record& r) {
  constexpr loop_shape f = shape<K>;
  const uint32_t cmd = r.B_CMD;
  blit_settings<K> s{};
  s.lfu = (cmd & LFU_FIELD) >> 21;
  s.zero = s.lfu == LFU_ZERO;
  s.srcen = feature(f.srcen, cmd, SRCEN);
  s.gourd = feature(f.gourd, cmd, GOURD);
  s.patdsel = feature(f.patdsel, cmd, PATDSEL);
  s.srcshade = feature(f.srcshade, cmd, SRCSHADE);
  s.dcompen = feature(f.dcompen, cmd, DCOMPEN);
  s.dsta2 = (cmd & DSTA2) != 0;
  s.clip = (cmd & CLIPA1) != 0;
  s.update_a2 = (cmd & UPDA2) != 0;
  s.format_a2 = format_is_a2(s.dsta2, s.srcen);
  s.mode_a1 = f.a1_add_increment ? add_increment : x_add_mode_of(r.A1_FLAGS);
  s.mode_a2 = x_add_mode_of(r.A2_FLAGS);
  s.phrase_mode = (s.format_a2 ? s.mode_a2 : s.mode_a1) == add_phrase;
  s.bpp = f.sixteen_bit ? 16 : 1u << pixel_size_field(s.format_a2 ? r.A2_FLAGS : r.A1_FLAGS);
  s.dsten = (cmd & DSTEN) != 0 && s.bpp < 16;
  s.w1 = blitter_window_width(r.A1_FLAGS & 0xFFFF);
  s.w2 = blitter_window_width(r.A2_FLAGS & 0xFFFF);
  s.inner = r.B_COUNT.inner;
  s.outer = r.B_COUNT.outer;
  s.iinc = iinc_value(r.B_IINC);
  s.a1_increment_x = (static_cast<uint32_t>(r.A1_INC.x) << 16) | r.A1_FINC.x;
  s.a1_increment_y = (static_cast<uint32_t>(r.A1_INC.y) << 16) | r.A1_FINC.y;
  s.a1_line_step_x =
      ((cmd & UPDA1) ? static_cast<uint32_t>(r.A1_STEP.x) << 16 : 0) | ((cmd & UPDA1F) ? r.A1_FSTEP.x : 0);
  s.a1_line_step_y =
      ((cmd & UPDA1) ? static_cast<uint32_t>(r.A1_STEP.y) << 16 : 0) | ((cmd & UPDA1F) ? r.A1_FSTEP.y : 0);
  return s;
}

// The checks before the first line, in their order: the message of the
// first that fails, or nullptr.
template <blit_kind K>
const char* setup_refusal(const blitter_record& r, const blit_settings<K>& s) {
  if (s.lfu != LFU_ZERO && s.lfu != LFU_S) return "Blitter ROP";
  // A clear at another pixel size skips the format checks unless it runs
  // phrases from an X that is not a multiple of 8.
  const uint16_t dest_x = s.dsta2 ? r.A2_PIXEL.x : r.A1_PIXEL.x;
  if (s.zero && s.bpp != 16 && (!s.phrase_mode || dest_x % 8 == 0)) return nullptr;
  const uint32_t size_a1 = pixel_size_field(r.A1_FLAGS);
  const uint32_t size_a2 = pixel_size_field(r.A2_FLAGS);
  if (s.srcen && size_a1 != size_a2) return "Blitter a1/a2 formats don't match";
  if (s.phrase_mode) {
    if (!s.format_a2 && size_a1 != sixteen_bits) return "Blitter not 16-bit a1\n";
    if ((s.dsta2 || s.srcen) && size_a2 != sixteen_bits) return "Blitter not 16-bit a2\n";
  }
  return nullptr;
}

bool stop(const char* message) {
  print_message(message);
  return false;
}

// The host window of a bus address; stops the command where the blitter
// cannot reach it.
bool reach(uint32_t address, host_window& window) { return translate(address, window) || stop("Blitter Address"); }

// ---- Positions and intensities

uint16_t add16(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a + b); }

// A 16.16 position plus a 16.16 amount, the fraction's carry entering the
// integer part.
void add_fixed(uint16_t& integer, uint16_t& fraction, uint32_t amount) {
  const uint32_t sum = ((static_cast<uint32_t>(integer) << 16) | fraction) + amount;
  integer = static_cast<uint16_t>(sum >> 16);
  fraction = static_cast<uint16_t>(sum);
}

// Bus address of a pointer's pixel (Y x width + X, unsigned 32-bit) at bpp
// bits per pixel.
uint32_t pixel_address(uint32_t base, blitter_xy position, uint32_t width, uint32_t bpp) {
  const uint32_t index = position.y * width + position.x;
  return base + static_cast<uint32_t>((static_cast<uint64_t>(bpp) * index) >> 3);
}

template <blit_kind K>
uint32_t destination_address(const blitter_record& r, const blit_settings<K>& s) {
  return s.dsta2 ? pixel_address(r.A2_BASE, r.A2_PIXEL, s.w2, s.bpp) : pixel_address(r.A1_BASE, r.A1_PIXEL, s.w1, s.bpp);
}
template <blit_kind K>
uint32_t source_address(const blitter_record& r, const blit_settings<K>& s) {
  return s.dsta2 ? pixel_address(r.A1_BASE, r.A1_PIXEL, s.w1, s.bpp) : pixel_address(r.A2_BASE, r.A2_PIXEL, s.w2, s.bpp);
}

void advance_x(blitter_record& r, uint32_t pixels) {
  r.A1_PIXEL.x = add16(r.A1_PIXEL.x, pixels);
  r.A2_PIXEL.x = add16(r.A2_PIXEL.x, pixels);
}

void add_to_intensities(blitter_record& r, int32_t amount) {
  r.B_I3 = add_intensity(r.B_I3, amount);
  r.B_I2 = add_intensity(r.B_I2, amount);
  r.B_I1 = add_intensity(r.B_I1, amount);
  r.B_I0 = add_intensity(r.B_I0, amount);
}

// A one-line Gouraud phrase command starts the intensities at A1's place in
// its phrase: each gains (A1.X mod 4) quarters of the step, as 24 bits.
void gouraud_first_pass(blitter_record& r, int32_t iinc) {
  const int32_t quarter = iinc >> 2;
  const int32_t product = static_cast<int32_t>(r.A1_PIXEL.x & 3) * quarter;
  add_to_intensities(r, static_cast<int32_t>(static_cast<uint32_t>(product) << 8) >> 8);
}

// ---- Phrase lines

// One phrase at the pointers' positions; i is its first pixel in the line.
template <blit_kind K>
bool one_phrase(blitter_record& r, const blit_settings<K>& s, uint32_t i) {
  host_window dest;
  if (!reach(destination_address(r, s), dest)) return false;
  if (s.patdsel && s.gourd) {
    // Only the words inside the count take the intensities.
    const std::array<uint32_t, 4> intensity = {r.B_I0, r.B_I1, r.B_I2, r.B_I3};
    dest.store(0, static_cast<uint16_t>(r.B_PATD[0] | (intensity[0] >> 16)));
    for (uint32_t k = 1; k < 4 && i + k < s.inner; ++k) {
      dest.store(k, static_cast<uint16_t>(r.B_PATD[k] | (intensity[k] >> 16)));
    }
  } else if (s.patdsel) {
    for (uint32_t k = 0; k < 4; ++k) dest.store(k, r.B_PATD[k]);
  } else {
    if (s.dsten) print_message("Blitter phrasemode dest read");
    if (s.srcen) {
      host_window source;
      if (!reach(source_address(r, s), source)) return false;
      for (uint32_t k = 0; k < 4; ++k) r.B_SRCD[3 - k] = source.load(k);
    }
    for (uint32_t k = 0; k < 4; ++k) {
      const uint16_t word = r.B_SRCD[3 - k];
      dest.store(k, s.zero ? 0 : s.srcshade ? shade_pixel(word, r.B_IINC) : word);
    }
  }
  if (s.gourd) add_to_intensities(r, s.iinc);
  return true;
}

blitter_phrase load_phrase(const uint8_t* host) {
  return {load_word(host), load_word(host + 2), load_word(host + 4), load_word(host + 6)};
}
void store_phrase(uint8_t* host, const blitter_phrase& words) {
  for (uint32_t k = 0; k < 4; ++k) store_word(host + 2 * k, words[k]);
}

// Block forms of a phrase line: phrase after phrase, each read whole before
// it is written (source and destination may overlap). The fill and the
// copy stay out of line so that their loops keep the phrase in registers.
// The fills write two words a store: from a host word's start, a phrase's
// words 0-1 and 2-3; from its middle, word 0 alone, then words 1-2 and
// words 3 and 0 of the next phrase, the last word alone.
// `phrases` > 0.
[[gnu::noinline]] void fill_phrases(uint8_t* dest, uint32_t phrases, const blitter_phrase pattern) {
  uint8_t* const end = dest + 8 * phrases;
  if (starts_host_word(dest)) {
    const uint32_t low = word_pair(pattern[0], pattern[1]);
    const uint32_t high = word_pair(pattern[2], pattern[3]);
    for (; dest != end; dest += 8) {
      store_word_pair(dest, low);
      store_word_pair(dest + 4, high);
    }
    return;
  }
  const uint32_t middle = word_pair(pattern[1], pattern[2]);
  const uint32_t across = word_pair(pattern[3], pattern[0]);
  store_word(dest, pattern[0]);
  for (dest += 2; dest != end - 6; dest += 8) {
    store_word_pair(dest, middle);
    store_word_pair(dest + 4, across);
  }
  store_word_pair(dest, middle);
  store_word(dest + 4, pattern[3]);
}

// Returns the last phrase read.
template <typename Transform>
[[gnu::noinline]] blitter_phrase copy_phrases(uint8_t* dest, const uint8_t* source, uint32_t phrases,
                                              Transform transform) {
  blitter_phrase read{};
  for (uint8_t* const end = dest + 8 * phrases; dest != end; dest += 8, source += 8) {
    read = load_phrase(source);
    blitter_phrase written;
    for (uint32_t k = 0; k < 4; ++k) written[k] = transform(read[k]);
    store_phrase(dest, written);
  }
  return read;
}

// Writes `whole` phrases and then `rest` (0 to 3) words of one more, each
// phrase as next() gives it, two words a store as fill_phrases does.
template <typename NextPhrase>
void write_phrases(uint8_t* dest, uint32_t whole, uint32_t rest, NextPhrase next) {
  if (starts_host_word(dest)) {
    for (uint32_t j = 0; j < whole; ++j, dest += 8) {
      const blitter_phrase p = next();
      store_word_pair(dest, p[0], p[1]);
      store_word_pair(dest + 4, p[2], p[3]);
    }
    if (rest == 0) return;
    const blitter_phrase p = next();
    if (rest == 1) {
      store_word(dest, p[0]);
      return;
    }
    store_word_pair(dest, p[0], p[1]);
    if (rest == 3) store_word(dest + 4, p[2]);
    return;
  }
  uint16_t carried = 0;  // word 3 of the phrase before, not yet written
  for (uint32_t j = 0; j < whole; ++j, dest += 8) {
    const blitter_phrase p = next();
    if (j == 0) {
      store_word(dest, p[0]);
    } else {
      store_word_pair(dest - 2, carried, p[0]);
    }
    store_word_pair(dest + 2, p[1], p[2]);
    carried = p[3];
  }
  if (rest == 0) {
    if (whole > 0) store_word(dest - 2, carried);
    return;
  }
  const blitter_phrase p = next();
  if (whole == 0) {
    store_word(dest, p[0]);
  } else {
    store_word_pair(dest - 2, carried, p[0]);
  }
  if (rest == 2) store_word(dest + 2, p[1]);
  if (rest == 3) store_word_pair(dest + 2, p[1], p[2]);
}

// Writes `count` words, each as next() gives it, at neighbouring host words,
// two a store where they share a host word.
template <typename NextWord>
void write_words(uint8_t* to, uint32_t count, NextWord next) {
  uint32_t j = 0;
  if (count > 0 && !starts_host_word(to)) {
    store_word(to, next());
    to += 2;
    j = 1;
  }
  for (; j + 2 <= count; j += 2, to += 4) {
    const uint16_t first = next();
    const uint16_t second = next();
    store_word_pair(to, first, second);
  }
  if (j < count) store_word(to, next());
}

// The pattern with the intensities in its words (B_I0 in word 0), none
// beyond the line's `pixels`; every phrase advances the intensities.
[[gnu::noinline]] void gouraud_phrases(uint8_t* dest, uint32_t phrases, uint32_t pixels, blitter_record& r, int32_t iinc) {
  std::array<uint32_t, 4> intensity = {r.B_I0, r.B_I1, r.B_I2, r.B_I3};
  const blitter_phrase pattern = r.B_PATD;
  const uint32_t whole = std::min(phrases, pixels / 4);  // only a line's last phrase may be short
  write_phrases(dest, whole, whole < phrases ? pixels % 4 : 0, [&] {
    blitter_phrase words;
    for (uint32_t k = 0; k < 4; ++k) {
      words[k] = static_cast<uint16_t>(pattern[k] | (intensity[k] >> 16));
      intensity[k] = add_intensity(intensity[k], iinc);
    }
    return words;
  });
  r.B_I0 = intensity[0];
  r.B_I1 = intensity[1];
  r.B_I2 = intensity[2];
  r.B_I3 = intensity[3];
}

// How many of a line's steps come before A1.X, moving `stride` pixels per
// step from x without wrapping, reaches the clip width.
uint32_t unclipped_steps(uint32_t x, uint32_t stride, uint32_t steps, uint32_t clip_width) {
  if (x >= clip_width) return 0;
  if (stride == 0) return steps;
  return std::min(steps, (clip_width - x + stride - 1) / stride);
}

// A specialised fill's or copy's phrase line whose X positions do not wrap
// runs as a block when the phrases before the clip width lie in one stretch
// of one host copy (the clipped rest only moves the pointers). Returns
// false, having done nothing, for any other line.
template <blit_kind K>
bool phrase_line_as_block(blitter_record& r, const blit_settings<K>& s) {
  if constexpr (K == blit_kind::generic || K == blit_kind::copy_scaled) {
    return false;
  } else {
    const uint32_t phrases = (s.inner + 3) / 4;
    if (phrases == 0) return false;
    const uint32_t last_x = 4 * (phrases - 1);
    if (r.A1_PIXEL.x + last_x > 0xFFFF || r.A2_PIXEL.x + last_x > 0xFFFF) return false;
    const uint32_t written = s.clip ? unclipped_steps(r.A1_PIXEL.x, 4, phrases, r.A1_CLIP.x) : phrases;
    if (written > 0) {
      const uint32_t span = 8 * (written - 1);
      host_window dest;
      if (!translate(destination_address(r, s), dest) || !dest.holds(span, 8)) return false;
      if constexpr (K == blit_kind::pattern_fill) {
        fill_phrases(dest.first_word(), written, r.B_PATD);
      } else if constexpr (K == blit_kind::gouraud_fill) {
        gouraud_phrases(dest.first_word(), written, s.inner, r, s.iinc);
      } else {
        host_window source;
        if (!translate(source_address(r, s), source) || !source.holds(span, 8)) return false;
        uint8_t* to = dest.first_word();
        const uint8_t* from = source.first_word();
        const uint32_t iinc = r.B_IINC;
        blitter_phrase last;
        if (s.zero) {
          last = copy_phrases(to, from, written, [](uint16_t) -> uint16_t { return 0; });
        } else if (s.srcshade) {
          last = copy_phrases(to, from, written, [iinc](uint16_t word) { return shade_pixel(word, iinc); });
        } else {
          last = copy_phrases(to, from, written, [](uint16_t word) { return word; });
        }
        for (uint32_t k = 0; k < 4; ++k) r.B_SRCD[3 - k] = last[k];
      }
    }
    advance_x(r, 4 * phrases);
    return true;
  }
}

template <blit_kind K>
bool phrase_line(blitter_record& r, const blit_settings<K>& s) {
  if (s.clip && r.A1_PIXEL.y >= r.A1_CLIP.y) return true;
  if (s.gourd && s.outer == 1) gouraud_first_pass(r, s.iinc);
  if (s.mode_a2 != add_phrase && (s.dsta2 || s.srcen)) return stop("Blitter phrasemode pixelinc");
  if (s.dcompen) return stop("Blitter phrasemode DCOMPEN");
  if (!phrase_line_as_block(r, s)) {
    // At 128 bits a phrase holds no whole pixel: each phrase step covers one.
    const uint32_t step = s.bpp < 128 ? 64 / s.bpp : 1;
    for (uint32_t i = 0; i < s.inner; i += step) {
      const bool clipped = s.clip && r.A1_PIXEL.x >= r.A1_CLIP.x;
      if (!clipped && !one_phrase(r, s, i)) return false;
      advance_x(r, step);
    }
  }
  r.A1_PIXEL.x &= ~3u;
  r.A2_PIXEL.x &= ~3u;
  return true;
}

// ---- Pixel lines

template <blit_kind K>
bool pixel_16(blitter_record& r, const blit_settings<K>& s) {
  host_window dest;
  if (!reach(destination_address(r, s), dest)) return false;
  if (s.patdsel) {
    dest.store(0, static_cast<uint16_t>(r.B_PATD[3] | (s.gourd ? r.B_I3 >> 16 : 0)));
    return true;
  }
  if (s.srcen) {
    host_window source;
    if (!reach(source_address(r, s), source)) return false;
    r.B_SRCD[3] = source.load(0);
  }
  const uint16_t value = s.srcshade ? shade_pixel(r.B_SRCD[3], r.B_IINC) : r.B_SRCD[3];
  if (s.dcompen && value == r.B_PATD[3]) return true;
  dest.store(0, s.zero ? 0 : value);
  return true;
}

template <blit_kind K>
bool pixel_32(blitter_record& r, const blit_settings<K>& s) {
  host_window dest;
  if (!reach(destination_address(r, s), dest)) return false;
  if (s.srcen || s.srcshade || s.dcompen || (s.patdsel && s.gourd)) return stop("Unsupported 32-bit blit");
  // The pattern's low 32 bits; without the pattern 0, whatever the LFU.
  dest.store(0, s.patdsel ? r.B_PATD[2] : 0);
  dest.store(1, s.patdsel ? r.B_PATD[3] : 0);
  return true;
}

// Pixels of 1 to 8 bits: read, modify and write the word that holds the
// destination pixel, its first pixel in the most significant bits.
template <blit_kind K>
bool sub_word_pixel(blitter_record& r, const blit_settings<K>& s) {
  const uint32_t per_word = 16 / s.bpp;
  const uint32_t a1_word = r.A1_BASE + 2 * ((r.A1_PIXEL.y * s.w1 + r.A1_PIXEL.x) / per_word);
  const uint32_t a2_word = r.A2_BASE + 2 * ((r.A2_PIXEL.y * s.w2 + r.A2_PIXEL.x) / per_word);
  host_window dest;
  if (!reach(s.dsta2 ? a2_word : a1_word, dest)) return false;
  r.B_DSTD[3] = dest.load(0);
  if (s.srcen) {
    host_window source;
    if (!reach(s.dsta2 ? a1_word : a2_word, source)) return false;
    r.B_SRCD[3] = source.load(0);
  }
  const uint32_t pixel_mask = (1u << s.bpp) - 1;
  const uint32_t dest_x = s.dsta2 ? r.A2_PIXEL.x : r.A1_PIXEL.x;
  const uint32_t dest_shift = 16 - (dest_x % per_word + 1) * s.bpp;
  const uint32_t dest_mask = pixel_mask << dest_shift;
  uint32_t value;
  if (s.patdsel) {
    if (s.gourd) return stop("Blitter <16bit gouraud");
    value = r.B_PATD[3];
  } else {
    const uint32_t source_x = s.dsta2 ? r.A1_PIXEL.x : r.A2_PIXEL.x;
    int32_t source_shift = 16 - static_cast<int32_t>((source_x % per_word + 1) * s.bpp);
    if (per_word > s.w2 && (r.A2_PIXEL.y & 1)) source_shift -= 8;
    value = source_shift < 0 ? 0 : (r.B_SRCD[3] >> source_shift) & pixel_mask;
    if (s.srcshade) return stop("Blitter <16bit srcshade");
    if (s.dcompen && value == r.B_PATD[3]) return true;
    if (s.zero) value = 0;
  }
  dest.store(0, static_cast<uint16_t>((r.B_DSTD[3] & ~dest_mask) | ((value << dest_shift) & dest_mask)));
  return true;
}

template <blit_kind K>
bool one_pixel(blitter_record& r, const blit_settings<K>& s) {
  switch (s.bpp) {
    case 16:
      return pixel_16(r, s);
    case 32:
      return pixel_32(r, s);
    case 64:
    case 128:
      return true;  // no access
    default:
      return sub_word_pixel(r, s);
  }
}

// The pointer and intensity updates after every pixel, written or not.
template <blit_kind K>
bool pixel_step(blitter_record& r, const blit_settings<K>& s) {
  switch (s.mode_a1) {
    case add_pixel:
      r.A1_PIXEL.x = add16(r.A1_PIXEL.x, 1);
      break;
    case add_increment:
      add_fixed(r.A1_PIXEL.x, r.A1_FPIXEL.x, s.a1_increment_x);
      add_fixed(r.A1_PIXEL.y, r.A1_FPIXEL.y, s.a1_increment_y);
      break;
    case add_phrase:
      return stop("Blitter pixelmode phraseinc");
    default:
      break;
  }
  switch (s.mode_a2) {
    case add_pixel:
      r.A2_PIXEL.x = add16(r.A2_PIXEL.x, 1);
      break;
    case add_increment:
      return stop("Blitter A2 ADDINC");
    case add_phrase:
      r.A2_PIXEL.x = add16(r.A2_PIXEL.x, 4);
      break;
    default:
      break;
  }
  if (s.gourd) r.B_I3 = add_intensity(r.B_I3, s.iinc);
  return true;
}

// Pixels a pointer moves per pixel of a pixel line, by its X-add mode;
// nothing where the mode stops the command or moves A1 by an increment.
std::optional<uint32_t> a1_pixel_stride(uint32_t mode) {
  if (mode == add_pixel) return 1;
  if (mode == add_none) return 0;
  return std::nullopt;
}
std::optional<uint32_t> a2_pixel_stride(uint32_t mode) {
  if (mode == add_pixel) return 1;
  if (mode == add_none) return 0;
  if (mode == add_phrase) return 4;
  return std::nullopt;
}

// A specialised fill's or copy's pixel line whose pointers step by whole
// pixels without wrapping runs as a block when the pixels before the clip
// width lie in one stretch of one host copy (the clipped rest only steps).
// Returns false, having done nothing, for any other line.
template <blit_kind K>
bool pixel_line_as_block(blitter_record& r, const blit_settings<K>& s) {
  if constexpr (K == blit_kind::generic || K == blit_kind::copy_scaled) {
    return false;
  } else {
    const std::optional<uint32_t> a1_stride = a1_pixel_stride(s.mode_a1);
    const std::optional<uint32_t> a2_stride = a2_pixel_stride(s.mode_a2);
    const uint32_t pixels = s.inner;
    if (pixels == 0 || !a1_stride || !a2_stride) return false;
    if (r.A1_PIXEL.x + *a1_stride * (pixels - 1) > 0xFFFF || r.A2_PIXEL.x + *a2_stride * (pixels - 1) > 0xFFFF) {
      return false;
    }
    uint32_t written = pixels;
    if (s.clip) {
      written = r.A1_PIXEL.y >= r.A1_CLIP.y ? 0 : unclipped_steps(r.A1_PIXEL.x, *a1_stride, pixels, r.A1_CLIP.x);
    }
    uint32_t intensity = r.B_I3;
    if (written > 0) {
      const uint32_t dest_step = 2 * (s.dsta2 ? *a2_stride : *a1_stride);  // bytes per pixel
      host_window dest;
      if (!translate(destination_address(r, s), dest) || !dest.holds(dest_step * (written - 1), 2)) return false;
      uint8_t* to = dest.first_word();
      const uint16_t pattern = r.B_PATD[3];
      // Pixels side by side go two a store.
      if constexpr (K == blit_kind::pattern_fill) {
        if (dest_step == 2) {
          write_words(to, written, [pattern] { return pattern; });
        } else {
          for (uint32_t j = 0; j < written; ++j) store_word(to + j * dest_step, pattern);
        }
      } else if constexpr (K == blit_kind::gouraud_fill) {
        const auto next = [&intensity, pattern, iinc = s.iinc] {
          const auto word = static_cast<uint16_t>(pattern | (intensity >> 16));
          intensity = add_intensity(intensity, iinc);
          return word;
        };
        if (dest_step == 2) {
          write_words(to, written, next);
        } else {
          for (uint32_t j = 0; j < written; ++j) store_word(to + j * dest_step, next());
        }
      } else {
        const uint32_t source_step = 2 * (s.dsta2 ? *a1_stride : *a2_stride);
        host_window source;
        if (!translate(source_address(r, s), source) || !source.holds(source_step * (written - 1), 2)) return false;
        const uint8_t* from = source.first_word();
        const uint32_t iinc = r.B_IINC;
        uint16_t word = 0;
        for (uint32_t j = 0; j < written; ++j) {
          word = load_word(from + j * source_step);
          const uint16_t value = s.srcshade ? shade_pixel(word, iinc) : word;
          if (s.dcompen && value == pattern) continue;
          store_word(to + j * dest_step, s.zero ? 0 : value);
        }
        r.B_SRCD[3] = word;
      }
    }
    if constexpr (K == blit_kind::gouraud_fill) {
      for (uint32_t j = written; j < pixels; ++j) intensity = add_intensity(intensity, s.iinc);
      r.B_I3 = intensity;
    }
    r.A1_PIXEL.x = add16(r.A1_PIXEL.x, *a1_stride * pixels);
    r.A2_PIXEL.x = add16(r.A2_PIXEL.x, *a2_stride * pixels);
    return true;
  }
}

template <blit_kind K>
bool pixel_line(blitter_record& r, const blit_settings<K>& s) {
  if (pixel_line_as_block(r, s)) return true;
  for (uint32_t i = 0; i < s.inner; ++i) {
    const bool clipped = s.clip && (r.A1_PIXEL.y >= r.A1_CLIP.y || r.A1_PIXEL.x >= r.A1_CLIP.x);
    if (!clipped && !one_pixel(r, s)) return false;
    if (!pixel_step(r, s)) return false;
  }
  return true;
}

// ---- Commands

// After every line: A1 moves by its 16.16 line step, A2 by A2_STEP.
template <blit_kind K>
void line_end(blitter_record& r, const blit_settings<K>& s) {
  add_fixed(r.A1_PIXEL.x, r.A1_FPIXEL.x, s.a1_line_step_x);
  add_fixed(r.A1_PIXEL.y, r.A1_FPIXEL.y, s.a1_line_step_y);
  if (s.update_a2) {
    r.A2_PIXEL.x = add16(r.A2_PIXEL.x, r.A2_STEP.x);
    r.A2_PIXEL.y = add16(r.A2_PIXEL.y, r.A2_STEP.y);
  }
}

template <blit_kind K>
void run_lines(blitter_record& r) {
  const blit_settings<K> s = read_settings<K>(r);
  if (const char* refusal = setup_refusal(r, s)) {
    print_message(refusal);
    return;
  }
  for (uint32_t line = 0; line < s.outer; ++line) {
    const bool go_on = s.phrase_mode ? phrase_line(r, s) : pixel_line(r, s);
    if (!go_on) return;
    line_end(r, s);
  }
}

template <blit_kind K>
void run_blit() {
  blitter_record working = blitter_struct;
  run_lines<K>(working);
  blitter_struct = working;
}

}  // namespace

blit_loop blitter_choose_loop() {
  const blitter_record& r = blitter_struct;
  if (takes<blit_kind::copy_scaled>(r)) return blit_copy_scaled;
  if (takes<blit_kind::copy>(r)) return blit_copy;
  if (takes<blit_kind::gouraud_fill>(r)) return blit_gouraud_fill;
  if (takes<blit_kind::pattern_fill>(r)) return blit_pattern_fill;
  return blit_generic;
}

void blit_generic() { run_blit<blit_kind::generic>(); }
void blit_gouraud_fill() { run_blit<blit_kind::gouraud_fill>(); }
void blit_copy() { run_blit<blit_kind::copy>(); }
void blit_copy_scaled() { run_blit<blit_kind::copy_scaled>(); }
void blit_pattern_fill() { run_blit<blit_kind::pattern_fill>(); }
