// The second core's program around the renderer: the main loop (its half
// of the render handshake), the renderer's hooks and its output pointer.
#include <cstdint>

#include "tom/renderer/object_processor.h"
#include "tom/shared_memory.h"

extern "C" {

// The shared addresses, each kept as a word of the image and read on every
// use: the output (framebuffer 0), the Tom record and main RAM.
extern const volatile uint32_t second_arm_output_address;
extern const volatile uint32_t second_arm_tom_record_address;
extern const volatile uint32_t second_arm_ram_address;
const volatile uint32_t second_arm_output_address = shared_memory::second_core_output;
const volatile uint32_t second_arm_tom_record_address = shared_memory::second_core_tom_record;
const volatile uint32_t second_arm_ram_address = shared_memory::second_core_ram;

// The first word after the image: not copied, never cleared.
uint16_t* op_output_pointer;

void set_op_output_pointer(uint16_t* address) { op_output_pointer = address; }

// Messages go nowhere and an object with DWIDTH bit 9 is drawn as usual.
[[gnu::noipa]] void op_message_hook(const char*) {}
[[gnu::noipa]] void op_exit_hook() {}

void render_object_list();
[[noreturn]] void second_arm_main_loop();

}  // extern "C"

namespace {

tom_struct* tom_record() { return reinterpret_cast<tom_struct*>(second_arm_tom_record_address); }

// Everything outside the first megabyte is neither cached nor buffered on
// this core; volatile keeps every access there, in program order.
struct arm940_env {
  static tom_struct* record() { return tom_record(); }
  static uint8_t* ram() { return reinterpret_cast<uint8_t*>(second_arm_ram_address); }
  static uint16_t* output() { return op_output_pointer; }
  static void message(const char* text) { op_message_hook(text); }
  static void exit_hook() { op_exit_hook(); }
  static constexpr int32_t last_output_line = 238;
  template <class T>
  static T load(const T* p) {
    return *static_cast<const volatile T*>(p);
  }
  template <class T>
  static void store(T* p, T v) {
    *static_cast<volatile T*>(p) = v;
  }
  // n words between buffers that do not overlap: blocks of 16 move with
  // one load-multiple and one store-multiple.
  static void copy_words(uint16_t* dst, const uint16_t* src, std::size_t n) {
    if (((reinterpret_cast<uintptr_t>(dst) ^ reinterpret_cast<uintptr_t>(src)) & 2) == 0) {
      if (n > 0 && (reinterpret_cast<uintptr_t>(src) & 2) != 0) {
        store(dst++, load(src++));
        --n;
      }
      for (; n >= 16; n -= 16) {
        asm volatile("ldmia %1!, {r3-r10}\n\tstmia %0!, {r3-r10}"
                     : "+r"(dst), "+r"(src)
                     :
                     : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "memory");
      }
    }
    for (; n > 0; --n) store(dst++, load(src++));
  }
};

template <class T>
void store_word(T& word, T value) {
  *static_cast<volatile T*>(&word) = value;
}

}  // namespace

void render_object_list() {
  arm940_env env;
  op::draw_picture(env);
}

void second_arm_main_loop() {
  set_op_output_pointer(reinterpret_cast<uint16_t*>(second_arm_output_address));
  for (;;) {
    tom_struct* record = tom_record();
    while (arm940_env::load(&record->op_request) != 0) {
    }
    store_word(record->op_busy, uint32_t{1});
    store_word(record->op_request, uint32_t{1});
    render_object_list();
    asm volatile("" ::: "memory");  // every pixel before the word that says it is done
    store_word(record->op_busy, uint32_t{0});
  }
}
