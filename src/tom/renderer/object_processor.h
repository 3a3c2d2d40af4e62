// The object-processor renderer: draws one picture from Tom's object list
// into lines of 320 RGB565 pixels.
//
// One source serves every build of the renderer. It is a template on an
// environment that supplies, as inline members:
//   tom_struct* record();           the Tom record
//   uint8_t* ram();                 the 2 MB of main RAM (host-order words)
//   uint16_t* output();             the first output pixel (null: no output)
//   void message(const char*);      an unsupported feature or mode
//   void exit_hook();               a BITMAP with DWIDTH bit 9
//   static constexpr int32_t last_output_line;
//   template <class T> static T load(const T*);        every shared read
//   template <class T> static void store(T*, T);       every shared write
// and may declare `static constexpr bool cry_full_table = true` to convert
// CrY through the 128 KB table of every entry (cry_rgb565) instead of the
// three 256-byte colour tables: faster where data caches are large, while
// the second core's 4 KB data cache holds only the small tables.
//
// Every access to main RAM is made at (address & 0x1FFFFE), so however the
// list points, nothing outside the 2 MB is read or written: an object or a
// line of data that runs past the end continues at the start of RAM, as the
// console's mirror at 0x200000 does.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "tom/renderer/cry_tables.h"
#include "tom/renderer/messages.h"
#include "tom/renderer/op_object.h"
#include "tom/tom_record.h"

namespace op {

inline constexpr uint32_t ram_bytes = 0x200000;
inline constexpr uint32_t ram_word_mask = ram_bytes - 2;
inline constexpr std::size_t line_buffer_entries = 1024;
inline constexpr int32_t max_line_width = 376;
inline constexpr std::size_t output_first_entry = 28;  // even: output pairs stay aligned
inline constexpr std::size_t output_width = 320;
inline constexpr int32_t first_output_line = -11;
inline constexpr uint32_t max_half_lines = 520;
// The work one line's walk may do before the list counts as a cycle: the
// object words read and written, the vertical steps of scaled bitmaps and
// the line-buffer entries drawn. A legal line with 100,000 GPU objects
// does 400,000; a cycle ends the picture after about one picture's worth of
// work on the second core instead of going on without end.
inline constexpr uint32_t max_work_per_line = 1u << 19;
// Every object read costs at least its first four words.
inline constexpr uint32_t max_objects_per_line = max_work_per_line / 4;

// Plain memory: single-threaded users (the main-core build, tests).
struct plain_access {
  template <class T>
  static T load(const T* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  template <class T>
  static void store(T* p, T v) {
    std::memcpy(p, &v, sizeof v);
  }
  // n words between buffers that do not overlap.
  static void copy_words(uint16_t* dst, const uint16_t* src, std::size_t n) { std::memcpy(dst, src, 2 * n); }
};

// Memory that another thread changes meanwhile: relaxed atomic accesses,
// plain loads and stores on the machine.
struct shared_access {
  template <class T>
  static T load(const T* p) {
    return std::atomic_ref<T>(*const_cast<T*>(p)).load(std::memory_order_relaxed);
  }
  template <class T>
  static void store(T* p, T v) {
    std::atomic_ref<T>(*p).store(v, std::memory_order_relaxed);
  }
};

template <class Env>
class renderer {
 public:
  explicit renderer(Env& env) : env_(env), rec_(env.record()), ram_(env.ram()) {}

  void draw_picture() {
    const uint32_t olp = (uint32_t{load(rec_->OLP_high)} << 16) | load(rec_->OLP_low);
    if (olp == 0) return;
    line_.fill(0);

    const uint32_t vmode = load(rec_->VMODE);
    const int32_t span = static_cast<int32_t>(load(rec_->HDE)) - static_cast<int32_t>(load(rec_->HDB1));
    width_ = std::min(span / static_cast<int32_t>((vmode >> 9) + 1), max_line_width);
    const uint32_t format = vmode & 6;
    if (format == 2 || format == 4) return env_.message(text::linebuffers);
    if (vmode & 0x138) return env_.message(text::vmode);
    if ((load(rec_->VP) & 1) == 0) env_.message(text::interlaced);

    const uint32_t start = uint32_t{load(rec_->VDB)} - 2;
    uint32_t end = std::min<uint32_t>(load(rec_->VDE), uint32_t{load(rec_->VBB)} + 2);
    if (end - start > max_half_lines) end = start + max_half_lines;

    out_ = env_.output();
    out_line_ = first_output_line;
    for (vcnt_ = start; vcnt_ < end; vcnt_ += 2, ++out_line_) {
      if (load(rec_->VMODE) & 0x80) {
        fill_line(width_, load(rec_->background_colour));
      }
      if (!walk_line(olp)) return;
    }
  }

 private:
  template <class T>
  static T load(const T& field) {
    return Env::load(&field);
  }

  uint16_t* ram_word_ptr(uint32_t address) const {
    return reinterpret_cast<uint16_t*>(ram_ + (address & ram_word_mask));
  }
  uint16_t ram_word(uint32_t address) const { return Env::load(ram_word_ptr(address)); }
  void set_ram_word(uint32_t address, uint32_t v) const { Env::store(ram_word_ptr(address), static_cast<uint16_t>(v)); }

  // Host pointer to `count` RAM words from `address` on, or null when they
  // would run past the end of RAM (where the reads wrap to its start).
  const uint16_t* ram_span(uint32_t address, uint32_t count) const {
    const uint32_t a = address & ram_word_mask;
    return ram_bytes - a >= 2 * count ? reinterpret_cast<const uint16_t*>(ram_ + a) : nullptr;
  }

  static constexpr bool has_copy_words = requires(uint16_t* d, const uint16_t* s) { Env::copy_words(d, s, 1); };

  // RGB565 in the low half.
  static uint32_t cry_pixel(uint16_t v) {
    if constexpr (requires { requires Env::cry_full_table; }) {
      return cry_rgb565[v];
    } else {
      return cry_to_rgb565_word(v);
    }
  }

  static bool aligned4(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

  // A pair of words read or written as one 32-bit access: the words keep
  // their order in memory whatever the host's byte order.
  static uint32_t load_pair(const uint16_t* p) { return Env::load(reinterpret_cast<const uint32_t*>(p)); }
  static void store_pair(uint16_t* p, uint32_t pair) { Env::store(reinterpret_cast<uint32_t*>(p), pair); }
  static uint32_t local_pair(const uint16_t* p) {
    uint32_t pair;
    __builtin_memcpy(&pair, __builtin_assume_aligned(p, 4), sizeof pair);
    return pair;
  }
  // Two 16-bit values (each below 0x10000) as they lie in memory.
  static uint32_t pair(uint32_t first, uint32_t second) {
    if constexpr (std::endian::native == std::endian::little) {
      return first | second << 16;
    } else {
      const std::array<uint16_t, 2> words = {static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
      uint32_t both;
      __builtin_memcpy(&both, words.data(), sizeof both);
      return both;
    }
  }
  static void set_local_pair(uint16_t* p, uint32_t pair) {
    __builtin_memcpy(__builtin_assume_aligned(p, 4), &pair, sizeof pair);
  }

  // Words `first` to `end` (both even) of the object at `address`.
  void read_words(op_object& o, uint32_t address, std::size_t first, std::size_t end) const {
    const uint32_t at = address + 2 * static_cast<uint32_t>(first);
    const uint16_t* p = ram_span(at, static_cast<uint32_t>(end - first));
    if (p != nullptr && aligned4(p)) {
      for (std::size_t i = first; i < end; i += 2, p += 2) set_local_pair(&o.w[i], load_pair(p));
      return;
    }
    for (std::size_t i = first; i < end; ++i) o.w[i] = ram_word(address + 2 * static_cast<uint32_t>(i));
  }

  // The first n entries of the line buffer (none when n <= 0).
  void fill_line(int32_t n, uint16_t v) {
    const uint32_t pair = v | uint32_t{v} << 16;
    uint16_t* d = line_.data();
    for (; n >= 2; n -= 2, d += 2) set_local_pair(d, pair);
    if (n > 0) *d = v;
  }

  // n RAM words into the line buffer, in pairs where both sides allow.
  static void copy_in(uint16_t* dst, const uint16_t* src, int32_t n) {
    if constexpr (has_copy_words) {
      Env::copy_words(dst, src, static_cast<std::size_t>(n));
    } else {
      if (((reinterpret_cast<uintptr_t>(dst) ^ reinterpret_cast<uintptr_t>(src)) & 2) == 0) {
        if (n > 0 && !aligned4(src)) {
          *dst++ = Env::load(src++);
          --n;
        }
        for (; n >= 2; n -= 2, dst += 2, src += 2) set_local_pair(dst, load_pair(src));
      }
      for (; n > 0; --n) *dst++ = Env::load(src++);
    }
  }

  // Composes the current line; false when the picture ends.
  bool walk_line(uint32_t address) {
    for (work_ = 0;; work_ += 4) {
      if (work_ >= max_work_per_line) {
        env_.message(text::list_loop);
        return false;
      }
      if (address >= ram_bytes) {
        env_.message(text::list_not_in_ram);
        return false;
      }
      const uint32_t a = address & ~1u;
      op_object o;
      read_words(o, a, 0, 4);
      switch (o.type()) {
        case op_bitmap:
          work_ += 4;
          read_words(o, a, 4, 8);
          if (!bitmap(o)) return false;
          address = o.link();
          break;
        case op_scale:
          work_ += 8;
          read_words(o, a, 4, 12);
          if (!scale(o, a)) return false;
          address = o.link();
          break;
        case op_gpu:
          address += 8;
          break;
        case op_branch:
          if (!branch(o, address)) return false;
          break;
        case op_stop:
          output_line();
          return true;
        default:
          env_.message(text::unknown_object);
          return false;
      }
    }
  }

  bool branch(const op_object& o, uint32_t& address) {
    if (o.word(0) != 0 || (o.word(2) & 0xFF) != 0) {
      env_.message(text::reserved_bits);
      return false;
    }
    const uint32_t y = o.ypos();
    bool taken = false;
    switch (o.cc()) {
      case 0: taken = y == vcnt_; break;
      case 1: taken = y > vcnt_; break;
      case 2: taken = y < vcnt_; break;
      default:
        env_.message(text::branch_on_flag);
        return false;
    }
    address = (taken || y == op_ypos_always) ? o.link() : address + 8;
    return true;
  }

  bool bitmap(const op_object& o) {
    if (o.dwidth() & 0x200) env_.exit_hook();
    if (o.firstpix() != 0) return fail(text::first_pixel);
    const uint32_t bpp = o.bits_per_pixel();
    if (o.rmw() && bpp > 8) return fail(text::rmw_depth);
    if (o.hflip()) return fail(text::hflip);
    if (o.pitch() > 1) return fail(text::phrase_offset);
    if (o.iwidth() == 1 && o.height() == 384) return true;
    const uint32_t y = o.ypos();
    if (!(y <= vcnt_ && vcnt_ < y + 2 * o.height())) return true;
    const uint32_t src = o.data() + (vcnt_ - y) * o.dwidth() * 4;
    if (src >= ram_bytes) return fail(text::source_not_in_ram);
    switch (bpp) {
      case 1: indexed<1>(o, src); break;
      case 2: indexed<2>(o, src); break;
      case 4: indexed<4>(o, src); break;
      case 8: indexed<8>(o, src); break;
      case 16: direct(o, src); break;
      default: env_.message(text::bit_depth); break;
    }
    return true;
  }

  // n pixels of b bits from consecutive RAM words, the first at bit s of
  // the first word (counted from the top), through the palette at clut.
  template <uint32_t b, bool trans>
  [[gnu::noinline]] static void indexed_run(uint16_t* dst, const uint16_t* src, uint32_t s, int32_t n,
                                            const uint16_t* clut) {
    constexpr int32_t per_word = 16 / b;
    auto put = [clut](uint16_t* d, uint32_t word, int32_t k) {
      const uint32_t p = (word >> (16 - b * static_cast<uint32_t>(k + 1))) & ((1u << b) - 1);
      if (!trans || p != 0) *d = Env::load(clut + p);
    };
    if (s != 0) {
      const uint32_t word = Env::load(src++);
      for (int32_t k = static_cast<int32_t>(s / b); k < per_word && n > 0; ++k, --n) put(dst++, word, k);
    }
    for (; n >= per_word; n -= per_word, dst += per_word) {
      const uint32_t word = Env::load(src++);
      for (int32_t k = 0; k < per_word; ++k) put(dst + k, word, k);
    }
    if (n > 0) {
      const uint32_t word = Env::load(src);
      for (int32_t k = 0; k < n; ++k) put(dst + k, word, k);
    }
  }

  // 1- to 8-bit pixels through the palette, most significant bits first.
  // Only the pixels that land inside the line width are visited; the bit
  // position of the first of them is computed directly.
  template <uint32_t b>
  [[gnu::noinline]] void indexed(const op_object& o, uint32_t src) {
    constexpr uint32_t mask = (1u << b) - 1;
    const uint32_t base = (o.index() * 2) & ~mask;
    const int32_t count = static_cast<int32_t>(o.iwidth() * (64 / b));
    const int32_t x0 = o.x();
    const int32_t first = std::max<int32_t>(0, -x0);
    const int32_t last = std::min(count, width_ - x0);
    if (first >= last) return;
    work_ += static_cast<uint32_t>(last - first);
    const uint32_t step = o.pitch() * 2;
    const bool trans = o.trans();
    const bool rmw = o.rmw();
    uint32_t bit = static_cast<uint32_t>(first) * b;
    uint32_t w = src + (bit / 16) * step;
    uint32_t s = bit % 16;
    if (step == 2 && !rmw) {
      const uint32_t words = (s + static_cast<uint32_t>(last - first) * b + 15) / 16;
      if (const uint16_t* p = ram_span(w, words)) {
        uint16_t* dst = line_.data() + x0 + first;
        const uint16_t* clut = rec_->clut + base;
        return trans ? indexed_run<b, true>(dst, p, s, last - first, clut)
                     : indexed_run<b, false>(dst, p, s, last - first, clut);
      }
    }
    for (int32_t i = first; i < last; ++i) {
      const uint32_t p = (ram_word(w) >> (16 - b - s)) & mask;
      if (p != 0 || !trans) {
        const uint16_t colour = load(rec_->clut[base | p]);
        uint16_t& entry = line_[static_cast<std::size_t>(x0 + i)];
        if (!rmw) {
          entry = colour;
        } else {
          const int32_t y = std::clamp<int32_t>((entry & 0xFF) + static_cast<int8_t>(colour & 0xFF), 0, 255);
          entry = static_cast<uint16_t>((entry & 0xFF00) | y);
        }
      }
      s += b;
      if (s == 16) {
        w += step;
        s = 0;
      }
    }
  }

  [[gnu::noinline]] void direct(const op_object& o, uint32_t p) {
    int32_t count = static_cast<int32_t>(o.iwidth() * 4);
    int32_t x0 = o.x();
    if (x0 < 0) {
      p += 2 * static_cast<uint32_t>(-x0);
      count += x0;
      x0 = 0;
    }
    if (x0 + count > width_) count = width_ - x0;
    const uint32_t step = o.pitch() * 2;
    const bool trans = o.trans();
    if (count <= 0) return;
    work_ += static_cast<uint32_t>(count);
    uint16_t* dst = line_.data() + x0;
    if (step == 2) {
      if (const uint16_t* src = ram_span(p, static_cast<uint32_t>(count))) {
        if (!trans) return copy_in(dst, src, count);
        for (int32_t i = 0; i < count; ++i) {
          const uint16_t v = Env::load(src + i);
          if (v != 0) dst[i] = v;
        }
        return;
      }
    }
    for (int32_t i = 0; i < count; ++i, p += step) {
      const uint16_t v = ram_word(p);
      if (!(trans && v == 0)) line_[static_cast<std::size_t>(x0 + i)] = v;
    }
  }

  bool scale(const op_object& o, uint32_t a) {
    if (o.firstpix() != 0) return fail(text::scale_first_pixel);
    if (o.rmw()) return fail(text::scale_rmw);
    if (o.pitch() != 1) return fail(text::scale_pitch);
    if (o.bits_per_pixel() != 16) return fail(text::scale_depth);
    uint32_t data = o.data();
    if (data >= ram_bytes) return fail(text::source_not_in_ram);
    if (vcnt_ < o.ypos() || o.height() == 0) return true;

    scaled_pixels(o, data);

    // Vertical: one output line is 32 units; each source line VSCALE units.
    int32_t r = static_cast<int32_t>(o.remainder()) - 32;
    int32_t height = static_cast<int32_t>(o.height());
    const uint32_t vscale = o.vscale();
    if (r < 0 && vscale == 0) return fail(text::scale_vscale_zero);
    while (r < 0) {
      height -= 1;
      data += o.dwidth() * 8;
      r += static_cast<int32_t>(vscale);
      ++work_;
    }
    work_ += 5;

    const uint32_t h = static_cast<uint32_t>(height) & 0x3FF;
    set_ram_word(a + 20, (o.word(10) & 0xFF00) | static_cast<uint32_t>(r));
    set_ram_word(a + 6, (o.word(3) & 0x3FFF) | ((h & 3) << 14));
    set_ram_word(a + 4, (o.word(2) & 0xFF00) | (h >> 2));
    set_ram_word(a + 0, (data >> 8) & 0xFFFF);
    set_ram_word(a + 2, (o.word(1) & 0x07FF) | (((data >> 3) & 0x1F) << 11));
    return true;
  }

  // n scaled pixels from consecutive RAM words: the source position is
  // 8.8 fixed point, the destination steps by dx.
  template <bool trans>
  [[gnu::noinline]] static void scaled_run(uint16_t* dst, int32_t dx, const uint16_t* src, uint32_t position,
                                           uint32_t step, int32_t n) {
    for (; n > 0; --n, dst += dx, position += step) {
      const uint16_t v = Env::load(src + (position >> 8));
      if (!(trans && v == 0)) *dst = v;
    }
  }

  // Pixel k comes from data + 2 * floor(k * step / 256) and goes to
  // x0 + k (x0 - k mirrored); only the k that land inside the line width
  // are visited.
  [[gnu::noinline]] void scaled_pixels(const op_object& o, uint32_t data) {
    const uint32_t hscale = o.hscale();
    if (hscale == 0) return;
    const int32_t count = static_cast<int32_t>(((hscale * o.iwidth()) >> 5) * 4);
    const uint32_t step = 8192 / hscale;
    const int32_t x0 = o.x();
    const bool flip = o.hflip();
    const int32_t first = flip ? std::max<int32_t>(0, x0 - width_ + 1) : std::max<int32_t>(0, -x0);
    const int32_t last = std::min(count, flip ? x0 + 1 : width_ - x0);
    const bool trans = o.trans();
    if (first >= last) return;
    work_ += static_cast<uint32_t>(last - first);
    const int32_t dx = flip ? -1 : 1;
    uint16_t* dst = line_.data() + x0 + first * dx;
    uint32_t position = static_cast<uint32_t>(first) * step;
    const uint32_t words = ((static_cast<uint32_t>(last - 1) * step) >> 8) + 1;
    if (const uint16_t* src = ram_span(data, words)) {
      return trans ? scaled_run<true>(dst, dx, src, position, step, last - first)
                   : scaled_run<false>(dst, dx, src, position, step, last - first);
    }
    for (int32_t k = first; k < last; ++k, dst += dx, position += step) {
      const uint16_t v = ram_word(data + 2 * (position >> 8));
      if (!(trans && v == 0)) *dst = v;
    }
  }

  // One line of CrY entries as RGB565 pixels.
  static void cry_line(uint16_t* out, const uint16_t* in) {
    if (aligned4(out)) {
      for (std::size_t i = 0; i < output_width; i += 2) store_pair(out + i, pair(cry_pixel(in[i]), cry_pixel(in[i + 1])));
    } else {
      for (std::size_t i = 0; i < output_width; ++i) Env::store(out + i, static_cast<uint16_t>(cry_pixel(in[i])));
    }
  }

  void output_line() {
    if (out_line_ < 0 || out_line_ > Env::last_output_line || out_ == nullptr) return;
    const uint32_t format = load(rec_->VMODE) & 6;
    const uint16_t* in = line_.data() + output_first_entry;
    if (format == 6) {
      if constexpr (has_copy_words) {
        Env::copy_words(out_, in, output_width);
      } else if (aligned4(out_)) {
        for (std::size_t i = 0; i < output_width; i += 2) store_pair(out_ + i, local_pair(in + i));
      } else {
        for (std::size_t i = 0; i < output_width; ++i) Env::store(out_ + i, in[i]);
      }
    } else if (format == 0) {
      cry_line(out_, in);
    } else {
      return;
    }
    out_ += output_width;
  }

  bool fail(const char* text) {
    env_.message(text);
    return false;
  }

  Env& env_;
  tom_struct* const rec_;
  uint8_t* const ram_;
  alignas(4) std::array<uint16_t, line_buffer_entries> line_;
  int32_t width_ = 0;
  uint32_t vcnt_ = 0;
  uint32_t work_ = 0;  // of the line being composed
  int32_t out_line_ = 0;
  uint16_t* out_ = nullptr;
};

// Draws one picture.
template <class Env>
void draw_picture(Env& env) {
  renderer<Env>(env).draw_picture();
}

}  // namespace op
