// The host's two builds of the renderer: the second core's stand-in and the
// main core's copy. The handheld runs neither (its second core runs the ARM
// program), so its build leaves them out, and the full CrY table with them.
#include "tom/renderer/renderer.h"
#include "tom/renderer/main_core_renderer.h"

#include <cstdlib>

#include "core/console.h"
#include "core/memory.h"
#include "tom/renderer/object_processor.h"

namespace {

// The host's stand-in for the second core: runs beside the main core's
// emulation, which changes the record and RAM while the picture is drawn.
struct host_second_core_env : op::shared_access {
  tom_struct* rec;
  uint8_t* ram_base;
  uint16_t* out;

  tom_struct* record() const { return rec; }
  uint8_t* ram() const { return ram_base; }
  uint16_t* output() const { return out; }
  static void message(const char*) {}
  static void exit_hook() {}
  static constexpr int32_t last_output_line = 238;
  static constexpr bool cry_full_table = true;  // several times faster on the PC
};

struct main_core_env : op::plain_access {
  static tom_struct* record() { return tom; }
  static uint8_t* ram() { return jaguar_ram; }
  static uint16_t* output() { return op_output_pointer; }
  static void message(const char* text) { print_message(text); }
  [[noreturn]] static void exit_hook() { std::exit(-1); }
  static constexpr int32_t last_output_line = 218;
  static constexpr bool cry_full_table = true;
};

}  // namespace

void second_arm_render(const second_arm_view& view) {
  host_second_core_env env{{}, view.record, view.ram, view.output};
  op::draw_picture(env);
}

void render_object_list() {
  main_core_env env;
  op::draw_picture(env);
}
