// The second core's ARM program against the renderer template on the host
// and the main core's own build: generated scenes that draw, and lists that
// stop early, give the same pixels and the same written-back objects. The
// program runs on the simulated handheld's emulated ARM core,
// synchronously.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "op_test_env.h"
#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "tom/renderer/main_core_renderer.h"
#include "tom/renderer/messages.h"
#include "tom/tom.h"

namespace {

using namespace op_test;

constexpr uint32_t list = 0x1000;
constexpr uint32_t slot = 32;  // one object per slot; a scaled bitmap needs 24 bytes
constexpr uint32_t data_base = 0x100000;

// A random scene: palette, background, pixel data and a list of bitmaps,
// scaled bitmaps and branches that all lie where the picture is drawn.
struct scene_maker {
  std::mt19937 random;
  explicit scene_maker(uint32_t seed) : random(seed) {}

  uint32_t between(uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); }
  bool chance(uint32_t in) { return between(1, in) == 1; }
  int32_t x_position() { return static_cast<int32_t>(between(0, 460)) - 80; }
  uint32_t data_address() { return data_base + 8 * between(0, 0xC000); }

  object bitmap(uint32_t depth) {
    object o{.type = 0, .ypos = between(40, 470), .height = between(1, 120), .data = data_address()};
    o.xpos = xpos_of(x_position());
    o.depth = depth;
    o.pitch = chance(8) ? 0 : 1;
    o.dwidth = between(1, 40);
    o.iwidth = between(1, 30);
    o.index = between(0, 127);
    o.trans = chance(2);
    o.rmw = depth <= 3 && chance(4);
    return o;
  }
  object scaled() {
    object o{.type = 1, .ypos = between(40, 470), .height = between(1, 100), .data = data_address()};
    o.xpos = xpos_of(x_position());
    o.depth = 4;
    o.dwidth = between(1, 40);
    o.iwidth = between(1, 20);
    o.hflip = chance(3);
    o.trans = chance(2);
    o.hscale = chance(10) ? 0 : between(4, 96);
    o.vscale = between(8, 64);  // data stays in RAM through 226 lines
    o.remainder = between(0, 255);
    return o;
  }

  // Slot by slot; a branch's slot holds GPU objects after it, so an untaken
  // branch goes on to the next slot and a taken one may skip it.
  void make(env& e, uint32_t objects) {
    const bool cry = chance(2);
    e.rec.VMODE = static_cast<uint16_t>((cry ? 0 : 6) | (chance(4) ? 0 : 0x80) | (chance(5) ? 4 << 9 : 0));
    e.rec.background_colour = static_cast<uint16_t>(random());
    for (uint32_t i = 0; i < 256; ++i) e.rec.clut[i] = e.rec.clut[i + 256] = static_cast<uint16_t>(random());
    for (uint32_t a = data_base; a < ram_size; a += 2) e.set_word(a, chance(6) ? 0 : static_cast<uint16_t>(random()));
    e.set_olp(list);
    for (uint32_t i = 0; i < objects; ++i) {
      const uint32_t at = list + slot * i;
      const uint32_t kind = between(0, 7);
      if (kind <= 5) {
        object o = kind < 5 ? bitmap(kind) : scaled();
        o.link = at + slot;
        put(e, at, o);
      } else {
        const uint32_t ypos = chance(8) ? 0x7FF : between(40, 500);
        put(e, at, object{.type = 3, .ypos = ypos, .link = at + slot * between(1, 2), .cc = between(0, 2)});
        for (uint32_t gpu = at + 8; gpu < at + slot; gpu += 8) e.put_phrase(gpu, 2);
      }
    }
    put_stop(e, list + slot * objects);
    put_stop(e, list + slot * (objects + 1));
  }
};

class ArmRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool up = handheld::start_up({.synchronous = true, .core = handheld::second_core::arm});
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(up);
  }
  void TearDown() override { handheld::stop(); }

  // Draws the scene with the ARM program, with the renderer template on the
  // host and with the main core's own build, from the same record and RAM,
  // and compares the output lines (the main core's build outputs 219) and
  // all of RAM afterwards.
  void expect_same_picture(env& e) {
    const std::vector<uint8_t> ram_before = e.memory;
    std::memcpy(reinterpret_cast<uint8_t*>(tom) + 8, reinterpret_cast<const uint8_t*>(&e.rec) + 8,
                sizeof(tom_struct) - 8);
    std::memcpy(jaguar_ram, e.memory.data(), ram_size);
    uint16_t* shown = reinterpret_cast<uint16_t*>(handheld::physical(handheld::fb0_physical, handheld::framebuffer_bytes));
    std::fill(shown, shown + out_lines * out_width, sentinel);
    request_second_arm_render();
    ASSERT_TRUE(handheld::second_arm_answered());
    e.draw();
    const std::vector<uint16_t> arm(shown, shown + out_lines * out_width);
    for (std::size_t l = 0; l < out_lines; ++l) {
      ASSERT_TRUE(std::equal(arm.begin() + l * out_width, arm.begin() + (l + 1) * out_width, e.out.begin() + l * out_width))
          << "output line " << l;
    }
    for (uint32_t a = 0; a < ram_size; a += 2) ASSERT_EQ(load_host_word(jaguar_ram, a), e.word(a)) << "RAM at " << a;
    if (e.exits == 0) expect_main_core_build_agrees(e, ram_before, arm);
  }

  // The main core's render_object_list on a copy of the scene: the same
  // first 219 lines, RAM and messages (printed there).
  static void expect_main_core_build_agrees(const env& e, std::vector<uint8_t> ram, const std::vector<uint16_t>& arm) {
    tom_struct record = e.rec;
    std::vector<uint16_t> out(out_lines * out_width, sentinel);
    tom_struct* const shared_record = tom;
    uint8_t* const shared_ram = jaguar_ram;
    tom = &record;
    jaguar_ram = ram.data();
    set_op_output_pointer(out.data());
    ::testing::internal::CaptureStdout();
    render_object_list();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    set_op_output_pointer(nullptr);
    tom = shared_record;
    jaguar_ram = shared_ram;
    constexpr std::size_t main_core_lines = 219;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + main_core_lines * out_width, arm.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + main_core_lines * out_width, out.end(), [](uint16_t p) { return p == sentinel; }));
    EXPECT_TRUE(ram == e.memory);
    std::string expected_messages;
    for (const std::string& m : e.messages) expected_messages += m;
    EXPECT_EQ(printed, expected_messages);
  }
};

// Pixels other than the background and the sentinel: the scene drew.
std::size_t drawn_pixels(const env& e) {
  return static_cast<std::size_t>(std::count_if(e.out.begin(), e.out.end(), [&](uint16_t p) {
    return p != sentinel && p != e.rec.background_colour && p != 0;
  }));
}

TEST_F(ArmRenderer, GeneratedScenesMatchTheMainCoreBuild) {
  std::size_t scaled_written_back = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    scene_maker maker(seed);
    env e;
    maker.make(e, 3 + seed % 8);
    const std::vector<uint8_t> before = e.memory;
    expect_same_picture(e);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(e.messages.empty()) << e.messages.front();
    EXPECT_GT(drawn_pixels(e), 1000u);
    scaled_written_back += e.memory != before;
  }
  EXPECT_GT(scaled_written_back, 3u);
}

// Every kind of BITMAP, and the SCALE and BRANCH paths, on their own.
TEST_F(ArmRenderer, EachObjectKindMatches) {
  scene_maker maker(99);
  const std::function<object()> kinds[] = {
      [&] { return maker.bitmap(0); }, [&] { return maker.bitmap(1); }, [&] { return maker.bitmap(2); },
      [&] { return maker.bitmap(3); }, [&] { return maker.bitmap(4); }, [&] { return maker.scaled(); },
  };
  for (const auto& kind : kinds) {
    for (const bool cry : {false, true}) {
      env e;
      maker.make(e, 0);
      e.rec.VMODE = static_cast<uint16_t>(cry ? 0x80 : 0x86);
      for (uint32_t i = 0; i < 4; ++i) {
        object o = kind();
        o.link = list + slot * (i + 1);
        o.ypos = 60 + 90 * i;
        put(e, list + slot * i, o);
      }
      put_stop(e, list + slot * 4);
      expect_same_picture(e);
      if (HasFatalFailure()) return;
      EXPECT_GT(drawn_pixels(e), 500u);
    }
  }
}

struct early_stop {
  const char* name;
  std::function<void(env&, uint32_t at)> change;  // the object at `at` is drawn on every line
  const char* message;
};

// A drawing list with one object changed so that the picture stops (or, for
// "OP bitdepth" and "Interlaced modes", goes on) where the main core's
// build says so; the ARM program shows no message but stops at the same
// place.
TEST_F(ArmRenderer, ListsThatStopEarlyMatch) {
  const auto bitmap_with = [](std::function<void(object&)> f) {
    return [f](env& e, uint32_t at) {
      object o{.type = 0, .ypos = 200, .height = 40, .link = at + slot, .data = data_base};
      o.xpos = 40;
      o.dwidth = 10;
      o.iwidth = 10;
      f(o);
      put(e, at, o);
    };
  };
  const auto scale_with = [](std::function<void(object&)> f) {
    return [f](env& e, uint32_t at) {
      object o{.type = 1, .ypos = 200, .height = 40, .link = at + slot, .data = data_base};
      o.xpos = 40;
      o.dwidth = 10;
      o.iwidth = 10;
      f(o);
      put(e, at, o);
    };
  };
  const early_stop cases[] = {
      {"first pixel", bitmap_with([](object& o) { o.firstpix = 1; }), op::text::first_pixel},
      {"RMW at 16 bpp", bitmap_with([](object& o) { o.rmw = true; }), op::text::rmw_depth},
      {"h-flip", bitmap_with([](object& o) { o.hflip = true; }), op::text::hflip},
      {"pitch 2", bitmap_with([](object& o) { o.pitch = 2; }), op::text::phrase_offset},
      {"source", bitmap_with([](object& o) { o.data = 0x1FFC00; }), op::text::source_not_in_ram},
      {"32 bpp", bitmap_with([](object& o) { o.depth = 5; }), op::text::bit_depth},
      {"scale first pixel", scale_with([](object& o) { o.firstpix = 3; }), op::text::scale_first_pixel},
      {"scale RMW", scale_with([](object& o) { o.rmw = true; }), op::text::scale_rmw},
      {"scale pitch", scale_with([](object& o) { o.pitch = 0; }), op::text::scale_pitch},
      {"scale depth", scale_with([](object& o) { o.depth = 3; }), op::text::scale_depth},
      {"scale source", scale_with([](object& o) { o.data = 0x200000; }), op::text::source_not_in_ram},
      {"scale VSCALE 0", scale_with([](object& o) { o.vscale = 0; o.remainder = 0; }), op::text::scale_vscale_zero},
      {"reserved bits", [](env& e, uint32_t at) { put(e, at, object{.type = 3, .ypos = 0x7FF, .link = at + slot, .data = 0x100}); },
       op::text::reserved_bits},
      {"branch on OP flag", [](env& e, uint32_t at) { put(e, at, object{.type = 3, .ypos = 300, .link = at + slot, .cc = 3}); },
       op::text::branch_on_flag},
      {"unknown object", [](env& e, uint32_t at) { put(e, at, object{.type = 6}); }, op::text::unknown_object},
      {"list not in RAM", [](env& e, uint32_t at) { put(e, at, object{.type = 2}); e.put_phrase(at + 8, 2);
         put(e, at + 16, object{.type = 3, .ypos = 0x7FF, .link = 0x200000}); }, op::text::list_not_in_ram},
      {"list loop", [](env& e, uint32_t at) { put(e, at, object{.type = 3, .ypos = 0x7FF, .link = at}); },
       op::text::list_loop},
      {"interlaced", [](env& e, uint32_t at) { e.rec.VP = 524; put(e, at, object{.type = 2}); }, op::text::interlaced},
      {"line buffer format", [](env& e, uint32_t) { e.rec.VMODE = 0x82; }, op::text::linebuffers},
      {"VMODE bit 8", [](env& e, uint32_t) { e.rec.VMODE = 0x186; }, op::text::vmode},
  };
  for (const early_stop& c : cases) {
    SCOPED_TRACE(c.name);
    scene_maker maker(7);
    env e;
    maker.make(e, 0);
    // Three bitmaps, the changed object (GPU objects around it), a fifth
    // bitmap and STOP.
    for (uint32_t i = 0; i < 5; ++i) {
      object o = maker.bitmap(i);
      o.link = list + slot * (i + 1);
      put(e, list + slot * i, o);
    }
    put_stop(e, list + slot * 5);
    const uint32_t at = list + 3 * slot;
    for (uint32_t gpu = at; gpu < at + slot; gpu += 8) e.put_phrase(gpu, 2);
    c.change(e, at);
    expect_same_picture(e);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(e.messages.empty());
    EXPECT_EQ(e.messages.front(), c.message);
  }
}

// A cycle in the list ends the picture at the first line it is met, after
// at most the line's work bound, with the main core's message; costly
// objects reach the bound sooner, so no cycle costs the second core much
// more than a picture.
TEST_F(ArmRenderer, ListCyclesEndWithinTheWorkBound) {
  const struct {
    const char* name;
    object o;
  } cases[] = {
      {"branch to itself", object{.type = 3, .ypos = 0x7FF, .link = list}},
      {"wide 8-bit bitmap", object{.type = 0, .ypos = 0, .height = 1023, .link = list, .data = data_base,
                                   .xpos = 0, .depth = 3, .dwidth = 1000, .iwidth = 1000}},
      {"scaled bitmap", object{.type = 1, .ypos = 0, .height = 1000, .link = list, .data = data_base,
                               .xpos = 0, .dwidth = 0, .iwidth = 100, .hscale = 1, .vscale = 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env e;
    e.set_olp(list);
    put(e, list, c.o);
    expect_same_picture(e);
    if (HasFatalFailure()) return;
    ASSERT_EQ(e.messages, std::vector<std::string>{op::text::list_loop});
  }
}

// A long legal list: 45,000 GPU objects before STOP on every line take the
// program more than 2^28 instructions, and it answers all the same.
TEST_F(ArmRenderer, LongListIsDrawnToItsEnd) {
#ifdef VLX_SLOW_ARM_CORE
  GTEST_SKIP() << "some 300 million ARM instructions: left to the optimised native build";
#endif
  env e;
  e.set_olp(list);
  constexpr uint32_t objects = 45000;
  for (uint32_t i = 0; i < objects; ++i) e.put_phrase(list + 8 * i, 2);
  object o{.type = 0, .ypos = 0, .height = 1023, .link = list + 8 * objects + 16, .data = data_base};
  o.dwidth = 10;
  o.iwidth = 10;
  put(e, list + 8 * objects, o);
  put_stop(e, list + 8 * objects + 16);
  for (uint32_t a = data_base; a < data_base + 0x10000; a += 2) e.set_word(a, static_cast<uint16_t>(a | 1));
  expect_same_picture(e);
  EXPECT_TRUE(e.messages.empty());
  EXPECT_GT(handheld::second_arm_picture_instructions(), uint64_t{1} << 28);
  EXPECT_GT(drawn_pixels(e), 1000u);
}

// A BITMAP with DWIDTH bit 9: the ARM program's exit hook returns at once
// and the object is drawn, as in the second core's build.
TEST_F(ArmRenderer, ExitHookObjectIsDrawn) {
  scene_maker maker(11);
  env e;
  maker.make(e, 2);
  object o = maker.bitmap(4);
  o.dwidth |= 0x200;
  o.link = list + slot * 2;
  put(e, list + slot, o);
  expect_same_picture(e);
  EXPECT_GT(e.exits, 0);
}

}  // namespace
