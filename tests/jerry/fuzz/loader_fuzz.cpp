// Fuzz target: the cartridge image and EEPROM file loaders, and the EEPROM
// save. Input: byte 0 is the EEPROM file's length (0xFF: no file), then the
// EEPROM file's bytes, then the cartridge image.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/rom.h"
#include "jerry/eeprom_file.h"
#include "jerry/jerry.h"

// What the loaders use of the rest of the emulator.
jerry_struct jerry;
uint8_t* jaguar_ram;
uint8_t jaguar_rom[rom_buffer_size];
void print_message(const char*) {}
void debug_printf(const char*, ...) {}

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void write_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  check(file != nullptr);
  check(std::fwrite(data, 1, size, file) == size);
  check(std::fclose(file) == 0);
}

std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

constexpr uint8_t untouched = 0xA5;
eeprom_file_status eeprom_status;

// Loads the EEPROM file over a known pattern and checks what it filled.
void check_eeprom_load(const uint8_t* bytes, size_t size, bool present) {
  auto* image = reinterpret_cast<uint8_t*>(jerry.cart_eeprom.data);
  std::memset(image, untouched, 128);
  const int result = load_eeprom(eeprom_file_name, &jerry.cart_eeprom, &eeprom_status);
  check(result == (present && size >= 128 ? 1 : 0));
  const size_t filled = present ? std::min<size_t>(size, 128) : 0;
  check(std::memcmp(image, bytes, filled) == 0);
  for (size_t i = filled; i < 128; ++i) check(image[i] == untouched);
}

}  // namespace

// Durability is not under test here; syncing every input only costs time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eeprom_io.sync = [](int) { return 0; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool present = data[0] != 0xFF;
  const size_t eeprom_size = present ? std::min<size_t>(data[0], size - 1) : 0;
  const uint8_t* eeprom_bytes = data + 1;
  const uint8_t* rom_bytes = eeprom_bytes + eeprom_size;
  const size_t rom_size = size - 1 - eeprom_size;

  ::unlink(eeprom_file_name);
  if (present) write_file(eeprom_file_name, eeprom_bytes, eeprom_size);
  check_eeprom_load(eeprom_bytes, eeprom_size, present);

  // The save writes exactly the 64 words, low byte first.
  check(save_eeprom(eeprom_file_name, &jerry.cart_eeprom, eeprom_status) == 1);
  const std::vector<uint8_t> saved = read_file(eeprom_file_name);
  check(saved.size() == 128 && std::memcmp(saved.data(), jerry.cart_eeprom.data, 128) == 0);

  // An image without one whole word ends the process: not an input here.
  if (rom_size < 2) return 0;
  if (present) write_file(eeprom_file_name, eeprom_bytes, eeprom_size);
  else ::unlink(eeprom_file_name);
  write_file(rom_file_name, rom_bytes, rom_size);
  std::memset(jerry.cart_eeprom.data, untouched, 128);
  // The loader keeps its image open for the run: close the descriptor it
  // will get once it is done.
  const int next_fd = ::open("/dev/null", O_RDONLY);
  ::close(next_fd);
  const int result = load_rom(&eeprom_status);
  ::close(next_fd);
  check(result == (present && eeprom_size >= 128 ? 1 : 0));

  const size_t words = std::min<size_t>(rom_size, rom_image_size) / 2;
  for (size_t i = 0; i < words; ++i) {
    check(load_host_word(jaguar_rom, static_cast<uint32_t>(2 * i)) == (rom_bytes[2 * i] << 8 | rom_bytes[2 * i + 1]));
  }
  for (size_t i = 2 * words; i < std::min<size_t>(2 * words + 64, rom_buffer_size); ++i) check(jaguar_rom[i] == 0);
  return 0;
}
