/*
 * Helpers shared by the Jerry tests. reset_all puts Jerry, the CD unit, the CD audio source, the
 * I2S counters and the EEPROM I/O hooks back to a fixed start. TempFolder makes a unique folder
 * under the test temp directory and deletes it, with its contents, when it goes out of scope.
 * read_file and write_file move whole files as bytes, and the cart_* calls drive the cartridge
 * EEPROM one bit at a time through Jerry register reads and writes.
 */
#include "jerry_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/settings.h"
#include "jerry/cd.h"
#include "jerry/cd_audio.h"
#include "jerry/eeprom_file.h"

namespace jerry_test {

void reset_all() {
  // initialise_jerry runs first, so the assignments below decide the final value of these globals
  // whatever it left in them.
  initialise_jerry();
  joypad_state = 0;
  joypad2_state = 0;
  ntsc_mode = 1;
  cd_unit_state = {};
  cd_eeprom = {};
  cd_audio_buffer.reset();
  cd_audio_frames = 0;
  wav_format = {};
  i2s_sample_index = 0;
  i2s_rate_remainder = 0;
  i2s_phase = 0;
  i2s_host_source = 0;
  cd_audio_file_name.clear();
  // Restores the default EEPROM I/O, so a test that swapped in its own hooks cannot affect the
  // next test.
  eeprom_io = eeprom_default_io;
}

TempFolder::TempFolder() {
  std::string pattern = testing::TempDir() + "jerry_test_XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  // A null result aborts the test binary rather than leaving folder_ empty.
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  folder_ = made;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> TempFolder::entries() const {
  std::vector<std::string> names;
  // Names come back in directory-iterator order, which the standard leaves unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, because the stream iterator then starts
  // at end.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void cart_select() { JerryRegRead(0xF15000); }

// Each bit is a separate register write of 0 or 1. For example, bits 0b110 with count 3 writes 1,
// 1, 0.
void cart_send(uint32_t bits, int count) {
  for (int i = count - 1; i >= 0; --i) JerryRegWrite(0xF14800, (bits >> i) & 1);
}

uint32_t cart_data_out() { return JerryRegRead(0xF14000) & 1; }

void cart_clock() { JerryRegRead(0xF14800); }

}  // namespace jerry_test
