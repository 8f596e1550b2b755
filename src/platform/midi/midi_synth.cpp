#include "platform/midi/midi_synth.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace t4::platform {

namespace {

constexpr std::string_view HELD_FOLDER_PREFIX = "/dev/fd/";

}  // namespace

std::string SoundFontInFolder(int dirFd, const std::string& name) {
  return std::string(HELD_FOLDER_PREFIX) + std::to_string(dirFd) + "/" + name;
}

int OpenSoundFont(const std::string& path) {
  if (path.empty()) return -1;
  int dirFd = AT_FDCWD;
  std::string_view name(path);
  if (name.substr(0, HELD_FOLDER_PREFIX.size()) == HELD_FOLDER_PREFIX) {
    std::string_view rest = name.substr(HELD_FOLDER_PREFIX.size());
    const size_t slash = rest.find('/');
    int fd = 0;
    bool digits = slash != 0 && slash != std::string_view::npos && slash <= 9;
    for (size_t i = 0; digits && i < slash; ++i) {
      digits = rest[i] >= '0' && rest[i] <= '9';
      fd = fd * 10 + (rest[i] - '0');
    }
    if (digits) {
      dirFd = fd;
      name = rest.substr(slash + 1);
    }
  }
  const std::string at(name);
  // A pipe must not hold the open, nor a device be read for ever: only a plain file is a soundfont.
  const int fd = openat(dirFd, at.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string ChooseSoundFont(const std::string& preferred) {
  const auto isFile = [](const std::string& path) {
    const int fd = OpenSoundFont(path);
    if (fd >= 0) close(fd);
    return fd >= 0;
  };
  if (isFile(preferred)) return preferred;
  for (const char* path : {SOUNDFONT_LARGE, SOUNDFONT_SMALL}) {
    if (isFile(path)) return path;
  }
  return {};
}

void RecordingMidiSynth::ShortMessage(uint32_t message) {
  const uint8_t status = static_cast<uint8_t>(message & 0xFF);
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
