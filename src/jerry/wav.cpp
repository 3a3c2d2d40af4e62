/*
 * Parses a RIFF/WAVE file into its format record and the raw bytes of its data chunk, and reads
 * single samples back out of those bytes. load_wav opens the named file and passes it to
 * load_wav_stream. load_wav_stream first measures the bytes left in the stream, so that every
 * chunk size can be checked against them before anything is allocated. It then walks the chunks:
 * each "fmt " chunk is decoded and checked by format_supported, and the first "data" chunk ends
 * the walk. wav_sample_at indexes the returned buffer by sample position.
 */
#include "jerry/wav.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// Assembles 4 bytes, low byte first.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// What the receive path can play: PCM, at least one channel, 8 or 16 bits,
// and frames exactly as wide as their samples.
bool format_supported(const wav_format_record& f) {
  if (static_cast<int16_t>(f.format_tag) != 1) return false;
  if (f.channels == 0) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  // Example: stereo 16-bit needs a block_align of 2 × 2 = 4. The frame count later divides the
  // data size by this value.
  return f.block_align == f.channels * (f.bits_per_sample / 8);
}

// Bytes from the current position to the end, or -1 when unknown.
long remaining_bytes(std::FILE* file) {
  // Returns -1 when ftell fails or the stream cannot seek, as with a pipe, and restores the
  // position on success.
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (end < here || std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end - here;
}

}  // namespace

std::optional<wav_samples> load_wav_stream(std::FILE* file, wav_format_record* format, int32_t* frames,
                                           bool release) {
  long remaining = remaining_bytes(file);
  // An unknown size (-1) is below 12 as well, so an unseekable stream fails here before anything
  // is read.
  if (remaining < 12) return std::nullopt;

  uint8_t header[12];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return std::nullopt;
  remaining -= sizeof header;
  // The RIFF size field in bytes 4-7 is not used; each chunk's size is checked against the bytes
  // actually left instead.
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;

  std::optional<wav_format_record> found_format;
  for (;;) {
    uint8_t chunk[8];
    if (remaining < 8 || std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk) return std::nullopt;
    remaining -= sizeof chunk;
    const uint32_t size = le32(chunk + 4);
    // A chunk claiming more bytes than remain fails before the buffer is allocated, so a bogus
    // size cannot request memory beyond the file's length.
    if (size > static_cast<unsigned long>(remaining)) return std::nullopt;

    const bool is_format = std::memcmp(chunk, "fmt ", 4) == 0;
    const bool is_data = std::memcmp(chunk, "data", 4) == 0;
    // Only "fmt " chunks may come before "data"; "data" needs one.
    if (!is_format && !is_data) return std::nullopt;
    // A later "fmt " chunk replaces an earlier one, so the last one before "data" sets the format.
    if (is_data && !found_format) return std::nullopt;
    // A format chunk needs at least its 16 fixed bytes; any extra bytes are read and ignored.
    if (is_format && size < 16) return std::nullopt;
    // Offsets and counts below are 32-bit signed.
    if (size > INT32_MAX) return std::nullopt;

    wav_samples bytes;
    try {
      // A failed allocation is reported as a failed load rather than thrown.
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    if (std::fread(bytes.data(), 1, size, file) != size) return std::nullopt;
    remaining -= static_cast<long>(size);

    if (is_format) {
      const uint8_t* p = bytes.data();
      const wav_format_record f{le16(p), le16(p + 2), le32(p + 4), le32(p + 8), le16(p + 12), le16(p + 14)};
      if (!format_supported(f)) return std::nullopt;
      found_format = f;
      continue;
    }

    // Trailing bytes short of a whole frame stay in the buffer but are not counted; 10 bytes with
    // a block_align of 4 give 2 frames. The outputs are written only past this point, so every
    // failure leaves them untouched.
    const uint32_t count = size / found_format->block_align;
    if (count == 0) return std::nullopt;
    *format = *found_format;
    *frames = static_cast<int32_t>(count);
    if (release) return wav_samples{};
    return bytes;
  }
}

std::optional<wav_samples> load_wav(const char* file_name, wav_format_record* format, int32_t* frames,
                                    bool release) {
  // A null or empty name fails without trying to open anything.
  if (file_name == nullptr || file_name[0] == '\0') return std::nullopt;
  std::FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return std::nullopt;
  auto result = load_wav_stream(file, format, frames, release);
  // The stream is closed whatever the result.
  std::fclose(file);
  return result;
}

uint32_t wav_sample_at(const wav_samples& data, const wav_format_record& format, int64_t position) {
  if (position < 0) return 0;
  // An 8-bit position is a byte index, and the byte fills the high half: 0x80 gives 0x8000.
  if (format.bits_per_sample == 8) {
    if (static_cast<uint64_t>(position) >= data.size()) return 0;
    return static_cast<uint32_t>(data[position]) << 8;
  }
  const uint64_t offset = static_cast<uint64_t>(position) * 2;
  // The size < 2 guard comes first, so size - 2 cannot wrap. Example: with 6 bytes, position 2
  // reads offset 4, while position 3 (offset 6 > 4) returns 0.
  if (data.size() < 2 || offset > data.size() - 2) return 0;
  return le16(&data[offset]);
}
