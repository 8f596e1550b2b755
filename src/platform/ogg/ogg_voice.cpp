#include "platform/ogg/ogg_voice.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <span>

#include "platform/files.h"
#include "platform/ogg/ogg_pages.h"
#include "platform/ogg/vorbis_books.h"
#include "platform/open_failure.h"

namespace t4::platform {

namespace {

// A broken stream gives errors without end; this many in a row end the song.
constexpr int MAX_DECODE_ERRORS = 32;
// The most bytes the decoder gets in one Mix call, beyond the headers of a link it starts: some
// ten times what the densest song (eight channels at 192 kHz) plays in one output buffer, and a
// few milliseconds of work however the bytes are laid out (a song can hold millions of tiny
// packets that the decoder refuses one by one, all inside one of its calls).
constexpr size_t MIX_BYTES = size_t{256} << 10;
// What starting a link costs a turn beyond its headers' bytes (the decoder's start of it): a turn
// starts links, its first one always, while their headers and this fit in what it has left, and
// while what their setups ask the decoder to build (VorbisSetupWork) adds up to no more than one
// setup at every limit, so that a buffer plays whole across links shorter than itself and a turn
// still builds no more than its one heaviest link would.
constexpr size_t LINK_COST_BYTES = size_t{16} << 10;

// Frames on their way through the resampler, in and out, at most.
constexpr size_t CONVERT_IN_FRAMES = 2048;
constexpr size_t CONVERT_OUT_FRAMES = 512;
// The last source frames kept, to lead a link at another rate in from what came before it.
constexpr size_t HISTORY_FRAMES = 1024;
// How many of a song's distinct link rates have converters kept ready, and how many for each: one
// for the link that starts, one made afresh meanwhile for the next link at that rate.
constexpr size_t READY_RATES = 8;
constexpr size_t READY_PER_RATE = 2;

// The rate a link's identification header gives (on its first page, alone), 0 when there is none.
uint32_t LinkRate(const std::vector<uint8_t>& bytes, size_t start) {
  if (start + 27 > bytes.size()) return 0;
  const size_t body = start + 27 + bytes[start + 26];
  if (body + 16 > bytes.size() || bytes[body] != 1 || std::memcmp(&bytes[body + 1], "vorbis", 6) != 0) return 0;
  return static_cast<uint32_t>(bytes[body + 12] | bytes[body + 13] << 8 | bytes[body + 14] << 16 |
                               static_cast<uint32_t>(bytes[body + 15]) << 24);
}

// The ratio the converter of a link at `linkRate` is made for, at the mixer's `mixRate`: 0 where
// the link plays as it is.
double ConverterRatio(uint32_t linkRate, uint32_t mixRate) {
  if (linkRate == 0 || linkRate == mixRate) return 0.0;
  const double ratio = static_cast<double>(mixRate) / linkRate;
  return std::clamp(ratio / ResampleHoldFactor(ratio), RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
}

// The gains of each channel of a link into the left and the right side. In the order of Vorbis
// channels, from three of them on the centre is the second; the front sides go to their side,
// the centre to both, each side's surround and rear to its side, a rear centre to both, and the
// low-frequency channel nowhere (it holds what the main channels already carry). Each side's gains
// add up to at most 1, so that channels at full scale together do not clip.
struct Downmix {
  std::array<float, VORBIS_CHANNELS_MAX> left{};
  std::array<float, VORBIS_CHANNELS_MAX> right{};
};

constexpr Downmix MakeDownmix(int channels) {
  enum Place { Mono, FrontLeft, FrontRight, Centre, BackLeft, BackRight, BackCentre, Low };
  constexpr Place ORDERS[VORBIS_CHANNELS_MAX][VORBIS_CHANNELS_MAX] = {
      {Mono},
      {FrontLeft, FrontRight},
      {FrontLeft, Centre, FrontRight},
      {FrontLeft, FrontRight, BackLeft, BackRight},
      {FrontLeft, Centre, FrontRight, BackLeft, BackRight},
      {FrontLeft, Centre, FrontRight, BackLeft, BackRight, Low},
      {FrontLeft, Centre, FrontRight, BackLeft, BackRight, BackCentre, Low},
      {FrontLeft, Centre, FrontRight, BackLeft, BackRight, BackLeft, BackRight, Low},
  };
  constexpr float HALF_POWER = 0.70710678f;
  Downmix mix;
  float leftSum = 0.0f;
  float rightSum = 0.0f;
  for (int c = 0; c < channels; ++c) {
    float left = 0.0f;
    float right = 0.0f;
    switch (ORDERS[channels - 1][c]) {
      case Mono: left = right = 1.0f; break;
      case FrontLeft: left = 1.0f; break;
      case FrontRight: right = 1.0f; break;
      case Centre: left = right = HALF_POWER; break;
      case BackLeft: left = HALF_POWER; break;
      case BackRight: right = HALF_POWER; break;
      case BackCentre: left = right = 0.5f; break;
      case Low: break;
    }
    mix.left[static_cast<size_t>(c)] = left;
    mix.right[static_cast<size_t>(c)] = right;
    leftSum += left;
    rightSum += right;
  }
  const float scale = 1.0f / std::max({leftSum, rightSum, 1.0f});
  for (int c = 0; c < channels; ++c) {
    mix.left[static_cast<size_t>(c)] *= scale;
    mix.right[static_cast<size_t>(c)] *= scale;
  }
  return mix;
}

constexpr std::array<Downmix, VORBIS_CHANNELS_MAX + 1> DOWNMIXES = {
    Downmix{},      MakeDownmix(1), MakeDownmix(2), MakeDownmix(3), MakeDownmix(4),
    MakeDownmix(5), MakeDownmix(6), MakeDownmix(7), MakeDownmix(8),
};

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
// one Mix call (or the opening of the pass): at most MIX_BYTES of them, and the first pages of
// those links whose headers and setup fit in what is left of the turn (the first one's headers
// come whole in any case). When the decoder has had its turn's bytes it stops as at the song's end,
// the rest of that output buffer stays silent, and it goes on at the next turn. Songs as encoders
// write them never run out of a turn.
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
  // as one), and where the headers of the last link it started end.
  size_t turnBytes = MIX_BYTES;
  uint32_t turnWork = VORBIS_SETUP_WORK_MAX;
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
    turnWork = VORBIS_SETUP_WORK_MAX;
    linkTaken = false;
  }

  // Whether the turn may start the given link: its first always, others while it has the bytes and
  // the setup work left.
  bool MayStartLink(size_t link) const {
    const OggLinkPages& pagesOf = pages->links[link];
    return !linkTaken ||
           (turnBytes >= pagesOf.headersEnd - pagesOf.start + LINK_COST_BYTES && turnWork >= pagesOf.setupWork);
  }

  // Where the bytes handed out now must stop: where the turn's bytes run out, but never inside the
  // headers of the link it started, and at the next link's first page once it has started one.
  size_t ReadEnd() {
    const std::vector<OggLinkPages>& links = pages->links;
    if (nextLink < links.size() && position == links[nextLink].start && MayStartLink(nextLink)) {
      if (linkTaken) turnBytes -= LINK_COST_BYTES;
      turnWork -= std::min(turnWork, links[nextLink].setupWork);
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

OggVoice::OggVoice() : m_in(2 * CONVERT_IN_FRAMES), m_out(2 * CONVERT_OUT_FRAMES), m_history(2 * HISTORY_FRAMES) {}
OggVoice::~OggVoice() {
  {
    std::lock_guard lock(m_mutex);
    m_helperQuit = true;
  }
  m_helperWake.notify_all();
  if (m_helper.joinable()) m_helper.join();
}

OggLoad OggVoice::Load(const char* file) {
  Unload();
  // Read outside the lock: the mixer keeps pulling meanwhile.
  FILE* fp = OpenFile(file ? file : "", "rb");
  if (!fp) {
    ThrowIfOutOfMemory(errno);
    return OggLoad::CannotRead;
  }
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
    ThrowIfOutOfMemory(readError);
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
  m_refused = VorbisFormat{};
  switch (CheckVorbisHeaders(bytes, &m_refused)) {
    case VorbisHeaders::Playable: break;
    case VorbisHeaders::Unplayable: return OggLoad::NotVorbis;
    case VorbisHeaders::TooManyChannels: return OggLoad::TooManyChannels;
    case VorbisHeaders::RateTooHigh: return OggLoad::RateTooHigh;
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

std::vector<OggVoice::Ready> OggVoice::ReadyConverters(const Pages& pages, uint32_t mixRate) {
  std::vector<uint32_t> rates;
  for (const OggLinkPages& link : pages.links) {
    const uint32_t rate = LinkRate(pages.bytes, link.start);
    if (rate == 0 || std::find(rates.begin(), rates.end(), rate) != rates.end()) continue;
    rates.push_back(rate);
    if (rates.size() == READY_RATES) break;
  }
  std::vector<Ready> ready;
  try {
    ready.reserve(rates.size() * READY_PER_RATE);
    for (const uint32_t rate : rates) {
      for (size_t i = 0; i < READY_PER_RATE; ++i) {
        Ready& one = ready.emplace_back(Ready{rate, ConverterRatio(rate, mixRate), std::make_unique<Resampler>(2)});
        if (one.ratio > 0.0) one.converter->Prepare(one.ratio);
      }
    }
  } catch (const std::bad_alloc&) {
    // Those not made are made where their links start.
  }
  return ready;
}

void OggVoice::KeepConvertersReady() {
  pthread_setname_np(pthread_self(), "t4 ogg ready");
  std::unique_lock lock(m_mutex);
  while (!m_helperQuit) {
    if (m_readyFor != m_lastMixRate) {
      // The mixer's rate changed: what comes is converted to the new one.
      m_readyFor = m_lastMixRate;
      for (Ready& ready : m_ready) ready.ratio = ConverterRatio(ready.linkRate, m_readyFor);
    }
    const auto stale = std::find_if(m_ready.begin(), m_ready.end(), [](const Ready& ready) {
      return ready.ratio > 0.0 && ready.converter &&
             (!ready.converter->Fresh() || ready.converter->Ratio() != ready.ratio);
    });
    if (stale == m_ready.end()) {
      m_helperWake.wait(lock);
      continue;
    }
    const auto at = static_cast<size_t>(stale - m_ready.begin());
    const uint64_t generation = m_readyGeneration;
    const double ratio = stale->ratio;
    std::unique_ptr<Resampler> converter = std::move(stale->converter);
    lock.unlock();
    const bool made = converter->Prepare(ratio);
    lock.lock();
    if (generation == m_readyGeneration) {
      // One that cannot be made is not tried again: its links make theirs where they start.
      if (!made) m_ready[at].ratio = 0.0;
      m_ready[at].converter = std::move(converter);
    } else {
      // Another song was played meanwhile: this one is no longer wanted.
      lock.unlock();
      converter.reset();
      lock.lock();
    }
  }
}

void OggVoice::Play() {
  std::shared_ptr<const Pages> pages;
  uint32_t mixRate = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!m_song) return;
    pages = m_song->pages;
    mixRate = m_lastMixRate;
  }
  // The new pass is opened outside the lock, as a load is: the mixer goes on pulling the pass
  // before meanwhile, and a song whose headers take long to read holds up no one. So are the
  // converters of its links made.
  auto pass = std::make_unique<Song>(pages);
  const bool opened = pass->Open(m_openHook);
  std::vector<Ready> ready;
  if (opened) ready = ReadyConverters(*pages, mixRate);
  std::unique_ptr<Song> old;  // dropped after the lock is released
  bool converts = false;
  {
    std::lock_guard lock(m_mutex);
    // Another song was loaded meanwhile: the play was meant for the song before it.
    if (!m_song || m_song->pages != pages) return;
    if (!opened) {
      m_playing = false;
      return;
    }
    old = std::move(m_song);
    m_song = std::move(pass);
    std::swap(m_ready, ready);
    m_readyFor = mixRate;
    ++m_readyGeneration;
    // A song whose links all play at the mixer's rate needs none: no helper is started for it.
    converts = std::any_of(m_ready.begin(), m_ready.end(), [](const Ready& ready) { return ready.ratio > 0.0; });
    m_helperWake.notify_one();
    m_loopsLeft = m_loopCount;
    ClearOutputLocked();
    m_playing = true;
  }
  // Started outside the voice's lock, which the mixer's thread takes at every buffer.
  if (converts) StartHelper();
}

void OggVoice::StartHelper() {
  std::lock_guard lock(m_helperStart);
  if (m_helper.joinable()) return;
  try {
    m_helper = std::thread([this] { KeepConvertersReady(); });
  } catch (const std::exception&) {
    // Without the helper the mixer's thread makes the converters the song uses up.
  }
}

uint64_t OggVoice::ConvertersMadeMixing() const {
  std::lock_guard lock(m_mutex);
  return m_madeMixing;
}

bool OggVoice::ConvertersReady() const {
  std::lock_guard lock(m_mutex);
  return m_readyFor == m_lastMixRate && std::all_of(m_ready.begin(), m_ready.end(), [](const Ready& ready) {
           return ready.ratio == 0.0 ||
                  (ready.converter && ready.converter->Fresh() && ready.converter->Ratio() == ready.ratio);
         });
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
    // A new pass is a new link: it waits for the next turn when this one cannot start it.
    if (m_loopsLeft <= 0 || restarted || s.pages->links.empty()) return Pull::End;
    if (!s.MayStartLink(0)) return Pull::TurnOver;
    if (m_loopsLeft != OGG_LOOP_FOREVER) --m_loopsLeft;
    if (!s.Open()) return Pull::End;
    restarted = true;
  }
  return Pull::Frame;
}

void OggVoice::TakeFrameLocked(float* frame) {
  PeekFrameLocked(0, frame);
  ++m_song->index;
}

void OggVoice::PeekFrameLocked(size_t ahead, float* frame) const {
  const Song& s = *m_song;
  const long index = std::min(s.index + static_cast<long>(std::min<size_t>(ahead, 1u << 20)), s.count - 1);
  const Downmix& mix = DOWNMIXES[static_cast<size_t>(s.channels)];
  float left = 0.0f;
  float right = 0.0f;
  for (int c = 0; c < s.channels; ++c) {
    const float sample = s.pcm[c][index];
    left += sample * mix.left[static_cast<size_t>(c)];
    right += sample * mix.right[static_cast<size_t>(c)];
  }
  frame[0] = left;
  frame[1] = right;
}

void OggVoice::ClearOutputLocked() {
  m_inCount = m_outHead = m_outCount = 0;
  m_linkRate = m_mixRate = 0;
  m_holdLeft = 0;
  m_historyCount = m_historyEnd = 0;
  m_linkDone = m_ending = false;
}

const float* OggVoice::History(size_t back) const {
  return &m_history[2 * ((m_historyEnd + HISTORY_FRAMES - 1 - back) % HISTORY_FRAMES)];
}

void OggVoice::StartLinkLocked(uint32_t linkRate, uint32_t rate, const float* first, double late) {
  m_linkRate = linkRate;
  m_mixRate = rate;
  m_linkDone = false;
  m_inCount = m_outHead = m_outCount = 0;
  m_holdLeft = 0;
  m_linkFed = m_linkMade = m_leadIn = 0;
  m_last[0] = first[0];
  m_last[1] = first[1];
  m_padFed = 0;
  if (linkRate == rate) return;
  const double ratio = static_cast<double>(rate) / linkRate;
  m_hold = ResampleHoldFactor(ratio);
  const double step = ratio / m_hold;
  // A converter made ready for this ratio, if the one at hand is not.
  const double want = std::clamp(step, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
  if (!m_resampler->Fresh() || m_resampler->Ratio() != want) {
    for (Ready& ready : m_ready) {
      if (ready.converter && ready.converter->Fresh() && ready.converter->Ratio() == want) {
        // The one used goes to the helper, to be made afresh.
        std::swap(m_resampler, ready.converter);
        m_helperWake.notify_one();
        break;
      }
    }
  }
  // None ready (the mixer's rate changed under the song, or see m_ready): made here.
  if (!m_resampler->Fresh() || m_resampler->Ratio() != want) ++m_madeMixing;
  m_resampler->Prepare(step);
  // A lead-in of what came before the link, whose output is not heard: the link goes on from there
  // rather than rising from silence. The converter's output frames stand at fixed places among
  // its input frames, so the lead-in is as long as puts one nearest to where the link's first
  // output frame is due, `late` output frames after its first frame.
  const auto reach = static_cast<size_t>(std::ceil(RESAMPLE_REACH / std::min(step, 1.0)));
  const size_t shortest = std::min<size_t>(CONVERT_IN_FRAMES / 2, reach);
  const double lateIn = late / step;
  size_t lead = shortest;
  double nearest = 2.0;
  for (size_t l = shortest; l < CONVERT_IN_FRAMES / 2 + shortest && nearest > 1e-9; ++l) {
    const double at = (static_cast<double>(l) + lateIn) * step;
    if (std::ceil(at) - at < nearest) {
      nearest = std::ceil(at) - at;
      lead = l;
    }
  }
  for (size_t f = 0; f < lead; ++f) {
    // The sound as it stood that long before the link: `back` frames of the link before (or of
    // the pass before) back from its end, between its kept frames.
    const double back = static_cast<double>(lead - f) * m_historyRate / (static_cast<double>(linkRate) * m_hold) - 1.0;
    for (int c = 0; c < 2; ++c) {
      float value = first[c];
      if (m_historyCount == 0) {
        value = first[c];
      } else if (back < 0.0) {
        value = first[c] + (History(0)[c] - first[c]) * static_cast<float>(1.0 + back);
      } else {
        const auto k = static_cast<size_t>(back);
        const float t = static_cast<float>(back - static_cast<double>(k));
        const size_t oldest = m_historyCount - 1;
        value = History(std::min(k, oldest))[c] +
                (History(std::min(k + 1, oldest))[c] - History(std::min(k, oldest))[c]) * t;
      }
      m_in[2 * f + static_cast<size_t>(c)] = value;
    }
  }
  m_inCount = lead;
  m_leadIn = static_cast<uint64_t>(std::ceil((static_cast<double>(lead) + lateIn) * step));
  // Where the first output frame heard stands, in frames of the link.
  m_late = static_cast<double>(m_leadIn) / step - static_cast<double>(lead);
}

OggVoice::Made OggVoice::MakeOutputLocked(uint32_t rate) {
  m_outHead = m_outCount = 0;
  if (m_linkRate == 0 || rate != m_mixRate) {
    // The first link, or the mixer's rate changed: the conversion starts afresh where the song
    // stands.
    const Pull pull = PullFrameLocked();
    if (pull == Pull::TurnOver) return Made::Wait;
    if (pull == Pull::End) return Made::End;
    Song& s = *m_song;
    float first[2];
    TakeFrameLocked(first);
    --s.index;
    StartLinkLocked(s.rate, rate, first, 0.0);
  }
  for (;;) {
    // Feed the link's frames, each `m_hold` times, up to where a link at another rate starts.
    bool turnOver = false;
    while (!m_linkDone && m_inCount < CONVERT_IN_FRAMES) {
      if (m_holdLeft == 0) {
        const Pull pull = PullFrameLocked();
        if (pull == Pull::TurnOver) {
          turnOver = true;
          break;
        }
        if (pull == Pull::End) m_ending = true;
        if (pull == Pull::End || m_song->rate != m_linkRate) {
          // What the link's last frame leads to: the next link's first, or itself at the end.
          m_linkDone = true;
          break;
        }
        TakeFrameLocked(m_last);
        m_holdLeft = m_linkRate == rate ? 1 : m_hold;
        std::copy_n(m_last, 2, &m_history[2 * m_historyEnd]);
        m_historyEnd = (m_historyEnd + 1) % HISTORY_FRAMES;
        m_historyCount = std::min(m_historyCount + 1, HISTORY_FRAMES);
        m_historyRate = m_linkRate;
      }
      m_in[2 * m_inCount] = m_last[0];
      m_in[2 * m_inCount + 1] = m_last[1];
      ++m_inCount;
      ++m_linkFed;
      --m_holdLeft;
    }
    // How late the next link's first output frame comes after its first frame.
    double late = 0.0;
    if (m_linkRate == rate) {
      // At the mixer's own rate the frames go out as they are.
      if (m_inCount > 0) {
        std::copy_n(m_in.begin(), 2 * std::min(m_inCount, CONVERT_OUT_FRAMES), m_out.begin());
        m_outCount = std::min(m_inCount, CONVERT_OUT_FRAMES);
        std::copy(m_in.begin() + static_cast<std::ptrdiff_t>(2 * m_outCount),
                  m_in.begin() + static_cast<std::ptrdiff_t>(2 * m_inCount), m_in.begin());
        m_inCount -= m_outCount;
        return Made::Frames;
      }
    } else {
      const double step = static_cast<double>(rate) / m_linkRate / m_hold;
      // The link's output frames: the lead-in's, then those that stand before the link's end.
      const double span = (static_cast<double>(m_linkFed) - m_late) * step;
      const uint64_t whole = m_leadIn + static_cast<uint64_t>(std::max(std::ceil(span), 0.0));
      late = static_cast<double>(whole - m_leadIn) - span;
      size_t room = CONVERT_OUT_FRAMES;
      if (m_linkMade < m_leadIn) room = static_cast<size_t>(std::min<uint64_t>(room, m_leadIn - m_linkMade));
      if (m_linkDone) {
        room = static_cast<size_t>(std::min<uint64_t>(room, whole > m_linkMade ? whole - m_linkMade : 0));
        // The converter still looks past the link's last frame: it is shown what comes after,
        // so that the link's last frame goes over to it in that frame's own time.
        for (; m_inCount < CONVERT_IN_FRAMES; ++m_inCount) {
          float* pad = &m_in[2 * m_inCount];
          if (m_ending) {
            std::copy_n(m_last, 2, pad);
          } else {
            // The next link's frames, at this link's rate, between the frames they fall on.
            const double at = static_cast<double>(m_padFed) * m_song->rate / (static_cast<double>(m_linkRate) * m_hold);
            const auto k = static_cast<size_t>(at);
            const float t = static_cast<float>(at - static_cast<double>(k));
            float next[2];
            PeekFrameLocked(k, pad);
            PeekFrameLocked(k + 1, next);
            for (int c = 0; c < 2; ++c) pad[c] += (next[c] - pad[c]) * t;
          }
          ++m_padFed;
        }
      }
      if (room > 0) {
        const bool leading = m_linkMade < m_leadIn;
        const Resampler::Result r = m_resampler->Process(m_in.data(), m_inCount, m_out.data(), room, step, false);
        std::copy(m_in.begin() + static_cast<std::ptrdiff_t>(2 * r.used),
                  m_in.begin() + static_cast<std::ptrdiff_t>(2 * m_inCount), m_in.begin());
        m_inCount -= r.used;
        // The lead-in's output is not heard.
        m_outHead = leading ? r.made : 0;
        m_linkMade += r.made;
        m_outCount = r.made;
        if (m_outHead < m_outCount) return Made::Frames;
        // Nothing made, nothing taken: the converter is broken.
        if (r.made == 0 && r.used == 0 && !turnOver) return Made::End;
        // The converter takes frames ahead of what it gives out: a link is out only once all its
        // output frames are.
        if (r.made > 0 || r.used > 0 || !m_linkDone) {
          if (turnOver && r.made == 0) return Made::Wait;
          continue;
        }
      }
    }
    if (!m_linkDone) {
      if (turnOver) return Made::Wait;
      continue;
    }
    // The link is all out.
    if (m_ending) return Made::End;
    float first[2];
    TakeFrameLocked(first);
    --m_song->index;
    StartLinkLocked(m_song->rate, rate, first, late);
  }
}

void OggVoice::Mix(std::span<float> out, int channels, uint32_t rate) {
  if ((channels != 1 && channels != 2) || rate == 0) return;
  std::lock_guard lock(m_mutex);
  if (rate != m_lastMixRate) {
    m_lastMixRate = rate;
    // The converters kept ready are made again for the new rate.
    m_helperWake.notify_one();
  }
  if (!m_playing || !m_song) return;
  m_song->BeginTurn();
  const size_t frames = out.size() / static_cast<size_t>(channels);
  size_t f = 0;
  while (f < frames) {
    if (m_outHead == m_outCount) {
      const Made made = MakeOutputLocked(rate);
      // The decoder has had its work for this buffer: the rest of it stays silent.
      if (made == Made::Wait) return;
      if (made == Made::End) {
        m_playing = false;
        return;
      }
      continue;
    }
    const size_t n = std::min(frames - f, m_outCount - m_outHead);
    for (size_t i = 0; i < n; ++i, ++f) {
      const float left = m_out[2 * (m_outHead + i)] * m_volume;
      const float right = m_out[2 * (m_outHead + i) + 1] * m_volume;
      if (channels == 2) {
        out[2 * f] += left;
        out[2 * f + 1] += right;
      } else {
        out[f] += (left + right) * 0.5f;
      }
    }
    m_outHead += n;
  }
}

}  // namespace t4::platform
