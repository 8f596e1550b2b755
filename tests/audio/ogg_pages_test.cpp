// The pages of a song as it loads: bytes that only look like pages are dropped before the decoder
// sees them, and what the load says of the song is what is wrong with it.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ogg/ogg_voice.h"
#include "support/ogg_writer.h"

namespace ogg_pages_test {

namespace t4p = t4::platform;

constexpr uint32_t RATE = 22050;
constexpr uint32_t FRAMES = 3 * RATE;  // several pages of audio

size_t PageLength(const std::string& song, size_t at) {
  const auto* header = reinterpret_cast<const uint8_t*>(song.data()) + at;
  size_t body = 0;
  for (int i = 0; i < header[26]; ++i) body += header[27 + i];
  return 27 + header[26] + body;
}

// The song's pages of audio once more after its last page, each marked as the stream's last and
// at sample position 0. The decoder would go on into them, and take each page's last packet
// off again.
std::string AfterItsEnd(const std::string& song, size_t headerBytes) {
  std::string extra;
  const size_t lastPage = song.rfind("OggS");
  uint32_t number = 0;
  for (int i = 3; i >= 0; --i)
    number = number << 8 | static_cast<uint8_t>(song[lastPage + 18 + static_cast<size_t>(i)]);
  for (size_t at = headerBytes; at < song.size(); at += PageLength(song, at)) {
    std::string page = song.substr(at, PageLength(song, at));
    page[5] = 4;
    std::fill(page.begin() + 6, page.begin() + 14, '\0');
    ++number;
    for (size_t i = 0; i < 4; ++i) page[18 + i] = static_cast<char>(number >> (8 * i));
    auto* header = reinterpret_cast<unsigned char*>(page.data());
    const long headerLength = 27 + header[26];
    ogg_page checked{header, headerLength, header + headerLength, static_cast<long>(page.size()) - headerLength};
    ogg_page_checksum_set(&checked);
    extra += page;
  }
  return extra;
}

// Source frames the voice plays at the song's own rate before it ends.
int FramesPlayed(t4p::OggVoice& voice) {
  int frames = 0;
  float out[2];
  while (voice.IsPlaying() && frames < 10 * static_cast<int>(RATE)) {
    out[0] = out[1] = 0.0f;
    voice.Mix(out, 2, RATE);
    if (voice.IsPlaying()) ++frames;
  }
  return frames;
}

TEST(OggPages, BytesThatAreNoPagesAreDroppedAndNamed) {
  size_t headerBytes = 0;
  const std::string song = t4::test::MakeOggSine(RATE, 2, FRAMES, 440.0, 0.5, &headerBytes);
  const std::string audio = song.substr(headerBytes);
  // Bytes that start like a page and whose checksum is wrong, a few megabytes of them between the
  // headers and the audio: copies of a page of the song's audio with one byte of its body changed,
  // and page headers one after the other that each claim the longest page there can be.
  std::string falsePage = audio.substr(0, PageLength(audio, 0));
  falsePage[falsePage.size() - 10] = static_cast<char>(falsePage[falsePage.size() - 10] ^ 0x20);
  std::string falseHeader = falsePage.substr(0, 26) + std::string(1, '\xFF') + std::string(255, '\xFF');
  std::string falsePages, falseHeaders;
  while (falsePages.size() < (4u << 20)) falsePages += falsePage;
  while (falseHeaders.size() < (4u << 20)) falseHeaders += falseHeader;
  // A second stream beside the song's, its pages between the song's.
  const std::string other = t4::test::MakeOggSine(11025, 1, 11025, 300.0, 0.5, nullptr, 2);
  std::string multiplexed;
  for (size_t a = 0, b = 0; a < song.size() || b < other.size();) {
    if (a < song.size()) {
      multiplexed += song.substr(a, PageLength(song, a));
      a += PageLength(song, a);
    }
    if (b < other.size()) {
      multiplexed += other.substr(b, PageLength(other, b));
      b += PageLength(other, b);
    }
  }
  const size_t lastPage = song.rfind("OggS");
  struct Case {
    const char* name;
    std::string bytes;
    t4p::OggDamage damage;
    bool whole;  // every frame of the song plays
  };
  const Case cases[] = {
      {"the song", song, t4p::OggDamage::None, true},
      {"false pages after the headers", song.substr(0, headerBytes) + falsePages + audio, t4p::OggDamage::Broken, true},
      {"false page headers after the headers", song.substr(0, headerBytes) + falseHeaders + audio,
       t4p::OggDamage::Broken, true},
      {"another stream's pages between the song's", multiplexed, t4p::OggDamage::None, true},
      // Nothing is missing from the song: the bytes after it are no cut.
      {"a tag after the song", song + "TAG" + std::string(125, 'x'), t4p::OggDamage::Broken, true},
      {"pages of the song's stream after its last page", song + AfterItsEnd(song, headerBytes), t4p::OggDamage::Broken,
       true},
      {"a song that stops at a page end before its last page", song.substr(0, lastPage), t4p::OggDamage::Cut, false},
      {"a song cut inside its last page's header", song.substr(0, lastPage + 10), t4p::OggDamage::Cut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t4p::OggVoice voice;
    ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())), t4p::OggLoad::Ok);
    EXPECT_EQ(voice.Damage(), c.damage);
    voice.Play();
    const int played = FramesPlayed(voice);
    if (c.whole) {
      EXPECT_EQ(played, static_cast<int>(FRAMES));
    } else {
      EXPECT_GT(played, 0);
      EXPECT_LT(played, static_cast<int>(FRAMES));
    }
  }
}

}  // namespace ogg_pages_test
