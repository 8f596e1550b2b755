/*
 * Opens soundfonts by folder and name, picks one to use, and implements the test synthesiser,
 * which keeps each message stamped with the frames rendered so far, its render clock.
 */
#include "platform/midi/midi_synth.h"

#include <unistd.h>

#include "platform/files.h"

namespace t4::platform {

int OpenSoundFont(const SoundFontFile& font) {
  if (font.name.empty()) return -1;
  return OpenPlainFileForReading(font.dirFd, font.name.c_str());
}

SoundFontFile ChooseSoundFont(const SoundFontFile& preferred) {
  const auto isFile = [](const SoundFontFile& font) {
    const int fd = OpenSoundFont(font);
    if (fd >= 0) close(fd);
    return fd >= 0;
  };
  // Each candidate is only tested by opening it; the descriptor is closed at once, so the chosen
  // file is opened again later by its user.
  if (isFile(preferred)) return preferred;
  for (const char* path : {SOUNDFONT_LARGE, SOUNDFONT_SMALL}) {
    if (isFile(path)) return path;
  }
  return {};
}

void RecordingMidiSynth::ShortMessage(uint32_t message) {
  const uint8_t status = static_cast<uint8_t>(message & 0xFF);
  // For 0x00403C90 the bytes are 90 3C 40; a program change 0x0005C1 gives only C1 05.
  std::vector<uint8_t> bytes{status, static_cast<uint8_t>((message >> 8) & 0xFF)};
  // Program change and channel pressure carry one data byte.
  if (status < 0xC0 || status >= 0xE0) bytes.push_back(static_cast<uint8_t>((message >> 16) & 0xFF));
  Add(Kind::Short, std::move(bytes));
}

void RecordingMidiSynth::LongMessage(std::span<const uint8_t> bytes) {
  Add(Kind::Long, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void RecordingMidiSynth::Render(std::span<float> out, int channels, uint32_t) {
  std::lock_guard lock(m_mutex);
  // Zero or negative channels advance nothing, sparing a division by zero; 1024 stereo floats
  // advance the clock by 512 frames.
  if (channels > 0) m_frame += out.size() / static_cast<size_t>(channels);
}

std::vector<RecordingMidiSynth::Event> RecordingMidiSynth::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

void RecordingMidiSynth::ClearEvents() {
  std::lock_guard lock(m_mutex);
  m_events.clear();
}

uint64_t RecordingMidiSynth::Frame() const {
  std::lock_guard lock(m_mutex);
  return m_frame;
}

void RecordingMidiSynth::Add(Kind kind, std::vector<uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  m_events.push_back(Event{m_frame, kind, std::move(bytes)});
}

}  // namespace t4::platform
