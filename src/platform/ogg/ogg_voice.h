// An Ogg Vorbis player object: one song at a time, decoded while the mixer pulls it, played once
// or looped a number of times, at a volume of 0 to 1.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/resampler.h"
#include "platform/ogg/ogg_pages.h"
#include "platform/ogg/vorbis_books.h"

namespace t4::platform {

// Loop count that never runs out.
constexpr int32_t OGG_LOOP_FOREVER = 0x7FFFFFFF;
// Files larger than this are not read.
constexpr size_t OGG_FILE_LIMIT = 256u * 1024u * 1024u;

// Why a song did not load. TooManyChannels and RateTooHigh: a Vorbis song beyond the limits of
// vorbis_books.h (RefusedFormat says its channels and rate).
enum class OggLoad {
  Ok,
  CannotRead,
  Empty,
  TooLarge,
  NotVorbis,
  TooManyChannels,
  RateTooHigh,
  HeadersTooLarge,
  TooManyComments
};
class OggVoice final : public MixerStream {
 public:
  OggVoice();
  ~OggVoice() override;
  OggVoice(const OggVoice&) = delete;
  OggVoice& operator=(const OggVoice&) = delete;

  // Reads and opens the file (a game path, resolved like every file of the game). The song loaded
  // before is dropped either way. CannotRead leaves errno saying why; memory run out on the way,
  // its open and reads included, throws std::bad_alloc.
  OggLoad Load(const char* file);
  // The same from the file's bytes.
  OggLoad LoadBytes(std::vector<uint8_t> bytes);
  // Drops the loaded song (stopping it).
  void Unload();
  // Unload, and the volume back to full: done before every new song.
  void Reset();
  // Starts the loaded song from its beginning.
  void Play();
  void Stop();
  // How many times the song starts again after its end (OGG_LOOP_FOREVER: until stopped).
  void SetLoopCount(int32_t count);
  // Linear gain, clamped to 0 .. 1.
  void SetVolume(float volume);
  bool IsPlaying() const;
  float Volume() const;
  // What the last load found wrong with the file (None while nothing is loaded).
  OggDamage Damage() const;
  // The channels and rate of the link the last load refused for TooManyChannels or RateTooHigh.
  VorbisFormat RefusedFormat() const { return m_refused; }

  void Mix(std::span<float> out, int channels, uint32_t rate) override;

  // Runs on the thread that opens the song for a load or a play, as the decoder starts reading it:
  // lets a test see what the voice allows meanwhile. Set before the voice is used.
  void SetOpenHook(std::function<void()> hook);

  // How many times the mixer's thread found no converter made ready for a link it started, and made
  // one itself, since the voice was made.
  uint64_t ConvertersMadeMixing() const;
  // Whether every converter kept ready is made and fresh: what the mixer's thread takes next is.
  bool ConvertersReady() const;

 private:
  struct Pages;
  struct Song;
  // A converter kept ready for the links at `linkRate`, made for `ratio` (0: that rate is the
  // mixer's, nothing to make); null while the helper thread makes it afresh.
  struct Ready {
    uint32_t linkRate = 0;
    double ratio = 0.0;
    std::unique_ptr<Resampler> converter;
  };
  // Fresh converters, two for each of the song's first few distinct link rates, made for `mixRate`.
  static std::vector<Ready> ReadyConverters(const Pages& pages, uint32_t mixRate);
  // Starts the helper thread unless it runs (outside the voice's lock).
  void StartHelper();
  // The helper thread: makes afresh, outside the lock, each converter kept ready that the mixer's
  // thread used or that a change of the mixer's rate left at another ratio.
  void KeepConvertersReady();
  enum class Pull { Frame, End, TurnOver };
  // Readies the next source frame at the decoder's position, in the channels and rate of its link
  // (a chained song's links each bring their own); End at the end of the song or on a broken
  // stream, TurnOver when the decoder has had its work for this Mix call.
  Pull PullFrameLocked();
  // Takes the readied frame, mixed down to stereo by its link's channel layout.
  void TakeFrameLocked(float* frame);
  // The frame `ahead` frames after the readied one, as far as the decoder has them (the last it has
  // further on), mixed down the same way.
  void PeekFrameLocked(size_t ahead, float* frame) const;
  enum class Made { Frames, Wait, End };
  // Fills m_out with the next output frames at `rate`: Wait when the decoder's turn is over first.
  Made MakeOutputLocked(uint32_t rate);
  // Starts converting a link at `linkRate` to `rate`: its first frame is `first`, and the first
  // output frame stands `late` output frames after its start.
  void StartLinkLocked(uint32_t linkRate, uint32_t rate, const float* first, double late);
  // The source frame taken `back` frames before the last one taken.
  const float* History(size_t back) const;
  // Empties the way to the output, for a new pass.
  void ClearOutputLocked();

  std::function<void()> m_openHook;
  mutable std::mutex m_mutex;
  std::unique_ptr<Song> m_song;
  bool m_playing = false;
  OggDamage m_damage = OggDamage::None;
  VorbisFormat m_refused;  // written only by the loading thread
  int32_t m_loopCount = 0;
  int32_t m_loopsLeft = 0;
  float m_volume = 1.0f;
  // The way of the decoded frames to the output: stereo at their link's rate, then through the
  // resampler when that is not the mixer's, each link at its own rate. Making a converter takes
  // 0.01-0.4 ms, far more on a busy core, so the mixer's thread never makes one where it can be
  // helped: a play makes ready, outside the lock, two fresh converters for each of the song's first
  // eight distinct link rates (`m_ready`), and where a link starts the mixer's thread swaps the one
  // it used for a fresh one, which the helper thread (`m_helper`, started by the first play of a
  // song with a link at another rate than the mixer's) then makes afresh in its turn. A looping
  // song coming round finds them ready the same way. The mixer's thread makes one itself (without
  // allocating) only where none is ready: where the mixer's rate changes under the song (which no
  // one can foresee), for the link then playing, and for the links after it until the helper has
  // made them for the new rate (for every link, where no helper was started); for a song of more
  // distinct rates than are kept ready; or for links that follow faster than the helper makes
  // converters. The sound device's rate never changes; only a test renders at another.
  std::unique_ptr<Resampler> m_resampler = std::make_unique<Resampler>(2);
  std::vector<Ready> m_ready;
  uint32_t m_readyFor = 0;         // the mixer's rate they are made for
  uint64_t m_readyGeneration = 0;  // counts the plays, so that the helper's work for a song before is dropped
  uint64_t m_madeMixing = 0;
  std::condition_variable m_helperWake;
  bool m_helperQuit = false;
  std::mutex m_helperStart;  // a start of the helper thread
  std::thread m_helper;
  uint32_t m_lastMixRate = OUTPUT_RATE;  // of the last Mix, and so of the next one
  std::vector<float> m_in;               // stereo frames waiting for the resampler
  size_t m_inCount = 0;
  std::vector<float> m_out;  // output frames made, from m_outHead on still to give
  size_t m_outHead = 0;
  size_t m_outCount = 0;
  uint32_t m_linkRate = 0;  // of the frames on their way; 0 before the first
  uint32_t m_mixRate = 0;
  uint32_t m_hold = 1;             // times each frame is fed (see ResampleHoldFactor)
  uint32_t m_holdLeft = 0;         // times the last frame is still to be fed
  uint64_t m_linkFed = 0;          // frames of the link fed to the resampler
  uint64_t m_linkMade = 0;         // output frames made, with the lead-in's
  uint64_t m_leadIn = 0;           // output frames of the lead-in, not heard
  double m_late = 0.0;             // where the first output frame heard stands, in frames of the link
  float m_last[2] = {0.0f, 0.0f};  // the last frame fed
  uint64_t m_padFed = 0;           // frames fed past the link's end
  std::vector<float> m_history;    // the last source frames taken, a ring
  size_t m_historyEnd = 0;
  size_t m_historyCount = 0;
  uint32_t m_historyRate = 0;  // the rate of the last of them
  bool m_linkDone = false;     // the link's last frame has been fed (the song ends or the rate changes)
  bool m_ending = false;       // the song's last frame has been taken
};

}  // namespace t4::platform
