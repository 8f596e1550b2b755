#include "platform/audio/wav_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace t4::platform {

namespace {

constexpr size_t CHUNK_HEADER_BYTES = 8;
// How much of the frames is asked of the reader at a time.
constexpr size_t WAV_READ_PIECE = 0x10000;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

struct Chunk {
  uint64_t bodyOffset = 0;  // first byte after the chunk header
  uint32_t declaredSize = 0;
  uint64_t availableSize = 0;  // what the region still holds of the declared size
  uint64_t nextOffset = 0;     // where the following chunk starts (bodies are padded to even sizes)
};

// Walks the chunks of [offset, end) from their headers and returns the first with the given id
// (and, for "RIFF", the given form type). A chunk header that does not fit, or cannot be read,
// ends the search.
std::optional<Chunk> FindChunk(const WavFileReader& read, uint64_t offset, uint64_t end, const char* id,
                               const char* formType) {
  while (offset + CHUNK_HEADER_BYTES <= end) {
    // With a form type wanted, its 4 bytes are read with the header where the region holds them.
    uint8_t header[CHUNK_HEADER_BYTES + 4] = {};
    const size_t want = formType && offset + sizeof(header) <= end ? sizeof(header) : CHUNK_HEADER_BYTES;
    if (read(offset, want, header) != want) return std::nullopt;
    Chunk chunk;
    chunk.bodyOffset = offset + CHUNK_HEADER_BYTES;
    chunk.declaredSize = ReadLe32(header + 4);
    chunk.availableSize = std::min<uint64_t>(chunk.declaredSize, end - chunk.bodyOffset);
    chunk.nextOffset = std::min<uint64_t>(chunk.bodyOffset + chunk.declaredSize + (chunk.declaredSize & 1u), end);
    if (IdIs(header, id)) {
      if (!formType) return chunk;
      if (chunk.availableSize >= 4 && IdIs(header + CHUNK_HEADER_BYTES, formType)) return chunk;
    }
    offset = chunk.nextOffset;
  }
  return std::nullopt;
}

}  // namespace

WavData ReadWav(uint64_t size, const WavFileReader& read, uint64_t maxDataBytes) {
  WavData out;
  auto riff = FindChunk(read, 0, size, "RIFF", "WAVE");
  if (!riff) {
    out.status = WavStatus::NotRiffWave;
    return out;
  }
  // The RIFF body is its form type followed by the sub-chunks, never beyond the file's end.
  const uint64_t riffEnd = riff->bodyOffset + riff->availableSize;
  auto fmt = FindChunk(read, riff->bodyOffset + 4, riffEnd, "fmt ", nullptr);
  if (!fmt) {
    out.status = WavStatus::NoFormat;
    return out;
  }
  out.formatBytes = fmt->declaredSize;
  if (fmt->declaredSize > WAV_MAX_FORMAT_BYTES) {
    out.status = WavStatus::FormatTooLarge;
    return out;
  }
  uint8_t raw[WAV_MAX_FORMAT_BYTES] = {};
  const size_t formatRead = read(fmt->bodyOffset, static_cast<size_t>(fmt->availableSize), raw);
  out.format.wFormatTag = ReadLe16(raw + 0);
  out.format.nChannels = ReadLe16(raw + 2);
  out.format.nSamplesPerSec = ReadLe32(raw + 4);
  out.format.nAvgBytesPerSec = ReadLe32(raw + 8);
  out.format.nBlockAlign = ReadLe16(raw + 12);
  out.format.wBitsPerSample = ReadLe16(raw + 14);
  out.format.cbSize = ReadLe16(raw + 16);
  if (formatRead < fmt->declaredSize) {
    out.status = WavStatus::FormatCut;
    return out;
  }
  if (out.format.wFormatTag != WAVE_FORMAT_PCM) {
    out.status = WavStatus::NotPcm;
    return out;
  }
  // Checked before the samples are cut into frames: the block align is only trusted once it
  // matches the channels and bits.
  if (fmt->declaredSize < WAV_MIN_FORMAT_BYTES || !IsPlayablePcmFormat(out.format)) {
    out.status = WavStatus::Unplayable;
    return out;
  }
  auto data = FindChunk(read, fmt->nextOffset, riffEnd, "data", nullptr);
  if (!data || data->declaredSize == 0) {
    out.status = WavStatus::NoData;
    return out;
  }
  // A declared size beyond the file keeps only what is there, in whole sample frames, so a
  // truncated or forged file never plays memory it does not have.
  const uint64_t present = size - data->bodyOffset;
  out.cut = data->declaredSize > present;
  out.dataBytes = std::min<uint64_t>(data->declaredSize, present);
  if (out.dataBytes > maxDataBytes) {
    out.status = WavStatus::TooLarge;
    return out;
  }
  auto bytes = static_cast<size_t>(out.dataBytes - out.dataBytes % out.format.nBlockAlign);
  // A piece at a time, so that no long stretch of making room for the frames comes between two
  // reads: the caller may stop a read between them.
  out.samples.reserve(bytes);
  while (out.samples.size() < bytes) {
    const size_t have = out.samples.size();
    const size_t want = std::min(WAV_READ_PIECE, bytes - have);
    out.samples.resize(have + want);
    const size_t got = read(data->bodyOffset + have, want, out.samples.data() + have);
    if (got < want) {
      out.cut = true;
      out.samples.resize(have + got);
      bytes = out.samples.size() - out.samples.size() % out.format.nBlockAlign;
      out.samples.resize(bytes);
    }
  }
  if (bytes == 0) {
    out.status = WavStatus::EmptyData;
    return out;
  }
  out.status = WavStatus::Ok;
  return out;
}

WavData ParseWav(std::span<const uint8_t> file) {
  return ReadWav(file.size(), [file](uint64_t offset, size_t count, uint8_t* out) -> size_t {
    if (offset >= file.size()) return 0;
    const auto n = static_cast<size_t>(std::min<uint64_t>(count, file.size() - offset));
    std::memcpy(out, file.data() + offset, n);
    return n;
  });
}

}  // namespace t4::platform
