// An Ogg Vorbis player object: one song at a time, decoded while the mixer pulls it, played once
// or looped a number of times, at a volume of 0 to 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/ogg/ogg_pages.h"

namespace t4::platform {

// Loop count that never runs out.
constexpr int32_t OGG_LOOP_FOREVER = 0x7FFFFFFF;
// Files larger than this are not read.
constexpr size_t OGG_FILE_LIMIT = 256u * 1024u * 1024u;

// Why a song did not load.
enum class OggLoad { Ok, CannotRead, Empty, TooLarge, NotVorbis, HeadersTooLarge, TooManyComments };
class OggVoice final : public MixerStream {
 public:
  OggVoice();
  ~OggVoice() override;
  OggVoice(const OggVoice&) = delete;
  OggVoice& operator=(const OggVoice&) = delete;

  // Reads and opens the file (a game path, resolved like every file of the game). The song loaded
  // before is dropped either way. CannotRead leaves errno saying why.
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

  void Mix(std::span<float> out, int channels, uint32_t rate) override;

  // Runs on the thread that opens the song for a load or a play, as the decoder starts reading it:
  // lets a test see what the voice allows meanwhile. Set before the voice is used.
  void SetOpenHook(std::function<void()> hook);

 private:
  struct Pages;
  struct Song;
  enum class Pull { Frame, End, TurnOver };
  // Decodes the next source frame into m_next; End at the end of the song or on a broken stream,
  // TurnOver when the decoder has had its work for this Mix call. A chained song's links each
  // bring their own channels and rate.
  Pull PullFrameLocked();

  std::function<void()> m_openHook;
  mutable std::mutex m_mutex;
  std::unique_ptr<Song> m_song;
  bool m_playing = false;
  OggDamage m_damage = OggDamage::None;
  int32_t m_loopCount = 0;
  int32_t m_loopsLeft = 0;
  float m_volume = 1.0f;
  // Conversion of the song's rate to the mixer's: the two source frames around the output position.
  float m_prev[2] = {0.0f, 0.0f};
  float m_next[2] = {0.0f, 0.0f};
  double m_phase = 0.0;
  bool m_ending = false;  // the last source frame has been taken
};

}  // namespace t4::platform
