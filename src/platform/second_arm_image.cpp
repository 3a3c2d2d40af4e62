// The second core's program image, as copied to its address 0. The code
// areas hold the undefined instruction on this host (the renderer runs as a
// host thread that follows the program's main loop); the vectors, constant
// words, colour tables and message texts are the program's own.
#include <array>
#include <string_view>

#include "platform/platform.h"

namespace {

using image_bytes = std::array<uint8_t, second_arm_code_length>;

// Executed at vector 4*i, this reads PC as 4*i + 8, so the +24 lands on the word at 0x20 + 4*i;
// build_image fills each of those words with 0x40, sending every vector to the code at 0x40.
constexpr uint32_t load_pc_from_vector_word = 0xE59FF018;  // ldr pc, [pc, #24]
// Fills every code area, so running any of it raises an undefined-instruction exception, which the
// vector words send back to 0x40.
constexpr uint32_t no_code_here = 0xE7F000F0;              // udf #0

// Indexed [row][column], where the row is a colour byte's high nibble and the column its low
// nibble; build_image writes it in order at 0xEFC and upside down at 0x10FC.
constexpr std::array<std::array<uint8_t, 16>, 16> cry_blue_rows = {{
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 240, 221},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 252, 230, 208, 187},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 248, 224, 200, 177, 153},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 249, 223, 197, 171, 145, 119},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 227, 198, 170, 141, 113, 85},
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 235, 204, 173, 143, 112, 81, 51},
    {255, 255, 255, 255, 255, 255, 255, 255, 247, 214, 181, 148, 115, 82, 49, 17},
    {237, 237, 237, 237, 237, 237, 237, 237, 230, 197, 164, 131, 98, 65, 32, 0},
    {203, 203, 203, 203, 203, 203, 203, 203, 203, 203, 153, 122, 91, 61, 30, 0},
    {169, 169, 169, 169, 169, 169, 169, 169, 169, 170, 141, 113, 85, 56, 28, 0},
    {135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 104, 78, 52, 26, 0},
    {102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 95, 71, 47, 23, 0},
    {68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 64, 43, 21, 0},
    {34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 19, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// Rows 0-7; row r from 8 to 15 is row 15 - r.
constexpr std::array<std::array<uint8_t, 16>, 8> cry_green_rows = {{
    {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255},
    {0, 19, 38, 57, 77, 96, 115, 134, 154, 173, 192, 211, 231, 250, 255, 255},
    {0, 21, 43, 64, 86, 107, 129, 150, 172, 193, 215, 236, 255, 255, 255, 255},
    {0, 23, 47, 71, 95, 119, 142, 166, 190, 214, 238, 255, 255, 255, 255, 255},
    {0, 26, 52, 78, 104, 130, 156, 182, 208, 234, 255, 255, 255, 255, 255, 255},
    {0, 28, 56, 85, 113, 141, 170, 198, 226, 255, 255, 255, 255, 255, 255, 255},
    {0, 30, 61, 91, 133, 153, 183, 214, 244, 255, 255, 255, 255, 255, 255, 255},
    {0, 32, 65, 98, 131, 164, 197, 230, 255, 255, 255, 255, 255, 255, 255, 255},
}};

// Laid out one after another from 0x11FC, each starting on a word, so changing the order or any
// text moves every later text's address.
constexpr std::array<std::string_view, 17> messages = {
    "OP linebuffers not CRY or RGB16\n",
    "OP vmode\n",
    "Interlaced modes\n",
    "OP object list not in RAM\n",
    "OP reserved bits\n",
    "OP branch on OP flag\n",
    "OP 1stpix\n",
    "OP RMW case 0\n",
    "OP h-flip\n",
    "OP phraseoffset\n",
    "OP source not in RAM\n",
    "OP bitdepth\n",
    "OP scale 1stpix\n",
    "OP scale RMW\n",
    "OP scale P\n",
    "OP scale not 16-bit\n",
    "OP unknown object\n",
};

constexpr void put_word(image_bytes& image, uint32_t offset, uint32_t word) {
  // Writes the word low byte first: 0x12345678 becomes 78 56 34 12.
  for (uint32_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

constexpr void put_code(image_bytes& image, uint32_t offset, uint32_t length) {
  // Steps one word at a time, so each length here is a whole number of words.
  for (uint32_t i = 0; i < length; i += 4) put_word(image, offset + i, no_code_here);
}

// Starts zeroed, so every byte not written here, including each text's terminator, stays 0. Each
// area ends where the next begins: 0x040 + 72 = 0x088, 0x098 + 60 = 0x0D4, 0x0F4 + 2972 = 0xC90,
// and 0xC90 + 620 = 0xEFC, the first colour table.
constexpr image_bytes build_image() {
  image_bytes image{};
  for (uint32_t i = 0; i < 8; ++i) {
    put_word(image, 4 * i, load_pc_from_vector_word);
    put_word(image, 0x20 + 4 * i, 0x00000040);
  }
  put_code(image, 0x040, 72);  // second_arm_reset
  put_word(image, 0x088, 0x000FFFFC);
  put_word(image, 0x08C, 0xC0000000);
  put_word(image, 0x090, 0xC0001001);
  put_word(image, 0x094, 0xC0001005);
  put_code(image, 0x098, 60);  // second_arm_main_loop
  put_word(image, 0x0D4, 0x01101000);
  put_word(image, 0x0D8, 0x0000135C);
  put_code(image, 0x0DC, 4);   // op_message_hook
  put_code(image, 0x0E0, 4);   // op_exit_hook
  put_code(image, 0x0E4, 12);  // set_op_output_pointer
  // Like the word at 0x0D8, this holds an offset inside the image: 0x1360 is just past the last
  // word written.
  put_word(image, 0x0F0, 0x00001360);
  put_code(image, 0x0F4, 2972);  // render_object_list
  put_code(image, 0xC90, 620);   // integer division
  // For c = 0x9A the row is 9 and the column 10: the first table takes blue row 9, the second
  // green row 6, and the third blue row 6.
  for (uint32_t c = 0; c < 256; ++c) {
    const uint32_t row = c >> 4;
    const uint32_t column = c & 15;
    image[0xEFC + c] = cry_blue_rows[row][column];
    image[0xFFC + c] = cry_green_rows[row < 8 ? row : 15 - row][column];
    image[0x10FC + c] = cry_blue_rows[15 - row][column];
  }
  uint32_t text = 0x11FC;
  for (std::string_view message : messages) {
    for (char ch : message) image[text++] = static_cast<uint8_t>(ch);
    // Always leaves at least one zero byte: the 32-character first text runs from 0x11FC to
    // 0x121C, and (0x121C + 4) & ~3 = 0x1220 starts the next.
    text = (text + 4) & ~3u;  // the NUL, then padding to a word
  }
  put_word(image, 0x1358, 0x00200000);
  put_word(image, 0x135C, 0x00100000);
  return image;
}

// Built once during compilation; make_program copies it out.
constexpr image_bytes image = build_image();

// Fills the struct the header exports, its length word first, then the image byte for byte.
constexpr second_arm_program make_program() {
  second_arm_program program{};
  program.length = second_arm_code_length;
  for (uint32_t i = 0; i < second_arm_code_length; ++i) program.bytes[i] = image[i];
  return program;
}

}  // namespace

const second_arm_program second_arm_code_array = make_program();
