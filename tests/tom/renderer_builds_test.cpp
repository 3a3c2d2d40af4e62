// The main core's and the second core's builds of the renderer.
#include <gtest/gtest.h>

#include <vector>

#include "op_test_env.h"
#include "tom/renderer/main_core_renderer.h"
#include "tom/tom.h"

namespace {

using namespace op_test;

// A list of one STOP under a timing that composes 260 lines.
struct builds : ::testing::Test {
  env e;
  // Every pixel starts as the sentinel, so lines() can tell written lines from untouched ones.
  std::vector<uint16_t> out = std::vector<uint16_t>(out_lines * out_width, sentinel);

  void SetUp() override {
    e.rec.VDE = 1000;
    e.rec.VBB = 1000;
    e.rec.background_colour = 0x4321;
    e.set_olp(0x1000);
    put_stop(e, 0x1000);
    // render_object_list reads these globals instead of taking arguments; TearDown sets them back
    // to null so they never outlive this fixture's buffers.
    tom = &e.rec;
    jaguar_ram = e.ram();
    set_op_output_pointer(out.data());
  }
  void TearDown() override {
    tom = nullptr;
    jaguar_ram = nullptr;
    set_op_output_pointer(nullptr);
  }
  // Counts lines from the top whose first pixel is the background 0x4321, stopping at the first
  // that is not, such as one still holding the sentinel.
  std::size_t lines() const {
    std::size_t n = 0;
    while (n < out_lines && out[n * out_width] == 0x4321) ++n;
    return n;
  }
};

TEST_F(builds, MainCoreOutputs219LinesAndPrintsMessages) {
  e.rec.VP = 524;
  ::testing::internal::CaptureStdout();
  render_object_list();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Interlaced modes\n");
  EXPECT_EQ(lines(), 219u);
  EXPECT_EQ(out[219 * out_width], sentinel);
}

TEST_F(builds, MainCoreWithoutOutputPointerDrawsNothing) {
  set_op_output_pointer(nullptr);
  render_object_list();
  EXPECT_EQ(lines(), 0u);
}

TEST_F(builds, MainCoreEndsTheProcessAtDwidthBit9) {
  put(e, 0x1000, object{.type = 0, .height = 0, .link = 0x1100, .dwidth = 0x200});
  put_stop(e, 0x1100);
  // EXPECT_EXIT runs the call in a child process, which must end with code 255.
  EXPECT_EXIT(render_object_list(), ::testing::ExitedWithCode(255), "");
}

TEST_F(builds, SecondCoreOutputs239LinesAndStaysSilent) {
  e.rec.VP = 524;
  put(e, 0x1000, object{.type = 0, .height = 0, .link = 0x1100, .dwidth = 0x200});
  put_stop(e, 0x1100);
  ::testing::internal::CaptureStdout();
  // Given the record, RAM and output through second_arm_view, the same interlaced timing and
  // DWIDTH bit 9 object neither print nor exit, and 239 lines are written.
  second_arm_render(second_arm_view{&e.rec, e.ram(), out.data()});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lines(), 239u);
}

}  // namespace
