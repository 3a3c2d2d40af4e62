// The blit loops. One template carries every feature; the generic loop
// takes all of them from the registers, and each specialised loop fixes the
// pixel size at 16 bits and the features its commands cannot vary, so the
// compiler drops the tests they make unnecessary.
#include <cstdint>

#include "blitter/blitter.h"
#include "blitter/blitter_internal.h"
#include "core/console.h"

namespace {

using blitter_detail::add_intensity;
using blitter_detail::host_window;
using blitter_detail::iinc_value;
using blitter_detail::shade_pixel;
using blitter_detail::translate;

enum class blit_kind { generic, gouraud_fill, copy, copy_scaled, pattern_fill };

inline uint16_t add16(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a + b); }

// A 16.16 position plus a 16.16 amount, both halves wrapping together.
inline void add_fixed(uint16_t& integer, uint16_t& fraction, uint32_t amount) {
  const uint32_t sum = ((static_cast<uint32_t>(integer) << 16) | fraction) + amount;
  integer = static_cast<uint16_t>(sum >> 16);
  fraction = static_cast<uint16_t>(sum);
}

// Byte offset of pixel index p at bpp bits per pixel (exact, then wrapped).
inline uint32_t pixel_offset(uint32_t bpp, uint32_t p) {
  return static_cast<uint32_t>((static_cast<uint64_t>(bpp) * p) >> 3);
}

// Copies the working registers back into the record on every way out.
struct record_write_back {
  blitter_record& working;
  ~record_write_back() { blitter_struct = working; }
};

template <blit_kind K>
void run_blit() {
  constexpr bool generic = K == blit_kind::generic;
  blitter_record r = blitter_struct;
  record_write_back write_back{r};

  const uint32_t cmd = r.B_CMD;
  const uint32_t lfu = (cmd & LFU_FIELD) >> 21;
  if (lfu != LFU_ZERO && lfu != LFU_S) {
    print_message("Blitter ROP");
    return;
  }

  const bool srcen = generic ? (cmd & SRCEN) != 0 : (K == blit_kind::copy || K == blit_kind::copy_scaled);
  const bool gourd = generic ? (cmd & GOURD) != 0 : K == blit_kind::gouraud_fill;
  const bool patdsel =
      generic ? (cmd & PATDSEL) != 0 : (K == blit_kind::gouraud_fill || K == blit_kind::pattern_fill);
  const bool srcshade = K != blit_kind::gouraud_fill && (cmd & SRCSHADE) != 0;
  const bool dcompen = K != blit_kind::copy_scaled && (cmd & DCOMPEN) != 0;
  const bool dsta2 = (cmd & DSTA2) != 0;
  const bool clip = (cmd & CLIPA1) != 0;
  const bool zero = lfu == LFU_ZERO;

  const bool format_a2 = dsta2 && !srcen;
  const uint32_t size_a1 = (r.A1_FLAGS >> 3) & 7;
  const uint32_t size_a2 = (r.A2_FLAGS >> 3) & 7;
  const uint32_t mode_a1 = K == blit_kind::copy_scaled ? 3 : (r.A1_FLAGS >> 16) & 3;
  const uint32_t mode_a2 = (r.A2_FLAGS >> 16) & 3;
  const uint32_t format_mode = format_a2 ? mode_a2 : mode_a1;
  const bool phrase_mode = format_mode == 0;
  const uint32_t bpp = generic ? 1u << (format_a2 ? size_a2 : size_a1) : 16;

  const uint16_t dest_x = dsta2 ? r.A2_PIXEL.x : r.A1_PIXEL.x;
  const bool skip_format_checks = zero && bpp != 16 && (!phrase_mode || dest_x % 8 == 0);
  if (!skip_format_checks) {
    if (srcen && size_a1 != size_a2) {
      print_message("Blitter a1/a2 formats don't match");
      return;
    }
    if (phrase_mode) {
      if (!format_a2 && size_a1 != 4) {
        print_message("Blitter not 16-bit a1\n");
        return;
      }
      if ((dsta2 || srcen) && size_a2 != 4) {
        print_message("Blitter not 16-bit a2\n");
        return;
      }
    }
  }

  const bool dsten = (cmd & DSTEN) != 0 && bpp < 16;
  const uint32_t w1 = blitter_window_width(r.A1_FLAGS & 0xFFFF);
  const uint32_t w2 = blitter_window_width(r.A2_FLAGS & 0xFFFF);
  const uint32_t inner = r.B_COUNT.inner;
  const uint32_t outer = r.B_COUNT.outer;
  if (outer == 0) return;

  const uint32_t ppp = 64 / bpp;
  const uint32_t ppw = 16 / bpp;
  // At 128 bits a phrase holds no whole pixel: each phrase step covers one.
  const uint32_t phrase_step = ppp != 0 ? ppp : 1;
  const int32_t iinc = iinc_value(r.B_IINC);
  const uint32_t a1_increment_x = (static_cast<uint32_t>(r.A1_INC.x) << 16) | r.A1_FINC.x;
  const uint32_t a1_increment_y = (static_cast<uint32_t>(r.A1_INC.y) << 16) | r.A1_FINC.y;
  const uint32_t step_x = ((cmd & UPDA1) ? static_cast<uint32_t>(r.A1_STEP.x) << 16 : 0) |
                          ((cmd & UPDA1F) ? r.A1_FSTEP.x : 0);
  const uint32_t step_y = ((cmd & UPDA1) ? static_cast<uint32_t>(r.A1_STEP.y) << 16 : 0) |
                          ((cmd & UPDA1F) ? r.A1_FSTEP.y : 0);

  auto a1_address = [&] { return r.A1_BASE + pixel_offset(bpp, r.A1_PIXEL.y * w1 + r.A1_PIXEL.x); };
  auto a2_address = [&] { return r.A2_BASE + pixel_offset(bpp, r.A2_PIXEL.y * w2 + r.A2_PIXEL.x); };
  auto dest_address = [&] { return dsta2 ? a2_address() : a1_address(); };
  auto source_address = [&] { return dsta2 ? a1_address() : a2_address(); };
  auto add_all_intensities = [&](int32_t amount) {
    r.B_I3 = add_intensity(r.B_I3, amount);
    r.B_I2 = add_intensity(r.B_I2, amount);
    r.B_I1 = add_intensity(r.B_I1, amount);
    r.B_I0 = add_intensity(r.B_I0, amount);
  };

  // One phrase at the pointers' current positions; false: stopped.
  auto phrase = [&](uint32_t i) -> bool {
    host_window dest;
    if (!translate(dest_address(), dest)) {
      print_message("Blitter Address");
      return false;
    }
    if (patdsel) {
      if (gourd) {
        const std::array<uint32_t, 4> intensity = {r.B_I0, r.B_I1, r.B_I2, r.B_I3};
        dest.store(0, static_cast<uint16_t>(r.B_PATD[0] | (intensity[0] >> 16)));
        for (uint32_t k = 1; k < 4 && i + k < inner; ++k) {
          dest.store(k, static_cast<uint16_t>(r.B_PATD[k] | (intensity[k] >> 16)));
        }
      } else {
        for (uint32_t k = 0; k < 4; ++k) dest.store(k, r.B_PATD[k]);
      }
    } else {
      if (dsten) print_message("Blitter phrasemode dest read");
      if (srcen) {
        host_window source;
        if (!translate(source_address(), source)) {
          print_message("Blitter Address");
          return false;
        }
        for (uint32_t k = 0; k < 4; ++k) r.B_SRCD[3 - k] = source.load(k);
      }
      for (uint32_t k = 0; k < 4; ++k) {
        const uint16_t s = r.B_SRCD[3 - k];
        dest.store(k, zero ? 0 : srcshade ? shade_pixel(s, r.B_IINC) : s);
      }
    }
    if (gourd) add_all_intensities(iinc);
    return true;
  };

  // A phrase-mode line; false: stopped.
  auto phrase_line = [&]() -> bool {
    if (clip && r.A1_PIXEL.y >= r.A1_CLIP.y) return true;
    if (gourd && outer == 1) {
      const int32_t quarter = iinc >> 2;
      const int32_t product = static_cast<int32_t>(r.A1_PIXEL.x & 3) * quarter;
      const int32_t adjust = static_cast<int32_t>(static_cast<uint32_t>(product) << 8) >> 8;
      add_all_intensities(adjust);
    }
    if (mode_a2 != 0 && (dsta2 || srcen)) {
      print_message("Blitter phrasemode pixelinc");
      return false;
    }
    if (dcompen) {
      print_message("Blitter phrasemode DCOMPEN");
      return false;
    }
    for (uint32_t i = 0; i < inner; i += phrase_step) {
      if (!(clip && r.A1_PIXEL.x >= r.A1_CLIP.x) && !phrase(i)) return false;
      r.A1_PIXEL.x = add16(r.A1_PIXEL.x, phrase_step);
      r.A2_PIXEL.x = add16(r.A2_PIXEL.x, phrase_step);
    }
    r.A1_PIXEL.x &= ~3u;
    r.A2_PIXEL.x &= ~3u;
    return true;
  };

  // One pixel at the pointers' current positions; false: stopped.
  auto pixel = [&]() -> bool {
    if (bpp == 16) {
      host_window dest;
      if (!translate(dest_address(), dest)) {
        print_message("Blitter Address");
        return false;
      }
      if (patdsel) {
        dest.store(0, static_cast<uint16_t>(r.B_PATD[3] | (gourd ? r.B_I3 >> 16 : 0)));
        return true;
      }
      if (srcen) {
        host_window source;
        if (!translate(source_address(), source)) {
          print_message("Blitter Address");
          return false;
        }
        r.B_SRCD[3] = source.load(0);
      }
      uint16_t v = r.B_SRCD[3];
      if (srcshade) v = shade_pixel(v, r.B_IINC);
      if (dcompen && v == r.B_PATD[3]) return true;
      dest.store(0, zero ? 0 : v);
      return true;
    }
    if (bpp >= 64) return true;
    if (bpp == 32) {
      host_window dest;
      if (!translate(dest_address(), dest)) {
        print_message("Blitter Address");
        return false;
      }
      if (srcen || srcshade || dcompen || (patdsel && gourd)) {
        print_message("Unsupported 32-bit blit");
        return false;
      }
      dest.store(0, patdsel ? r.B_PATD[2] : 0);
      dest.store(1, patdsel ? r.B_PATD[3] : 0);
      return true;
    }
    // Sub-word pixels: read, modify and write the word that holds the pixel.
    const uint32_t p1 = r.A1_PIXEL.y * w1 + r.A1_PIXEL.x;
    const uint32_t p2 = r.A2_PIXEL.y * w2 + r.A2_PIXEL.x;
    const uint32_t a1_word = r.A1_BASE + 2 * (p1 / ppw);
    const uint32_t a2_word = r.A2_BASE + 2 * (p2 / ppw);
    host_window dest;
    if (!translate(dsta2 ? a2_word : a1_word, dest)) {
      print_message("Blitter Address");
      return false;
    }
    r.B_DSTD[3] = dest.load(0);
    if (srcen) {
      host_window source;
      if (!translate(dsta2 ? a1_word : a2_word, source)) {
        print_message("Blitter Address");
        return false;
      }
      r.B_SRCD[3] = source.load(0);
    }
    const uint32_t pixel_mask = (1u << bpp) - 1;
    const uint32_t dest_x_now = dsta2 ? r.A2_PIXEL.x : r.A1_PIXEL.x;
    const uint32_t dshift = 16 - (dest_x_now % ppw + 1) * bpp;
    const uint32_t dmask = pixel_mask << dshift;
    uint32_t v;
    if (patdsel) {
      if (gourd) {
        print_message("Blitter <16bit gouraud");
        return false;
      }
      v = r.B_PATD[3];
    } else {
      const uint32_t source_x = dsta2 ? r.A1_PIXEL.x : r.A2_PIXEL.x;
      int32_t sshift = 16 - static_cast<int32_t>((source_x % ppw + 1) * bpp);
      if (ppw > w2 && (r.A2_PIXEL.y & 1)) sshift -= 8;
      v = sshift < 0 ? 0 : (r.B_SRCD[3] >> sshift) & pixel_mask;
      if (srcshade) {
        print_message("Blitter <16bit srcshade");
        return false;
      }
      if (dcompen && v == r.B_PATD[3]) return true;
      if (zero) v = 0;
    }
    dest.store(0, static_cast<uint16_t>((r.B_DSTD[3] & ~dmask) | ((v << dshift) & dmask)));
    return true;
  };

  // Pointer and intensity updates after every pixel; false: stopped.
  auto pixel_step = [&]() -> bool {
    switch (mode_a1) {
      case 1:
        r.A1_PIXEL.x = add16(r.A1_PIXEL.x, 1);
        break;
      case 3:
        add_fixed(r.A1_PIXEL.x, r.A1_FPIXEL.x, a1_increment_x);
        add_fixed(r.A1_PIXEL.y, r.A1_FPIXEL.y, a1_increment_y);
        break;
      case 0:
        print_message("Blitter pixelmode phraseinc");
        return false;
      default:
        break;
    }
    switch (mode_a2) {
      case 1:
        r.A2_PIXEL.x = add16(r.A2_PIXEL.x, 1);
        break;
      case 3:
        print_message("Blitter A2 ADDINC");
        return false;
      case 0:
        r.A2_PIXEL.x = add16(r.A2_PIXEL.x, 4);
        break;
      default:
        break;
    }
    if (gourd) r.B_I3 = add_intensity(r.B_I3, iinc);
    return true;
  };

  auto pixel_line = [&]() -> bool {
    for (uint32_t i = 0; i < inner; ++i) {
      const bool clipped = clip && (r.A1_PIXEL.y >= r.A1_CLIP.y || r.A1_PIXEL.x >= r.A1_CLIP.x);
      if (!clipped && !pixel()) return false;
      if (!pixel_step()) return false;
    }
    return true;
  };

  for (uint32_t line = 0; line < outer; ++line) {
    if (!(phrase_mode ? phrase_line() : pixel_line())) return;
    add_fixed(r.A1_PIXEL.x, r.A1_FPIXEL.x, step_x);
    add_fixed(r.A1_PIXEL.y, r.A1_FPIXEL.y, step_y);
    if (cmd & UPDA2) {
      r.A2_PIXEL.x = add16(r.A2_PIXEL.x, r.A2_STEP.x);
      r.A2_PIXEL.y = add16(r.A2_PIXEL.y, r.A2_STEP.y);
    }
  }
}

}  // namespace

void blit_generic() { run_blit<blit_kind::generic>(); }
void blit_gouraud_fill() { run_blit<blit_kind::gouraud_fill>(); }
void blit_copy() { run_blit<blit_kind::copy>(); }
void blit_copy_scaled() { run_blit<blit_kind::copy_scaled>(); }
void blit_pattern_fill() { run_blit<blit_kind::pattern_fill>(); }
