// RIFF/WAVE PCM reader for the CD-audio source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

// The "fmt " chunk's first 16 bytes, all little-endian in the file.
struct wav_format_record {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t sample_rate;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
};
static_assert(sizeof(wav_format_record) == 16);

using wav_samples = std::vector<uint8_t>;

// Reads a PCM file: the "data" chunk's bytes, with the format and the frame
// count filled in. With `release` set a success returns an empty buffer (a
// mark of success only). Any malformed or unsupported file returns nothing
// and leaves the outputs as they were.
std::optional<wav_samples> load_wav(const char* file_name, wav_format_record* format, int32_t* frames,
                                    bool release);
// The same from an open stream, read from its current position to its end.
std::optional<wav_samples> load_wav_stream(std::FILE* file, wav_format_record* format, int32_t* frames,
                                           bool release);

// Sample `position` (counted in samples) of interleaved data: 8-bit samples
// shifted up to 16 bits, 16-bit ones as unsigned values; 0 for a position
// outside the data.
uint32_t wav_sample_at(const wav_samples& data, const wav_format_record& format, int64_t position);
