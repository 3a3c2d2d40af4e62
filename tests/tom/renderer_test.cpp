/*
 * Checks the object-list renderer one behaviour at a time through the op_test env: each test
 * writes a tom record and a RAM image, lays out objects with put, put_stop and put_phrase, calls
 * draw, and reads back output pixels, lines_written, messages, exits and RAM. The picture fixture
 * puts the list at 0x1000 with a STOP at 0x1800, so objects built here end the list by linking to
 * stop_at. The RendererBounds group covers objects and data at the end of RAM and lists that loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "op_test_env.h"
#include "tom/renderer/cry_tables.h"

namespace {

using namespace op_test;
using strings = std::vector<std::string>;

constexpr uint16_t bg = 0x1234;
constexpr uint32_t list = 0x1000;
// Lies past every object the tests put at list, list + 8 and 0x1100, so linking to it ends a list
// without being overwritten.
constexpr uint32_t stop_at = 0x1800;
constexpr uint32_t data_at = 0x4000;

// A list at 0x1000 with the background set; `first` is the object there.
struct picture : env {
  // Only the STOP at stop_at is written; each test must put an object or a STOP at list itself
  // before drawing.
  picture() {
    rec.background_colour = bg;
    set_olp(list);
    put_stop(*this, stop_at);
  }
};

// A bitmap covering every line, drawing the same source line each time.
object full_height_bitmap(uint32_t depth, uint32_t iwidth, int32_t x) {
  // YPOS 0 with HEIGHT 1023 keeps the object on every composed line, and DWIDTH 0 leaves DATA in
  // place; in these tests x 28 is column 0.
  return object{.type = 0, .ypos = 0, .height = 1023, .link = stop_at, .data = data_at, .xpos = xpos_of(x),
                .depth = depth, .pitch = 1, .dwidth = 0, .iwidth = iwidth};
}

// Expected output line from a rule per column.
void expect_line(const env& e, std::size_t l, const std::function<uint16_t(int)>& rule) {
  // The ASSERT returns from this helper at the first mismatching column, so callers that loop over
  // lines go on to the next one; only 320 columns are checked.
  for (int c = 0; c < 320; ++c) ASSERT_EQ(e.pixel(l, static_cast<std::size_t>(c)), rule(c)) << "line " << l << " column " << c;
}

// OLP 0 ends the picture before any line without a message, unlike an OLP outside RAM, which
// raises one.
TEST(Renderer, ZeroListPointerDrawsNothing) {
  picture e;
  e.set_olp(0);
  e.draw();
  EXPECT_EQ(e.lines_written(), 0u);
  EXPECT_TRUE(e.messages.empty());
}

struct timing_case {
  const char* name;
  uint16_t vdb, vde, vbb, vmode;
  std::size_t lines;
  int last_bg_column;  // columns after it are 0
};

TEST(Renderer, BackgroundAndLineCount) {
  // The counts fit (min(VDE, VBB + 2) - 44) / 2 - 11: 60 Hz gives (496 - 44) / 2 - 11 = 215, 50 Hz
  // gives 230, VBB 300 caps it at 118, VDE 1000 yields 239 and VDB 0 or 1 none. VMODE 0x886
  // narrows the line to 278 columns.
  const timing_case cases[] = {
      {"60 Hz", 46, 496, 500, 0x86, 215, 319},
      {"50 Hz", 46, 526, 564, 0x86, 230, 319},
      {"VBB bound", 46, 496, 300, 0x86, (302 - 44) / 2 - 11, 319},
      {"520 half-lines at most", 46, 1000, 1000, 0x86, 239, 319},
      {"VDB 0", 0, 496, 500, 0x86, 0, 319},
      {"VDB 1", 1, 496, 500, 0x86, 0, 319},
      {"five cycles per pixel", 46, 496, 500, 0x886, 215, 306 - 28 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    e.rec.VDB = c.vdb;
    e.rec.VDE = c.vde;
    e.rec.VBB = c.vbb;
    e.rec.VMODE = c.vmode;
    put_stop(e, list);
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    ASSERT_EQ(e.lines_written(), c.lines);
    for (std::size_t l = 0; l < c.lines; ++l)
      expect_line(e, l, [&](int col) { return col <= c.last_bg_column ? bg : uint16_t{0}; });
  }
}

TEST(Renderer, WithoutBackgroundTheBufferKeepsWhatEarlierLinesLeft) {
  picture e;
  e.rec.VMODE = 6;
  // A bitmap that covers only the first output line.
  object o = full_height_bitmap(4, 1, 28);
  o.ypos = vcnt_of_line(0);
  o.height = 1;
  put(e, list, o);
  e.put_words(data_at, {0x1111, 0x2222, 0x3333, 0x4444});
  e.draw();
  ASSERT_EQ(e.lines_written(), 215u);
  // IWIDTH 1 is one phrase of four 16-bit pixels, so columns 0 to 3 hold 0x1111 to 0x4444.
  for (std::size_t l : {std::size_t{0}, std::size_t{100}, std::size_t{214}})
    expect_line(e, l, [](int c) { return c < 4 ? uint16_t(0x1111 * (c + 1)) : uint16_t{0}; });
}

TEST(Renderer, NegativeLineWidthDrawsNothing) {
  picture e;
  e.rec.HDE = 100;  // below HDB1
  object o = full_height_bitmap(4, 10, 28);
  put(e, list, o);
  e.put_words(data_at, {0x1111, 0x2222});
  e.draw();
  ASSERT_EQ(e.lines_written(), 215u);
  expect_line(e, 0, [](int) { return uint16_t{0}; });
}

struct direct_case {
  const char* name;
  int32_t x;
  uint32_t xpos_field;  // used when not 0
  bool trans;
  uint32_t pitch;
  uint16_t vmode;
  std::function<uint16_t(int)> rule;
};

// 40 source pixels 0x100 + i, pixel 5 is 0.
uint16_t src_pixel(int i) { return i == 5 ? 0 : static_cast<uint16_t>(0x100 + i); }

TEST(Renderer, DirectPixels) {
  // Column = x - 28: x -10 starts the 40 pixels at column -38, so only pixels 38 and 39 show;
  // 0xFFF as -1 starts at -29, leaving pixels 29 to 39. Under VMODE 0x886 the line is 278 columns:
  // x 300 lands at 272 and shows pixels 0 to 5, x 306 lands at 278 and shows none.
  const direct_case cases[] = {
      {"at column 0", 28, 0, false, 1, 0x86, [](int c) { return c < 40 ? src_pixel(c) : bg; }},
      {"transparent 0", 28, 0, true, 1, 0x86, [](int c) { return c < 40 && c != 5 ? src_pixel(c) : bg; }},
      {"XPOS -10 starts at the eleventh pixel", -10, 0, false, 1, 0x86,
       [](int c) { return c < 2 ? src_pixel(c + 38) : bg; }},
      {"XPOS 0xFFF is -1", 0, 0xFFF, false, 1, 0x86, [](int c) { return c < 11 ? src_pixel(c + 29) : bg; }},
      {"XPOS 0x800 is -1024", 0, 0x800, false, 1, 0x86, [](int) { return bg; }},
      {"XPOS 0xC00 is -1024", 0, 0xC00, false, 1, 0x86, [](int) { return bg; }},
      {"clipped at the line width", 300, 0, false, 1, 0x886,
       [](int c) { return c < 272 ? bg : c < 278 ? src_pixel(c - 272) : uint16_t{0}; }},
      {"at the line width", 306, 0, false, 1, 0x886, [](int c) { return c < 278 ? bg : uint16_t{0}; }},
      {"pitch 0 repeats the first word", 28, 0, false, 0, 0x86, [](int c) { return c < 40 ? src_pixel(0) : bg; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    e.rec.VMODE = c.vmode;
    object o = full_height_bitmap(4, 10, c.x);
    if (c.xpos_field) o.xpos = c.xpos_field;
    o.trans = c.trans;
    o.pitch = c.pitch;
    put(e, list, o);
    // IWIDTH 10 is 40 pixels at 16 bpp, one per source word; pixel 5 being 0 is what the
    // transparent case hides.
    for (int i = 0; i < 40; ++i) e.set_word(data_at + 2 * static_cast<uint32_t>(i), src_pixel(i));
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    ASSERT_EQ(e.lines_written(), 215u);
    expect_line(e, 0, c.rule);
    expect_line(e, 214, c.rule);
  }
}

TEST(Renderer, DirectPixelsFollowTheSourceLines) {
  picture e;
  object o = full_height_bitmap(4, 1, 28);
  o.ypos = vcnt_of_line(0);
  o.height = 2;
  o.dwidth = 1;  // one phrase per source line
  put(e, list, o);
  e.put_words(data_at, {0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3});
  e.draw();
  // Line 0: source line 0; line 1 (VCNT - YPOS = 2): source line 1; then off.
  expect_line(e, 0, [](int c) { return c < 4 ? uint16_t(0xA0 + c) : bg; });
  expect_line(e, 1, [](int c) { return c < 4 ? uint16_t(0xB0 + c) : bg; });
  expect_line(e, 2, [](int) { return bg; });
}

struct indexed_case {
  const char* name;
  uint32_t depth;
  std::vector<uint16_t> words;
  uint32_t index;
  bool trans;
  int32_t x;
  uint32_t iwidth;
  uint32_t pitch;
  std::vector<int> entries;  // palette entries of columns 0.., -1 for background
};

TEST(Renderer, IndexedPixels) {
  // The entries fit a palette base of 2 × INDEX with its low b bits cleared, b being bits per
  // pixel: 1 bpp INDEX 3 gives 6, 2 bpp INDEX 5 gives 8, 4 bpp INDEX 8 gives 16, 8 bpp INDEX 0x7F
  // gives 0. A pixel whose bits are 0 is transparent even where its entry is not 0. At x -1,
  // column 0 is 4-bit pixel 29, the D of 0xCDEF.
  const indexed_case cases[] = {
      {"1 bpp", 0, {0xA000}, 3, false, 28, 1, 1, {7, 6, 7, 6, 6}},
      {"1 bpp transparent", 0, {0xA000}, 3, true, 28, 1, 1, {7, -1, 7, -1, -1}},
      {"2 bpp", 1, {0x1B00}, 5, false, 28, 1, 1, {8, 9, 10, 11, 8}},
      {"4 bpp index 5", 2, {0x1234}, 5, false, 28, 1, 1, {1, 2, 3, 4, 0}},
      {"4 bpp index 8", 2, {0x1234}, 8, false, 28, 1, 1, {17, 18, 19, 20, 16}},
      {"8 bpp", 3, {0x12FE, 0x0003}, 0x7F, false, 28, 1, 1, {0x12, 0xFE, 0, 3, 0}},
      {"8 bpp transparent", 3, {0x1200, 0x0003}, 0, true, 28, 1, 1, {0x12, -1, -1, 3, -1}},
      {"bits move on left of the line", 2, {0x0123, 0x4567, 0x89AB, 0xCDEF, 0x0123, 0x4567, 0x89AB, 0xCDEF}, 0, false, -1, 2, 1, {13, 14, 15, -1}},
      {"pitch 0 repeats the first word", 2, {0x1234, 0x5678}, 0, false, 28, 1, 0, {1, 2, 3, 4, 1, 2, 3, 4, 1}},
      {"count is IWIDTH x 64 / b", 3, {0x0102, 0x0304, 0x0506, 0x0708}, 0, true, 28, 1, 1,
       {1, 2, 3, 4, 5, 6, 7, 8, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    // Entry i shows as 0x4000 + its low byte, so each output pixel names the entry that made it;
    // both halves are filled alike.
    for (uint32_t i = 0; i < 512; ++i) e.rec.clut[i] = static_cast<uint16_t>(0x4000 + (i & 0xFF));
    object o = full_height_bitmap(c.depth, c.iwidth, c.x);
    o.index = c.index;
    o.trans = c.trans;
    o.pitch = c.pitch;
    put(e, list, o);
    e.put_words(data_at, c.words);
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    for (std::size_t col = 0; col < c.entries.size(); ++col)
      EXPECT_EQ(e.pixel(0, col), c.entries[col] < 0 ? bg : 0x4000 + c.entries[col]) << "column " << col;
  }
}

TEST(Renderer, ReadModifyWriteAddsSignedIntensityAndClamps) {
  struct rmw_case {
    uint16_t buffer, colour, expected;
  };
  // The colour's low byte is a signed step added to the buffer's low byte and clamped, its high
  // byte ignored: 0xC8 + 0x14 = 0xDC, 0xC8 - 0x14 = 0xB4, 0xF0 + 0x14 clamps to 0xFF, 0x05 - 0x14
  // to 0.
  const rmw_case cases[] = {
      {0x10C8, 0x0014, 0x10DC}, {0x10C8, 0x00EC, 0x10B4}, {0x10F0, 0x0014, 0x10FF},
      {0x1005, 0x00EC, 0x1000}, {0x10C8, 0xAB14, 0x10DC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    picture e;
    e.rec.background_colour = c.buffer;
    e.rec.clut[1] = c.colour;
    object o = full_height_bitmap(3, 1, 28);
    o.rmw = true;
    put(e, list, o);
    e.put_words(data_at, {0x0101});
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    EXPECT_EQ(e.pixel(0, 0), c.expected);
    EXPECT_EQ(e.pixel(0, 1), c.expected);
    EXPECT_EQ(e.pixel(0, 2), c.buffer);  // palette entry 0 is 0: adds nothing
  }
}

struct scale_case {
  const char* name;
  uint32_t hscale;
  uint32_t iwidth;
  int32_t x;
  bool hflip;
  bool trans;
  std::vector<int> source;  // source pixel of columns 0.., -1 for background
};

// Source pixels 0x500 + i, pixel 1 is 0.
uint16_t scale_pixel(int i) { return i == 1 ? 0 : static_cast<uint16_t>(0x500 + i); }

TEST(Renderer, ScaledPlacement) {
  // HSCALE counts 32nds: 32 draws each pixel once, 64 twice, 16 every other, and 48 turns 8 pixels
  // into 12 columns. With HFLIP the object at column 10 runs leftwards, pixels 0 to 3 in columns
  // 10 to 7; at column -8 the first 8 of 16 pixels are clipped.
  const scale_case cases[] = {
      {"1.0", 32, 1, 28, false, false, {0, 1, 2, 3, -1}},
      {"2.0", 64, 1, 28, false, false, {0, 0, 1, 1, 2, 2, 3, 3, -1}},
      {"0.5", 16, 2, 28, false, false, {0, 2, 4, 6, -1}},
      {"1.5", 48, 2, 28, false, false, {0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, -1}},
      {"transparent", 32, 1, 28, false, true, {0, -1, 2, 3, -1}},
      {"mirrored placement", 32, 1, 38, true, false, {-1, -1, -1, -1, -1, -1, -1, 3, 2, 1, 0, -1}},
      {"clipped left", 32, 4, 20, false, false, {8, 9, 10, 11, 12, 13, 14, 15, -1}},
      {"HSCALE 0 draws nothing", 0, 4, 28, false, false, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    object o{.type = 1, .ypos = 0, .height = 1023, .link = stop_at, .data = data_at, .xpos = xpos_of(c.x),
             .depth = 4, .pitch = 1, .dwidth = 0, .iwidth = c.iwidth, .hflip = c.hflip, .trans = c.trans,
             .hscale = c.hscale, .vscale = 32, .remainder = 0};
    put(e, list, o);
    for (int i = 0; i < 16; ++i) e.set_word(data_at + 2 * static_cast<uint32_t>(i), scale_pixel(i));
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    ASSERT_EQ(e.lines_written(), 215u);
    for (std::size_t l : {std::size_t{0}, std::size_t{214}})
      for (std::size_t col = 0; col < c.source.size(); ++col)
        EXPECT_EQ(e.pixel(l, col), c.source[col] < 0 ? bg : scale_pixel(c.source[col]))
            << "line " << l << " column " << col;
  }
}

struct writeback_case {
  const char* name;
  uint32_t remainder, vscale, height, hscale;
  uint16_t vde;  // lines composed: (vde - 44) / 2
  uint32_t height_after, remainder_after, source_lines;
};

TEST(Renderer, ScaledBitmapWritesItsFieldsBack) {
  // The cases fit this rule per composed line: take 32 from REMAINDER, then while it is below 0
  // add VSCALE, take 1 from HEIGHT and move DATA by DWIDTH phrases. "remainder carries": 16 → -16
  // → 32 (HEIGHT 9), 32 → 0, 0 → -32 → 16 (HEIGHT 8). VSCALE 8 takes four source lines per line,
  // so HEIGHT 1 wraps to 1021 in ten bits.
  const writeback_case cases[] = {
      {"one source line per line", 0, 32, 10, 32, 50, 7, 0, 3},
      {"VSCALE 8 from HEIGHT 1 wraps", 0, 8, 1, 32, 46, 1021, 0, 4},
      {"and goes on", 0, 8, 1, 32, 50, 1013, 0, 12},
      {"remainder carries", 16, 48, 10, 32, 50, 8, 16, 2},
      {"no step while the remainder lasts", 200, 32, 10, 32, 46, 10, 168, 0},
      {"largest remainder", 31, 255, 10, 32, 46, 9, 254, 1},
      {"HSCALE 0 still steps", 0, 32, 10, 0, 50, 7, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    e.rec.VDE = c.vde;
    const object o{.type = 1, .ypos = 0, .height = c.height, .link = stop_at, .data = data_at, .xpos = 28,
                   .depth = 4, .pitch = 1, .dwidth = 2, .iwidth = 1, .hscale = c.hscale, .vscale = c.vscale,
                   .remainder = c.remainder};
    put(e, list, o);
    e.set_word(list + 20, static_cast<uint16_t>(0xAB00 | c.remainder));  // bits 8-15 are kept
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    const uint32_t data = data_at + c.source_lines * 16;
    const uint32_t link_phrase = stop_at / 8;
    // Words 0 to 3 are checked against the packing of DATA, LINK as a phrase number, HEIGHT, YPOS
    // 0 and type 1; only DATA and HEIGHT may differ from what was put.
    EXPECT_EQ(e.word(list + 0), data >> 8);
    EXPECT_EQ(e.word(list + 2), ((data >> 3) & 0x1F) << 11 | (link_phrase >> 8));
    EXPECT_EQ(e.word(list + 4), (link_phrase & 0xFF) << 8 | c.height_after >> 2);
    EXPECT_EQ(e.word(list + 6), (c.height_after & 3) << 14 | 1);
    EXPECT_EQ(e.word(list + 20), 0xAB00 | c.remainder_after);
  }
}

TEST(Renderer, ScaledBitmapIsLeftAloneOffItsLines) {
  // HEIGHT 0 at YPOS 0, and HEIGHT 5 at YPOS 0x700, leave all 24 bytes of the object as written
  // and draw nothing.
  for (uint32_t height : {0u, 5u}) {
    picture e;
    const object o{.type = 1, .ypos = height ? 0x700u : 0u, .height = height, .link = stop_at, .data = data_at,
                   .xpos = 28, .depth = 4, .pitch = 1, .dwidth = 2, .iwidth = 1};
    put(e, list, o);
    const std::vector<uint8_t> before(e.memory.begin() + list, e.memory.begin() + list + 24);
    e.draw();
    EXPECT_EQ(std::vector<uint8_t>(e.memory.begin() + list, e.memory.begin() + list + 24), before);
    EXPECT_EQ(e.pixel(0, 0), bg);
  }
}

struct branch_case {
  const char* name;
  uint32_t cc, ypos;
  std::function<bool(uint32_t)> taken;  // by output line
};

TEST(Renderer, BranchConditions) {
  const uint32_t y3 = vcnt_of_line(3);
  // Taken branches reach the bitmap at 0x1100, untaken ones the STOP at list + 8, so column 0
  // shows 0x7777 exactly on taken lines; YPOS 0x7FF is taken under CC 0, 1 and 2.
  const branch_case cases[] = {
      {"CC 0: YPOS = VCNT", 0, y3, [](uint32_t l) { return l == 3; }},
      {"CC 1: YPOS > VCNT", 1, y3, [](uint32_t l) { return l < 3; }},
      {"CC 2: YPOS < VCNT", 2, y3, [](uint32_t l) { return l > 3; }},
      {"CC 0 at 0x7FF", 0, 0x7FF, [](uint32_t) { return true; }},
      {"CC 1 at 0x7FF", 1, 0x7FF, [](uint32_t) { return true; }},
      {"CC 2 at 0x7FF", 2, 0x7FF, [](uint32_t) { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    put(e, list, object{.type = 3, .ypos = c.ypos, .link = 0x1100, .cc = c.cc});
    put_stop(e, list + 8);
    put(e, 0x1100, full_height_bitmap(4, 1, 28));
    e.put_words(data_at, {0x7777, 0x7777, 0x7777, 0x7777});
    e.draw();
    EXPECT_TRUE(e.messages.empty());
    ASSERT_EQ(e.lines_written(), 215u);
    for (uint32_t l = 0; l < 215; ++l) EXPECT_EQ(e.pixel(l, 0), c.taken(l) ? 0x7777 : bg) << "line " << l;
  }
}

TEST(Renderer, GpuObjectIsSkipped) {
  picture e;
  // The GPU object takes one phrase: the list goes on at list + 8, where the bitmap is.
  put(e, list, object{.type = 2});
  put(e, list + 8, full_height_bitmap(4, 1, 28));
  e.put_words(data_at, {0x7777});
  e.draw();
  EXPECT_TRUE(e.messages.empty());
  EXPECT_EQ(e.pixel(0, 0), 0x7777);
}

struct message_case {
  const char* name;
  std::function<void(picture&)> setup;  // writes the object at 0x1008 or changes registers
  const char* message;
  std::size_t lines;    // lines output
  std::size_t repeats;  // times the message is raised
};

// At 0x1000 a branch sends the lines before output line 5 to STOP and the
// others to the object at 0x1008.
constexpr uint32_t bad = list + 8;

// Type 0 gives a BITMAP and type 1 a scaled bitmap with the same fields; each case then changes
// one of them.
object covering(uint32_t type) {
  object o = full_height_bitmap(4, 1, 28);
  o.type = type;
  return o;
}

TEST(Renderer, MessagesAndWhereTheyStop) {
  const message_case cases[] = {
      {"reserved word 0", [](picture& e) { put(e, bad, object{.type = 3, .ypos = 0x7FF, .link = stop_at, .data = 0x100}); },
       "OP reserved bits\n", 5, 1},
      {"reserved height bits",
       [](picture& e) { e.put_phrase(bad, first_phrase(object{.type = 3, .ypos = 0x7FF, .link = stop_at}) | 1ull << 16); },
       "OP reserved bits\n", 5, 1},
      {"branch on OP flag", [](picture& e) { put(e, bad, object{.type = 3, .ypos = 0x7FF, .link = stop_at, .cc = 3}); },
       "OP branch on OP flag\n", 5, 1},
      {"first pixel", [](picture& e) { object o = covering(0); o.firstpix = 1; put(e, bad, o); }, "OP 1stpix\n", 5, 1},
      {"RMW above 8 bpp", [](picture& e) { object o = covering(0); o.rmw = true; put(e, bad, o); },
       "OP RMW case 0\n", 5, 1},
      {"h-flip", [](picture& e) { object o = covering(0); o.hflip = true; put(e, bad, o); }, "OP h-flip\n", 5, 1},
      {"pitch 2", [](picture& e) { object o = covering(0); o.pitch = 2; put(e, bad, o); }, "OP phraseoffset\n", 5, 1},
      {"bitmap source", [](picture& e) { object o = covering(0); o.data = 0x200000; put(e, bad, o); },
       "OP source not in RAM\n", 5, 1},
      {"32 bpp", [](picture& e) { object o = covering(0); o.depth = 5; put(e, bad, o); }, "OP bitdepth\n", 215,
       (494 - vcnt_of_line(5)) / 2 + 1},
      {"scale first pixel", [](picture& e) { object o = covering(1); o.firstpix = 2; put(e, bad, o); },
       "OP scale 1stpix\n", 5, 1},
      {"scale RMW", [](picture& e) { object o = covering(1); o.rmw = true; put(e, bad, o); }, "OP scale RMW\n", 5, 1},
      {"scale pitch", [](picture& e) { object o = covering(1); o.pitch = 0; put(e, bad, o); }, "OP scale P\n", 5, 1},
      {"scale depth", [](picture& e) { object o = covering(1); o.depth = 3; put(e, bad, o); },
       "OP scale not 16-bit\n", 5, 1},
      {"scale source", [](picture& e) { object o = covering(1); o.data = 0x200000; put(e, bad, o); },
       "OP source not in RAM\n", 5, 1},
      {"scale VSCALE 0", [](picture& e) { object o = covering(1); o.vscale = 0; put(e, bad, o); },
       "OP scale vscale 0\n", 5, 1},
      {"type 5", [](picture& e) { put(e, bad, object{.type = 5}); }, "OP unknown object\n", 5, 1},
      {"type 7", [](picture& e) { put(e, bad, object{.type = 7}); }, "OP unknown object\n", 5, 1},
      {"link out of RAM", [](picture& e) { put(e, bad, object{.type = 0, .height = 0, .link = 0x200000}); },
       "OP object list not in RAM\n", 5, 1},
      {"interlaced", [](picture& e) { e.rec.VP = 524; put_stop(e, bad); }, "Interlaced modes\n", 215, 1},
      {"line buffer format 2", [](picture& e) { e.rec.VMODE = 0x82; }, "OP linebuffers not CRY or RGB16\n", 0, 1},
      {"line buffer format 4", [](picture& e) { e.rec.VMODE = 0x8C; }, "OP linebuffers not CRY or RGB16\n", 0, 1},
      {"VMODE bit 3", [](picture& e) { e.rec.VMODE = 0x8E; }, "OP vmode\n", 0, 1},
      {"VMODE bit 4", [](picture& e) { e.rec.VMODE = 0x96; }, "OP vmode\n", 0, 1},
      {"VMODE bit 5", [](picture& e) { e.rec.VMODE = 0xA6; }, "OP vmode\n", 0, 1},
      {"VMODE bit 8", [](picture& e) { e.rec.VMODE = 0x186; }, "OP vmode\n", 0, 1},
      {"list not in RAM", [](picture& e) { e.set_olp(0x200000); }, "OP object list not in RAM\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture e;
    put(e, list, object{.type = 3, .ypos = vcnt_of_line(5), .link = stop_at, .cc = 1});
    put_stop(e, bad);
    c.setup(e);
    e.draw();
    EXPECT_EQ(e.messages, strings(c.repeats, c.message));
    ASSERT_EQ(e.lines_written(), c.lines);
    for (std::size_t l = 0; l < c.lines; ++l) expect_line(e, l, [](int) { return bg; });
  }
}

TEST(Renderer, ExitHookObjectIsDrawnAfterTheHook) {
  picture e;
  object o = full_height_bitmap(4, 1, 28);
  // DWIDTH bit 9 reaches the exit hook; the object is still drawn afterwards.
  o.dwidth = 0x200;
  o.ypos = vcnt_of_line(0);
  o.height = 1;
  put(e, list, o);
  e.put_words(data_at, {0x7777});
  e.draw();
  EXPECT_EQ(e.exits, 226);  // every line reaches it
  EXPECT_TRUE(e.messages.empty());
  EXPECT_EQ(e.pixel(0, 0), 0x7777);
}

TEST(Renderer, CryConversion) {
  struct cry_case {
    uint16_t v, rgb;
  };
  const cry_case cases[] = {
      {0x0000, 0x0000}, {0x00FF, 0x001F}, {0xF0FF, 0xF800}, {0x0FFF, 0x07DF},
      {0x6480, 0x620F}, {0x9A40, 0x31C4}, {0xFF00, 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(cry_to_rgb565(c.v), c.rgb) << std::hex << c.v;
  // All 65536 CRY values must give the same RGB565 from the table as from cry_to_rgb565.
  for (uint32_t v = 0; v < 0x10000; ++v) ASSERT_EQ(cry_rgb565[v], cry_to_rgb565(static_cast<uint16_t>(v))) << v;
  EXPECT_EQ(cry_green[0x64], 133);
  EXPECT_EQ(cry_blue[0xA9], 170);
  EXPECT_EQ(cry_green[0x9A], cry_green[0x6A]);
  EXPECT_EQ(cry_red[0x1E], cry_blue[0xEE]);

  picture e;
  // VMODE 0x80 gives CRY line buffers with the background on, so 0x6480 comes out as 0x620F, as in
  // the sample pair above.
  e.rec.VMODE = 0x80;
  e.rec.background_colour = 0x6480;
  put_stop(e, list);
  e.draw();
  ASSERT_EQ(e.lines_written(), 215u);
  expect_line(e, 0, [](int) { return uint16_t{0x620F}; });
}

// Bounds: nothing outside the 2 MB is touched, and every picture ends.

TEST(RendererBounds, ObjectAndDataAtTheEndOfRam) {
  picture e;
  constexpr uint32_t end_object = ram_size - 8;
  e.set_olp(end_object);
  object o = full_height_bitmap(4, 4, 28);  // 16 pixels, 32 bytes
  o.data = ram_size - 24;                   // 8 pixels, the object, then RAM's start
  o.link = stop_at;
  e.put_phrase(end_object, first_phrase(o));
  e.put_phrase(0, second_phrase(o));  // the second phrase continues at RAM's start
  for (uint32_t i = 0; i < 8; ++i) e.set_word(ram_size - 24 + 2 * i, static_cast<uint16_t>(0x900 + i));
  e.draw();
  EXPECT_TRUE(e.messages.empty());
  ASSERT_EQ(e.lines_written(), 215u);
  for (uint32_t c = 0; c < 16; ++c) {
    // Columns 8 to 11 read the object's own first phrase and 12 to 15 the second phrase at RAM's
    // start, as reading wraps modulo ram_size.
    const uint16_t expected = c < 8 ? static_cast<uint16_t>(0x900 + c) : e.word((ram_size - 24 + 2 * c) % ram_size);
    EXPECT_EQ(e.pixel(0, c), expected) << c;
  }
}

TEST(RendererBounds, ScaledBitmapAtTheEndOfRamWritesBackWithinRam) {
  picture e;
  constexpr uint32_t end_object = ram_size - 16;
  e.rec.VDE = 46;  // one line
  e.set_olp(end_object);
  const object o{.type = 1, .ypos = 0, .height = 10, .link = stop_at, .data = ram_size - 8, .xpos = 28, .depth = 4,
                 .pitch = 1, .dwidth = 1, .iwidth = 1, .hscale = 64, .vscale = 32, .remainder = 16};
  e.put_phrase(end_object, first_phrase(o));
  e.put_phrase(end_object + 8, second_phrase(o));
  e.put_phrase(0, third_phrase(o));  // the third phrase wraps to RAM's start
  e.draw();
  EXPECT_TRUE(e.messages.empty());
  // r = 16 - 32 + 32: word 10 of the object is RAM's word 4.
  EXPECT_EQ(e.word(4), 16);
  EXPECT_EQ(e.word(end_object + 0), ram_size >> 8);  // data moved on by one phrase
}

TEST(RendererBounds, ScaledDataRunningOutOfRamEndsThePicture) {
  picture e;
  const object o{.type = 1, .ypos = vcnt_of_line(0), .height = 10, .link = stop_at, .data = ram_size - 16,
                 .xpos = 28, .depth = 4, .pitch = 1, .dwidth = 2, .iwidth = 1, .hscale = 32, .vscale = 32};
  put(e, list, o);
  e.draw();
  EXPECT_EQ(e.messages, strings{"OP source not in RAM\n"});
  EXPECT_EQ(e.lines_written(), 1u);
}

TEST(RendererBounds, VerticalScaleZeroEndsThePicture) {
  picture e;
  const object o{.type = 1, .ypos = 0, .height = 10, .link = stop_at, .data = data_at, .xpos = 28, .depth = 4,
                 .pitch = 1, .dwidth = 1, .iwidth = 1, .hscale = 32, .vscale = 0, .remainder = 64};
  put(e, list, o);
  e.draw();
  // REMAINDER 64 lasts two lines; the third needs a source line.
  EXPECT_EQ(e.messages, strings{"OP scale vscale 0\n"});
  EXPECT_EQ(e.lines_written(), 0u);
  EXPECT_EQ(e.word(list + 20), 0);  // 64 - 32 - 32
}

TEST(RendererBounds, CyclesEndThePicture) {
  // Two zero-height bitmaps linking to each other, a branch to itself and a scaled bitmap linking
  // to itself: each ends the picture with one loop message before any line.
  const std::function<void(picture&)> lists[] = {
      [](picture& e) {
        put(e, list, object{.type = 0, .height = 0, .link = list + 0x10});
        put(e, list + 0x10, object{.type = 0, .height = 0, .link = list});
      },
      [](picture& e) { put(e, list, object{.type = 3, .ypos = 0x7FF, .link = list}); },
      [](picture& e) {
        put(e, list, object{.type = 1, .ypos = 0, .height = 1, .link = list, .data = data_at, .xpos = 28, .depth = 4,
                            .pitch = 1, .iwidth = 1, .vscale = 32});
      },
  };
  for (const auto& make : lists) {
    picture e;
    make(e);
    e.draw();
    EXPECT_EQ(e.messages, strings{"OP object list loop\n"});
    EXPECT_EQ(e.lines_written(), 0u);
  }
}

}  // namespace
