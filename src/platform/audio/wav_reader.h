// Reader of RIFF WAVE files: finds the "fmt " and "data" chunks the way the multimedia file
// functions search them, from the chunk headers, with every size checked against the bytes that
// exist, and reads only those two chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/audio/wave_format.h"

namespace t4::platform {

// Results in the order the checks are made; the sound layer turns them into its messages.
enum class WavStatus {
  Ok,
  NotRiffWave,     // no RIFF chunk of form type "WAVE"
  NoFormat,        // no "fmt " chunk inside it
  FormatTooLarge,  // a "fmt " chunk of more than 18 bytes (extensible formats)
  FormatCut,       // the "fmt " chunk holds fewer bytes than it declares
  NotPcm,          // a format tag other than PCM
  Unplayable,      // PCM the mixer cannot play: see IsPlayablePcmFormat, or a "fmt " chunk under 16 bytes
  NoData,          // no "data" chunk after "fmt ", or one of size 0
  TooLarge,        // a "data" chunk whose bytes in the file are more than the caller takes
  EmptyData,       // a "data" chunk with no complete sample frame in the file
};

struct WavData {
  WavStatus status = WavStatus::NotRiffWave;
  WAVEFORMATEX format;           // the bytes of the "fmt " chunk; fields it does not hold stay 0
  uint32_t formatBytes = 0;      // the declared size of the "fmt " chunk
  std::vector<uint8_t> samples;  // the "data" bytes present in the file, whole frames only
  bool cut = false;              // the "data" chunk declares more bytes than the file holds
  uint64_t dataBytes = 0;        // the bytes the file holds of the "data" chunk, once it is found
};

// The largest "fmt " chunk that is read into the format record, and the smallest that holds a
// whole PCM format (18 adds the size of an extension that PCM does not have).
constexpr uint32_t WAV_MAX_FORMAT_BYTES = 18;
constexpr uint32_t WAV_MIN_FORMAT_BYTES = 16;

// Gives `count` bytes of the file from `offset` on into `out`, and returns how many it gave:
// fewer only where the file could not be read further.
using WavFileReader = std::function<size_t(uint64_t offset, size_t count, uint8_t* out)>;

// Reads a WAV file of `size` bytes through `read`: its chunk headers, the "fmt " chunk and the
// whole frames of the "data" chunk, nothing else, so that long chunks before the sound cost no
// reading. A "data" chunk of which the file holds more than `maxDataBytes` is not read (TooLarge).
// A read that gives fewer bytes than asked ends the file there. Throws std::bad_alloc without the
// memory for the frames.
WavData ReadWav(uint64_t size, const WavFileReader& read, uint64_t maxDataBytes = UINT64_MAX);
// ReadWav of a file held in memory.
WavData ParseWav(std::span<const uint8_t> file);

}  // namespace t4::platform
