#include "platform/ogg/ogg_voice.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "platform/files.h"
#include "platform/ogg/vorbis_books.h"

namespace t4::platform {

namespace {

// A broken stream gives errors without end; this many in a row end the song.
constexpr int MAX_DECODE_ERRORS = 32;

// An Ogg page: a header of 27 bytes ending in the count of segments, one length byte per segment,
// then the body.
constexpr size_t OGG_PAGE_HEADER = 27;

struct OggPageSize {
  size_t header = 0;  // with the segment lengths
  size_t body = 0;
};

// The lengths the page at `at` claims, when its header and segment lengths are there.
std::optional<OggPageSize> ReadOggPageSize(std::span<const uint8_t> bytes, size_t at) {
  if (bytes.size() - at < OGG_PAGE_HEADER || std::memcmp(&bytes[at], "OggS", 4) != 0 || bytes[at + 4] != 0) {
    return std::nullopt;
  }
  const size_t segments = bytes[at + 26];
  if (bytes.size() - at - OGG_PAGE_HEADER < segments) return std::nullopt;
  OggPageSize size{OGG_PAGE_HEADER + segments, 0};
  for (size_t i = 0; i < segments; ++i) size.body += bytes[at + OGG_PAGE_HEADER + i];
  return size;
}

uint32_t ReadOggLe32(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Writes the page's checksum into its header; true when it was that already.
bool SetOggPageChecksum(uint8_t* header, size_t headerLength, const uint8_t* body, size_t bodyLength) {
  uint8_t old[4];
  std::memcpy(old, header + 22, 4);
  ogg_page page{header, static_cast<long>(headerLength), const_cast<uint8_t*>(body), static_cast<long>(bodyLength)};
  ogg_page_checksum_set(&page);
  return std::memcmp(old, header + 22, 4) == 0;
}

// Walks the file's pages as the decoder will meet them. A file that ends inside a page has that
// page rewritten to end after its last whole packet, so that a cut song plays up to the cut (the
// decoder drops a page that is not whole, and with it everything the cut left of it).
OggDamage CheckOggPages(std::vector<uint8_t>& bytes) {
  size_t at = 0;         // where the next page is looked for
  size_t wholeEnd = 0;   // the end of the last whole page
  bool skipped = false;  // bytes that are no page, or a page missing
  bool cutInside = false;
  bool tracking = false;  // the stream being played: its serial number and next page number
  uint32_t serial = 0;
  uint32_t nextPage = 0;
  // Checksums over false page starts could take long on a hostile file: past this many bytes the
  // file is called broken without looking further.
  uint64_t budget = 2 * static_cast<uint64_t>(bytes.size()) + (1u << 20);
  while (at < bytes.size()) {
    const std::optional<OggPageSize> size = ReadOggPageSize(bytes, at);
    if (size && bytes.size() - at - size->header >= size->body) {
      const size_t length = size->header + size->body;
      if (budget < length) return OggDamage::Broken;
      budget -= length;
      uint8_t header[OGG_PAGE_HEADER + 255];
      std::memcpy(header, &bytes[at], size->header);
      if (SetOggPageChecksum(header, size->header, &bytes[at + size->header], size->body)) {
        if (at != wholeEnd) skipped = true;
        const uint32_t pageSerial = ReadOggLe32(bytes, at + 14);
        const uint32_t pageNumber = ReadOggLe32(bytes, at + 18);
        // A stream starts on a page marked as its first; pages of other streams beside it are not ours.
        if ((bytes[at + 5] & 2) != 0 || !tracking) {
          tracking = true;
          serial = pageSerial;
        } else if (pageSerial == serial && pageNumber != nextPage) {
          skipped = true;
        }
        if (pageSerial == serial) nextPage = pageNumber + 1;
        at = wholeEnd = at + length;
        continue;
      }
    } else if (at == wholeEnd && size) {
      cutInside = true;
      break;
    }
    const uint8_t* from = bytes.data() + at + 1;
    const void* next = memmem(from, bytes.size() - at - 1, "OggS", 4);
    at = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes.data()) : bytes.size();
  }
  if (cutInside) {
    const OggPageSize size = *ReadOggPageSize(bytes, at);
    const size_t room = bytes.size() - at - size.header;
    size_t sum = 0;
    size_t keepSegments = 0;
    size_t keepBody = 0;
    for (size_t i = 0; i < size.header - OGG_PAGE_HEADER; ++i) {
      const uint8_t lacing = bytes[at + OGG_PAGE_HEADER + i];
      sum += lacing;
      if (sum > room) break;
      if (lacing < 255) {  // a packet ends here
        keepSegments = i + 1;
        keepBody = sum;
      }
    }
    if (keepSegments > 0) {
      std::vector<uint8_t> page(bytes.begin() + static_cast<ptrdiff_t>(at),
                                bytes.begin() + static_cast<ptrdiff_t>(at + OGG_PAGE_HEADER + keepSegments));
      page[5] &= ~4;                                         // not the stream's last page any more
      std::fill(page.begin() + 6, page.begin() + 14, 0xFF);  // no end position known
      page[26] = static_cast<uint8_t>(keepSegments);
      const auto body = bytes.begin() + static_cast<ptrdiff_t>(at + size.header);
      page.insert(page.end(), body, body + static_cast<ptrdiff_t>(keepBody));
      const size_t headerLength = OGG_PAGE_HEADER + keepSegments;
      SetOggPageChecksum(page.data(), headerLength, page.data() + headerLength, keepBody);
      bytes.resize(at);
      bytes.insert(bytes.end(), page.begin(), page.end());
    }
  }
  if (wholeEnd < bytes.size() || cutInside) return OggDamage::Cut;
  return skipped ? OggDamage::Broken : OggDamage::None;
}

}  // namespace

struct OggVoice::Song {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  OggVorbis_File file{};
  bool open = false;
  int channels = 0;
  uint32_t rate = 0;
  float** pcm = nullptr;
  long count = 0;  // decoded frames in pcm
  long index = 0;  // next of them

  ~Song() {
    if (open) ov_clear(&file);
  }

  // Opens the stream at its first byte, as a stream that cannot seek: a restart opens it again.
  // Nothing is then worked out from the file's last pages, which a cut or broken file lacks (the
  // decoder's search through them is also where it loses memory on some broken files).
  bool Open() {
    if (open) ov_clear(&file);
    position = 0;
    pcm = nullptr;
    count = index = 0;
    const ov_callbacks callbacks{&Song::Read, nullptr, nullptr, nullptr};
    open = ov_open_callbacks(this, &file, nullptr, 0, callbacks) == 0;
    return open;
  }

  static size_t Read(void* out, size_t size, size_t count, void* source) {
    auto* song = static_cast<Song*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (song->bytes.size() - song->position) / size);
    // Nothing left (or nothing at all: an empty vector has no data to copy from).
    if (n == 0) return 0;
    std::memcpy(out, song->bytes.data() + song->position, n * size);
    song->position += n * size;
    return n;
  }
};

OggVoice::OggVoice() = default;
OggVoice::~OggVoice() = default;

OggLoad OggVoice::Load(const char* file) {
  Unload();
  // Read outside the lock: the mixer keeps pulling meanwhile.
  FILE* fp = OpenFile(file ? file : "", "rb");
  if (!fp) return OggLoad::CannotRead;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof(block), fp)) > 0 && bytes.size() <= OGG_FILE_LIMIT) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const bool failed = std::ferror(fp) != 0;
  std::fclose(fp);
  if (failed) return OggLoad::CannotRead;
  return LoadBytes(std::move(bytes));
}

OggLoad OggVoice::LoadBytes(std::vector<uint8_t> bytes) {
  Unload();
  if (bytes.empty()) return OggLoad::Empty;
  if (bytes.size() > OGG_FILE_LIMIT) return OggLoad::TooLarge;
  const OggDamage damage = CheckOggPages(bytes);
  if (!VorbisBooksBuildable(bytes)) return OggLoad::NotVorbis;
  auto song = std::make_unique<Song>();
  song->bytes = std::move(bytes);
  // Opened outside the lock as well.
  if (!song->Open()) return OggLoad::NotVorbis;
  const vorbis_info* info = ov_info(&song->file, -1);
  if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000) return OggLoad::NotVorbis;
  song->channels = info->channels;
  song->rate = static_cast<uint32_t>(info->rate);
  std::lock_guard lock(m_mutex);
  m_song = std::move(song);
  m_playing = false;
  m_damage = damage;
  return OggLoad::Ok;
}

void OggVoice::Unload() {
  std::unique_ptr<Song> old;
  std::lock_guard lock(m_mutex);
  m_playing = false;
  m_damage = OggDamage::None;
  old = std::move(m_song);
}

void OggVoice::Reset() {
  Unload();
  std::lock_guard lock(m_mutex);
  m_volume = 1.0f;
}

void OggVoice::Play() {
  std::lock_guard lock(m_mutex);
  if (!m_song) return;
  if (!m_song->Open()) {
    m_playing = false;
    return;
  }
  m_loopsLeft = m_loopCount;
  m_prev[0] = m_prev[1] = m_next[0] = m_next[1] = 0.0f;
  m_phase = 2.0;  // the first output frame is the first source frame
  m_ending = false;
  m_playing = true;
}

void OggVoice::Stop() {
  std::lock_guard lock(m_mutex);
  m_playing = false;
}

void OggVoice::SetLoopCount(int32_t count) {
  std::lock_guard lock(m_mutex);
  m_loopCount = std::max(count, 0);
  m_loopsLeft = m_loopCount;
}

void OggVoice::SetVolume(float volume) {
  std::lock_guard lock(m_mutex);
  m_volume = std::clamp(volume, 0.0f, 1.0f);
}

bool OggVoice::IsPlaying() const {
  std::lock_guard lock(m_mutex);
  return m_playing;
}

OggDamage OggVoice::Damage() const {
  std::lock_guard lock(m_mutex);
  return m_damage;
}

float OggVoice::Volume() const {
  std::lock_guard lock(m_mutex);
  return m_volume;
}

bool OggVoice::PullFrameLocked() {
  if (m_ending) return false;
  Song& s = *m_song;
  int errors = 0;
  bool restarted = false;
  while (s.index >= s.count) {
    int section = 0;
    const long n = ov_read_float(&s.file, &s.pcm, 4096, &section);
    if (n > 0) {
      s.count = n;
      s.index = 0;
      break;
    }
    if (n < 0) {
      if (++errors >= MAX_DECODE_ERRORS) return false;
      continue;
    }
    // The end of the song: start again while loops are left (an empty song never restarts twice).
    if (m_loopsLeft <= 0 || restarted) return false;
    if (m_loopsLeft != OGG_LOOP_FOREVER) --m_loopsLeft;
    if (!s.Open()) return false;
    restarted = true;
  }
  m_prev[0] = m_next[0];
  m_prev[1] = m_next[1];
  m_next[0] = s.pcm[0][s.index];
  m_next[1] = s.channels > 1 ? s.pcm[1][s.index] : m_next[0];
  ++s.index;
  return true;
}

void OggVoice::Mix(std::span<float> out, int channels, uint32_t rate) {
  if ((channels != 1 && channels != 2) || rate == 0) return;
  std::lock_guard lock(m_mutex);
  if (!m_playing || !m_song) return;
  const double step = static_cast<double>(m_song->rate) / rate;
  const size_t frames = out.size() / static_cast<size_t>(channels);
  for (size_t f = 0; f < frames; ++f) {
    while (m_phase >= 1.0) {
      if (!PullFrameLocked()) {
        // The output lags one source frame behind: the last one still sounds for one source
        // frame's time, held, before the song ends.
        if (m_ending) {
          m_playing = false;
          return;
        }
        m_ending = true;
        m_prev[0] = m_next[0];
        m_prev[1] = m_next[1];
      }
      m_phase -= 1.0;
    }
    const float t = static_cast<float>(m_phase);
    const float left = (m_prev[0] + (m_next[0] - m_prev[0]) * t) * m_volume;
    const float right = (m_prev[1] + (m_next[1] - m_prev[1]) * t) * m_volume;
    if (channels == 2) {
      out[2 * f] += left;
      out[2 * f + 1] += right;
    } else {
      out[f] += (left + right) * 0.5f;
    }
    m_phase += step;
  }
}

}  // namespace t4::platform
