#include "platform/ogg/ogg_voice.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "platform/files.h"
#include "platform/ogg/ogg_pages.h"
#include "platform/ogg/vorbis_books.h"

namespace t4::platform {

namespace {

// A broken stream gives errors without end; this many in a row end the song.
constexpr int MAX_DECODE_ERRORS = 32;
// The most bytes the decoder gets in one Mix call, beyond the headers of a link it starts: some
// ten times what the densest song (eight channels at 192 kHz) plays in one output buffer, and a
// few milliseconds of work however the bytes are laid out (a song can hold millions of tiny
// packets that the decoder refuses one by one, all inside one of its calls).
constexpr size_t MIX_BYTES = size_t{256} << 10;

}  // namespace

// A song's whole pages, as the decoder reads them, and where its links lie among them.
struct OggVoice::Pages {
  std::vector<uint8_t> bytes;
  std::vector<OggLinkPages> links;
};

// One pass through a song's bytes by the decoder. The bytes are shared, so that a new pass can be
// opened while the mixer still pulls the one before.
//
// The decoder works through whatever it is given inside one of its calls: a link's setup, and
// every packet it refuses, until it has audio. So the bytes are handed out by turns, a turn being
// one Mix call (or the opening of the pass): at most MIX_BYTES of them, and the first page of at
// most one new link, whose headers come whole. When the decoder has had its turn's bytes it stops
// as at the song's end, the rest of that output buffer stays silent, and it goes on at the next
// turn. Songs as encoders write them never run out of a turn, unless a chain has a link that
// lasts less than a buffer.
struct OggVoice::Song {
  explicit Song(std::shared_ptr<const Pages> songPages) : pages(std::move(songPages)) {}
  ~Song() {
    if (open) ov_clear(&file);
  }
  Song(const Song&) = delete;
  Song& operator=(const Song&) = delete;

  std::shared_ptr<const Pages> pages;
  size_t position = 0;
  size_t nextLink = 0;  // the first link whose first page the decoder has not had
  // The turn: the bytes it may still hand out, whether it has started a link (a new pass counts
  // as one), and where that link's headers end.
  size_t turnBytes = MIX_BYTES;
  bool linkTaken = false;
  size_t linkHeadersEnd = 0;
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
  // decoder's search through them is also where it loses memory on some broken files). The first
  // decode, which builds the link's code books, is made here too: a pass opened outside the lock
  // leaves none of that to the mixer.
  bool Open(const std::function<void()>& hook = {}) {
    if (open) ov_clear(&file);
    if (hook) hook();
    position = 0;
    nextLink = 0;
    pcm = nullptr;
    count = index = 0;
    const ov_callbacks callbacks{&Song::Read, nullptr, nullptr, nullptr};
    open = ov_open_callbacks(this, &file, nullptr, 0, callbacks) == 0;
    if (!open || !TakeLinkFormat()) return false;
    // The pass has taken its first link in this turn: what comes is of that link.
    int section = 0;
    count = std::max(ov_read_float(&file, &pcm, 4096, &section), 0L);
    return true;
  }

  // The channels and rate of the link the decoder is in; false for a link that cannot be played.
  bool TakeLinkFormat() {
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > VORBIS_CHANNELS_MAX || info->rate < 1 ||
        info->rate > static_cast<long>(VORBIS_RATE_MAX)) {
      return false;
    }
    channels = info->channels;
    rate = static_cast<uint32_t>(info->rate);
    return true;
  }

  // A Mix call's turn.
  void BeginTurn() {
    turnBytes = MIX_BYTES;
    linkTaken = false;
  }

  // Where the bytes handed out now must stop: where the turn's bytes run out, but never inside the
  // headers of the link it started, and at the next link's first page once it has started one.
  size_t ReadEnd() {
    const std::vector<OggLinkPages>& links = pages->links;
    if (nextLink < links.size() && position == links[nextLink].start && !linkTaken) {
      linkTaken = true;
      linkHeadersEnd = links[nextLink].headersEnd;
      ++nextLink;
    }
    size_t end = std::min(position + turnBytes, pages->bytes.size());
    if (linkTaken) end = std::max(end, linkHeadersEnd);
    return nextLink < links.size() ? std::min(end, links[nextLink].start) : end;
  }

  // True when the decoder stopped for the end of its turn, not of the song.
  bool TurnOver() const { return position < pages->bytes.size(); }

  static size_t Read(void* out, size_t size, size_t count, void* source) {
    auto* song = static_cast<Song*>(source);
    if (size == 0) return 0;
    const std::vector<uint8_t>& bytes = song->pages->bytes;
    const size_t n = std::min(count, (song->ReadEnd() - song->position) / size);
    // Nothing left (or nothing at all: an empty vector has no data to copy from).
    if (n == 0) return 0;
    std::memcpy(out, bytes.data() + song->position, n * size);
    song->position += n * size;
    song->turnBytes -= std::min(song->turnBytes, n * size);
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
  const int readError = errno;
  std::fclose(fp);
  if (failed) {
    errno = readError;
    return OggLoad::CannotRead;
  }
  return LoadBytes(std::move(bytes));
}

OggLoad OggVoice::LoadBytes(std::vector<uint8_t> bytes) {
  Unload();
  if (bytes.empty()) return OggLoad::Empty;
  if (bytes.size() > OGG_FILE_LIMIT) return OggLoad::TooLarge;
  auto pages = std::make_shared<Pages>();
  const OggDamage damage = KeepWholeOggPages(bytes, &pages->links);
  switch (CheckVorbisHeaders(bytes)) {
    case VorbisHeaders::Playable: break;
    case VorbisHeaders::Unplayable: return OggLoad::NotVorbis;
    case VorbisHeaders::TooLarge: return OggLoad::HeadersTooLarge;
    case VorbisHeaders::TooManyComments: return OggLoad::TooManyComments;
  }
  pages->bytes = std::move(bytes);
  auto song = std::make_unique<Song>(std::move(pages));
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
  std::shared_ptr<const Pages> pages;
  {
    std::lock_guard lock(m_mutex);
    if (!m_song) return;
    pages = m_song->pages;
  }
  // The new pass is opened outside the lock, as a load is: the mixer goes on pulling the pass
  // before meanwhile, and a song whose headers take long to read holds up no one.
  auto pass = std::make_unique<Song>(pages);
  const bool opened = pass->Open(m_openHook);
  std::unique_ptr<Song> old;  // dropped after the lock is released
  std::lock_guard lock(m_mutex);
  // Another song was loaded meanwhile: the play was meant for the song before it.
  if (!m_song || m_song->pages != pages) return;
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

OggVoice::Pull OggVoice::PullFrameLocked() {
  if (m_ending) return Pull::End;
  Song& s = *m_song;
  int errors = 0;
  bool restarted = false;
  while (s.index >= s.count) {
    int section = 0;
    const long n = ov_read_float(&s.file, &s.pcm, 4096, &section);
    if (n > 0) {
      // Each link of a chain plays in its own channels and rate.
      if (!s.TakeLinkFormat()) return Pull::End;
      s.count = n;
      s.index = 0;
      break;
    }
    if (n < 0) {
      if (++errors >= MAX_DECODE_ERRORS) return Pull::End;
      continue;
    }
    if (s.TurnOver()) return Pull::TurnOver;
    // The end of the song: start again while loops are left (an empty song never restarts twice).
    // A new pass is a new link: it waits for the next turn when this one has started a link.
    if (m_loopsLeft <= 0 || restarted) return Pull::End;
    if (s.linkTaken) return Pull::TurnOver;
    if (m_loopsLeft != OGG_LOOP_FOREVER) --m_loopsLeft;
    if (!s.Open()) return Pull::End;
    restarted = true;
  }
  m_prev[0] = m_next[0];
  m_prev[1] = m_next[1];
  m_next[0] = s.pcm[0][s.index];
  m_next[1] = s.channels > 1 ? s.pcm[1][s.index] : m_next[0];
  ++s.index;
  return Pull::Frame;
}

void OggVoice::Mix(std::span<float> out, int channels, uint32_t rate) {
  if ((channels != 1 && channels != 2) || rate == 0) return;
  std::lock_guard lock(m_mutex);
  if (!m_playing || !m_song) return;
  m_song->BeginTurn();
  const size_t frames = out.size() / static_cast<size_t>(channels);
  for (size_t f = 0; f < frames; ++f) {
    while (m_phase >= 1.0) {
      const Pull pull = PullFrameLocked();
      // The decoder has had its work for this buffer: the rest of it stays silent.
      if (pull == Pull::TurnOver) return;
      if (pull == Pull::End) {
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
