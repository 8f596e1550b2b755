#include "platform/ogg/ogg_voice.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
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

// True when the bytes from `at` to the end are the start of a page header that the file cut off.
bool IsCutOggPageHeader(std::span<const uint8_t> bytes, size_t at) {
  const size_t left = bytes.size() - at;
  if (left >= OGG_PAGE_HEADER && left >= OGG_PAGE_HEADER + bytes[at + 26]) return false;
  static constexpr uint8_t PAGE_START[5] = {'O', 'g', 'g', 'S', 0};
  return std::memcmp(&bytes[at], PAGE_START, std::min(left, sizeof(PAGE_START))) == 0;
}

// Walks the file's pages as the decoder will meet them and keeps the whole ones only, moved
// together in their order: the decoder then never searches for a page among other bytes, a search
// that it would make on the audio thread while the song's lock is held. A file that ends inside a
// page has that page rewritten to end after its last whole packet, so that a cut song plays up to
// the cut (the decoder drops a page that is not whole, and with it everything the cut left of it).
OggDamage KeepWholeOggPages(std::vector<uint8_t>& bytes) {
  size_t at = 0;         // where the next page is looked for
  size_t wholeEnd = 0;   // the end of the last whole page
  size_t kept = 0;       // the end of the whole pages moved to the front
  bool skipped = false;  // bytes that are no page, or a page missing
  bool cutInside = false;
  bool gaveUp = false;
  // The streams of the link being read that have begun and not ended: serial number -> next page
  // number. A link's streams all begin before any of them goes on; the next link begins after.
  std::map<uint32_t, uint32_t> streams;
  bool inStartGroup = false;
  // Checksums over false page starts could take long on a hostile file: past this many bytes the
  // rest of the file is dropped and the file called broken.
  uint64_t budget = 2 * static_cast<uint64_t>(bytes.size()) + (1u << 20);
  while (at < bytes.size()) {
    const std::optional<OggPageSize> size = ReadOggPageSize(bytes, at);
    if (size && bytes.size() - at - size->header >= size->body) {
      const size_t length = size->header + size->body;
      if (budget < length) {
        gaveUp = true;
        break;
      }
      budget -= length;
      uint8_t header[OGG_PAGE_HEADER + 255];
      std::memcpy(header, &bytes[at], size->header);
      if (SetOggPageChecksum(header, size->header, &bytes[at + size->header], size->body)) {
        if (at != wholeEnd) skipped = true;
        const uint8_t flags = bytes[at + 5];
        const uint32_t serial = ReadOggLe32(bytes, at + 14);
        const uint32_t number = ReadOggLe32(bytes, at + 18);
        const bool begins = (flags & 2) != 0;
        if (begins) {
          // The first page of the next link: the link before it must have ended.
          if (!inStartGroup && !streams.empty()) skipped = true;
          if (!inStartGroup) streams.clear();
          streams[serial] = number + 1;
        } else if (const auto stream = streams.find(serial); stream != streams.end()) {
          if (number != stream->second) skipped = true;
          stream->second = number + 1;
        }
        if ((flags & 4) != 0) streams.erase(serial);
        inStartGroup = begins;
        if (kept != at) std::memmove(&bytes[kept], &bytes[at], length);
        kept += length;
        at = wholeEnd = at + length;
        continue;
      }
    } else if (at == wholeEnd && (size || IsCutOggPageHeader(bytes, at))) {
      cutInside = true;
      break;
    }
    const uint8_t* from = bytes.data() + at + 1;
    const void* next = memmem(from, bytes.size() - at - 1, "OggS", 4);
    at = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes.data()) : bytes.size();
  }
  std::vector<uint8_t> mended;
  if (cutInside && !IsCutOggPageHeader(bytes, at)) {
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
      mended.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                    bytes.begin() + static_cast<ptrdiff_t>(at + OGG_PAGE_HEADER + keepSegments));
      mended[5] &= ~4;                                           // not the stream's last page any more
      std::fill(mended.begin() + 6, mended.begin() + 14, 0xFF);  // no end position known
      mended[26] = static_cast<uint8_t>(keepSegments);
      const auto body = bytes.begin() + static_cast<ptrdiff_t>(at + size.header);
      mended.insert(mended.end(), body, body + static_cast<ptrdiff_t>(keepBody));
      const size_t headerLength = OGG_PAGE_HEADER + keepSegments;
      SetOggPageChecksum(mended.data(), headerLength, mended.data() + headerLength, keepBody);
    }
  }
  const bool trailing = wholeEnd < bytes.size();
  bytes.resize(kept);
  bytes.insert(bytes.end(), mended.begin(), mended.end());
  if (gaveUp) return OggDamage::Broken;
  // A file that stops inside a page, or after a page that is not its stream's last, is cut.
  if (cutInside || !streams.empty()) return OggDamage::Cut;
  // Bytes after the last stream's end are no cut: the song is whole.
  return skipped || trailing ? OggDamage::Broken : OggDamage::None;
}

}  // namespace

// One pass through a song's bytes by the decoder. The bytes are shared, so that a new pass can be
// opened while the mixer still pulls the one before.
struct OggVoice::Song {
  explicit Song(std::shared_ptr<const std::vector<uint8_t>> songBytes) : bytes(std::move(songBytes)) {}
  ~Song() {
    if (open) ov_clear(&file);
  }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  std::shared_ptr<const std::vector<uint8_t>> bytes;
  size_t position = 0;
  OggVorbis_File file{};
  bool open = false;
  // The link being decoded: a chained file changes both from one link to the next.
  int channels = 0;
  uint32_t rate = 0;
  float** pcm = nullptr;
  long count = 0;  // decoded frames in pcm, of `channels` channels each
  long index = 0;  // next of them

  // Opens the stream at its first byte, as a stream that cannot seek: a restart opens it again.
  // Nothing is then worked out from the file's last pages, which a cut or broken file lacks (the
  // decoder's search through them is also where it loses memory on some broken files).
  bool Open(const std::function<void()>& hook = {}) {
    if (open) ov_clear(&file);
    if (hook) hook();
    position = 0;
    pcm = nullptr;
    count = index = 0;
    const ov_callbacks callbacks{&Song::Read, nullptr, nullptr, nullptr};
    open = ov_open_callbacks(this, &file, nullptr, 0, callbacks) == 0;
    return open && TakeLinkFormat();
  }

  // The channels and rate of the link the decoder is in; false for a link that cannot be played.
  bool TakeLinkFormat() {
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000) return false;
    channels = info->channels;
    rate = static_cast<uint32_t>(info->rate);
    return true;
  }

  static size_t Read(void* out, size_t size, size_t count, void* source) {
    auto* song = static_cast<Song*>(source);
    if (size == 0) return 0;
    const std::vector<uint8_t>& bytes = *song->bytes;
    const size_t n = std::min(count, (bytes.size() - song->position) / size);
    // Nothing left (or nothing at all: an empty vector has no data to copy from).
    if (n == 0) return 0;
    std::memcpy(out, bytes.data() + song->position, n * size);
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
  const OggDamage damage = KeepWholeOggPages(bytes);
  if (!VorbisBooksBuildable(bytes)) return OggLoad::NotVorbis;
  auto song = std::make_unique<Song>(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  // Opened outside the lock as well.
  if (!song->Open(m_openHook)) return OggLoad::NotVorbis;
  std::unique_ptr<Song> old;
  std::lock_guard lock(m_mutex);
  old = std::move(m_song);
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
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  {
    std::lock_guard lock(m_mutex);
    if (!m_song) return;
    bytes = m_song->bytes;
  }
  // The new pass is opened outside the lock, as a load is: the mixer goes on pulling the pass
  // before meanwhile, and a song whose headers take long to read holds up no one.
  auto pass = std::make_unique<Song>(bytes);
  const bool opened = pass->Open(m_openHook);
  std::unique_ptr<Song> old;  // dropped after the lock is released
  std::lock_guard lock(m_mutex);
  // Another song was loaded meanwhile: the play was meant for the song before it.
  if (!m_song || m_song->bytes != bytes) return;
  if (!opened) {
    m_playing = false;
    return;
  }
  old = std::move(m_song);
  m_song = std::move(pass);
  m_loopsLeft = m_loopCount;
  m_prev[0] = m_prev[1] = m_next[0] = m_next[1] = 0.0f;
  m_phase = 2.0;  // the first output frame is the first source frame
  m_ending = false;
  m_playing = true;
}

void OggVoice::SetOpenHook(std::function<void()> hook) { m_openHook = std::move(hook); }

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
      // Each link of a chain plays in its own channels and rate.
      if (!s.TakeLinkFormat()) return false;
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
    // The step of the link the frame came from: a chain's links may differ in rate.
    m_phase += static_cast<double>(m_song->rate) / rate;
  }
}

}  // namespace t4::platform
