// Blitter diagnostics: logic function names, register dumps, the intensity
// and shading helpers and the state image.
#include <cstdio>

#include "blitter/blitter.h"
#include "blitter/blitter_internal.h"
#include "core/console.h"

namespace {

// Indexed by the four-bit LFU field. blitter_lfu_name takes B_CMD's high half, where bits 24-21
// sit at bits 8-5. For example, B_CMD 0x01800000 gives a high half of 0x0180, which shifted right
// by 5 is 12, so it names LFU_S.
constexpr std::array<const char*, 16> lfu_names = {
    "LFU_ZERO", "LFU_NSAND", "LFU_NSAD",  "LFU_NOTS",  "LFU_SAND", "LFU_NOTD",  "LFU_N_SXORD", "LFU_NSORND",
    "LFU_SAD",  "LFU_SXORD", "LFU_D",     "LFU_NSORD", "LFU_S",    "LFU_SORND", "LFU_SORD",    "LFU_ONE",
};

// A clear bit gives an empty string, so its %s slot prints nothing. The names carry their own
// trailing space, so the flags that are set stay separated.
const char* flag(uint32_t value, uint32_t mask, const char* name) { return (value & mask) ? name : ""; }

// Indexed by the X-add mode in bits 17-16 of a pointer's flags; mode 2 prints as nothing.
constexpr std::array<const char*, 4> x_add_names = {"XPHRASE", "XINC", "", "A1ADDINC"};

// Reads the integer half as signed and adds the fraction in 65536ths: integer 0xFFFF with fraction
// 0x8000 gives -1 + 0.5 = -0.5.
double fixed(uint16_t integer, uint16_t fraction) {
  return static_cast<int16_t>(integer) + fraction / 65536.0;
}

// Each format is used by the matching case of format_line, which passes its arguments in this
// order. Changing a format means changing that argument list with it.
constexpr std::array<const char*, 4> line_formats = {
    "CMD %4.4X%4.4X %s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s %s%s%s%s%s%s COUNT (%d,%d)",
    "A1: B %4.4X%4.4X FL: %4.4X%4.4X (Pitch %d bpp %d Zoff %d W %d (%s %s %s %s %s)) C(%d,%d) P(%f,%f) "
    "S(%f,%f) I(%f,%f)",
    "A2: B %4.4X%4.4X FL: %4.4X%4.4X (Pitch %d bpp %d Zoff %d W %d (%s %s %s %s %s)) P(%d,%d) S(%d,%d) "
    "M(%d,%d)",
    "GOURD II %4.4X%4.4X I0 %4.4X%4.4X  GOURZ ZI %4.4X%4.4X Z0  PATD %4.4X",
};

unsigned high(uint32_t v) { return v >> 16; }
unsigned low(uint32_t v) { return v & 0xFFFF; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-truncation"
void format_line(int line, char* buffer, std::size_t size) {
  const blitter_record& r = blitter_struct;
  const uint32_t c = r.B_CMD;
  const char* format = line_formats[static_cast<std::size_t>(line)];
  switch (line) {
    case 0:
      std::snprintf(buffer, size, format, high(c), low(c), flag(c, SRCEN, "SRCEN "), flag(c, SRCENZ, "SRCENZ "),
                    flag(c, SRCENX, "SRCENX "), flag(c, DSTEN, "DSTEN "), flag(c, DSTENZ, "DSTENZ "),
                    flag(c, DSTWRZ, "DSTWRZ "), flag(c, CLIPA1, "CLIPA1 "), flag(c, 1u << 7, "? "),
                    flag(c, UPDA1F, "UPDA1F "), flag(c, UPDA1, "UPDA1 "), flag(c, UPDA2, "UPDA2 "),
                    flag(c, DSTA2, "DSTA2 "), flag(c, GOURD, "GOURD "), flag(c, GOURZ, "GOURZ "),
                    flag(c, TOPBEN, "TOPBEN "), flag(c, TOPNEN, "TOPNEN "), flag(c, PATDSEL, "PATDSEL "),
                    flag(c, ADDDSEL, "ADDDSEL "), flag(c, ZMODE, "ZMODE "),
                    blitter_lfu_name(static_cast<uint16_t>(high(c))), flag(c, CMPDST, "CMPDST "),
                    flag(c, BCOMPEN, "BCOMPEN "), flag(c, DCOMPEN, "DCOMPEN "), flag(c, BKGWREN, "BKGWREN "),
                    flag(c, BUSHI, "BUSHI "), flag(c, SRCSHADE, "SRCSHADE "), r.B_COUNT.inner, r.B_COUNT.outer);
      break;
    case 1:
    case 2: {
      const bool a1 = line == 1;
      const uint32_t base = a1 ? r.A1_BASE : r.A2_BASE;
      const uint32_t f = a1 ? r.A1_FLAGS : r.A2_FLAGS;
      const int pitch = static_cast<int>(f & 3);
      // The pixel-size field is a power of two, so a field of 4 gives 16 bits per pixel.
      const int bpp = 1 << ((f >> 3) & 7);
      const int z_offset = static_cast<int>((f >> 6) & 7);
      const int width = static_cast<int>(blitter_window_width(f & 0xFFFF));
      const char* mask = flag(f, 1u << 15, "A2MASK");
      const char* x_add = x_add_names[(f >> 16) & 3];
      const char* y_inc = flag(f, 1u << 18, "YINC");
      const char* x_sub = flag(f, 1u << 19, "XSUB");
      const char* y_sub = flag(f, 1u << 20, "YSUB");
      if (a1) {
        std::snprintf(buffer, size, format, high(base), low(base), high(f), low(f), pitch, bpp, z_offset, width,
                      mask, x_add, y_inc, x_sub, y_sub, r.A1_CLIP.x, r.A1_CLIP.y,
                      fixed(r.A1_PIXEL.x, r.A1_FPIXEL.x), fixed(r.A1_PIXEL.y, r.A1_FPIXEL.y),
                      fixed(r.A1_STEP.x, r.A1_FSTEP.x), fixed(r.A1_STEP.y, r.A1_FSTEP.y),
                      fixed(r.A1_INC.x, r.A1_FINC.x), fixed(r.A1_INC.y, r.A1_FINC.y));
      } else {
        // A2's values are cast to int16_t so negative positions and steps print with their sign.
        // The mask prints its low half as X first.
        std::snprintf(buffer, size, format, high(base), low(base), high(f), low(f), pitch, bpp, z_offset, width,
                      mask, x_add, y_inc, x_sub, y_sub, static_cast<int16_t>(r.A2_PIXEL.x),
                      static_cast<int16_t>(r.A2_PIXEL.y), static_cast<int16_t>(r.A2_STEP.x),
                      static_cast<int16_t>(r.A2_STEP.y), static_cast<int16_t>(low(r.A2_MASK)),
                      static_cast<int16_t>(high(r.A2_MASK)));
      }
      break;
    }
    default:
      std::snprintf(buffer, size, format, high(r.B_IINC), low(r.B_IINC), high(r.B_I3), low(r.B_I3),
                    high(r.B_ZINC), low(r.B_ZINC), r.B_PATD[3]);
      break;
  }
}
#pragma GCC diagnostic pop

constexpr std::size_t line_size = 512;

}  // namespace

const char* blitter_lfu_name(uint16_t command_high) { return lfu_names[(command_high >> 5) & 15]; }

void format_blitter_register_line(int line, bool newline, char* buffer, std::size_t size) {
  // Returns before writing anything when the buffer has no room or line is out of range, so
  // format_line never indexes past its table.
  if (size == 0 || line < 0 || line > 3) return;
  format_line(line, buffer, size);
  if (newline) {
    std::size_t length = 0;
    while (length + 1 < size && buffer[length] != '\0') ++length;
    // The newline goes in only when it and the terminator both fit. Otherwise the truncated line
    // stays as snprintf left it, without a newline.
    if (length + 1 < size) {
      buffer[length] = '\n';
      buffer[length + 1] = '\0';
    }
  }
}

void dump_blitter_registers() {
  const uint32_t c = blitter_struct.B_CMD;
  // A1's line is shown when any of SRCEN, SRCENZ or SRCENX is set, or when A1 is the destination.
  // With B_CMD 0x800 (DSTA2 alone), only A2's line is shown.
  const bool a1 = (c & 7) != 0 || !(c & DSTA2);
  const bool a2 = (c & 7) != 0 || (c & DSTA2);
  // The intensity and pattern line is shown only when GOURZ, PATDSEL or SRCSHADE is set.
  const bool shading = (c & (GOURZ | PATDSEL | SRCSHADE)) != 0;
  const std::array<bool, 4> shown = {true, a1, a2, shading};
  char text[line_size];
  for (int line = 0; line < 4; ++line) {
    if (!shown[static_cast<std::size_t>(line)]) continue;
    format_blitter_register_line(line, true, text, sizeof text);
    debug_printf("%s", text);
  }
}

// Unlike dump_blitter_registers, this prints all four lines every time, each without a newline.
void print_blitter_registers() {
  char text[line_size];
  for (int line = 0; line < 4; ++line) {
    format_blitter_register_line(line, false, text, sizeof text);
    dump_printf("%s", text);
  }
}

// B_IINC's bits 23-16 are taken as a signed integer part, and the sum is clamped to 0..0xFFFFFF.
void blitter_add_intensity(uint32_t* intensity, uint32_t iinc) {
  *intensity = blitter_detail::add_intensity(*intensity, blitter_detail::iinc_value(iinc));
}

uint16_t blitter_shade_pixel(uint16_t pixel) { return blitter_detail::shade_pixel(pixel, blitter_struct.B_IINC); }

// The state image is the record's 164 bytes in host order, blitter_busy included. The result is 1
// only when every byte is written.
int save_blitter_state(std::FILE* file) {
  return std::fwrite(&blitter_struct, 1, sizeof blitter_struct, file) == sizeof blitter_struct ? 1 : 0;
}

// Reads straight into blitter_struct. A short read returns 0, but the bytes it did read have
// already replaced the start of the record.
int load_blitter_state(std::FILE* file) {
  return std::fread(&blitter_struct, 1, sizeof blitter_struct, file) == sizeof blitter_struct ? 1 : 0;
}
