#include "platform/midi/fluid_midi_synth.h"

#include <fluidsynth.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace t4::platform {

namespace {

// The synthesiser reads the soundfont through these, so that a name in a folder held open is
// reached by openat on that folder. Its open takes nothing but a name: the file is the one whose
// load runs on this thread. Each open reads by its own position, through a window of the file read
// ahead: the library reads a soundfont a few bytes at a time, and a system call for each of them
// made the load cost more than the rest of the start.
struct SoundFontReader {
  static constexpr size_t AHEAD = 64 * 1024;
  int fd = -1;
  fluid_long_long_t pos = 0;
  fluid_long_long_t aheadAt = 0;  // the file's offset of ahead[0]
  size_t aheadLen = 0;
  char ahead[AHEAD];
};

thread_local const SoundFontFile* t_loadingFont = nullptr;

void* OpenSoundFontFile(const char*) {
  const int fd = t_loadingFont ? OpenSoundFont(*t_loadingFont) : -1;
  if (fd < 0) return nullptr;
  auto* reader = new (std::nothrow) SoundFontReader;
  if (!reader) {
    close(fd);
    return nullptr;
  }
  reader->fd = fd;
  return reader;
}

// Reads up to `count` bytes at `at` into `to`: the bytes read, 0 at the file's end, -1 on an error.
ssize_t ReadAt(int fd, char* to, size_t count, fluid_long_long_t at) {
  for (;;) {
    const ssize_t n = pread(fd, to, count, static_cast<off_t>(at));
    if (n >= 0 || errno != EINTR) return n;
  }
}

int ReadSoundFontFile(void* buf, fluid_long_long_t count, void* handle) {
  auto* reader = static_cast<SoundFontReader*>(handle);
  char* to = static_cast<char*>(buf);
  while (count > 0) {
    const fluid_long_long_t inAhead = reader->pos - reader->aheadAt;
    if (inAhead >= 0 && inAhead < static_cast<fluid_long_long_t>(reader->aheadLen)) {
      const fluid_long_long_t n = std::min<fluid_long_long_t>(count, reader->aheadLen - inAhead);
      std::copy_n(reader->ahead + inAhead, n, to);
      to += n;
      count -= n;
      reader->pos += n;
      continue;
    }
    // A long read (the samples) goes straight to the caller's memory; a short one fills the window.
    const bool direct = count >= static_cast<fluid_long_long_t>(SoundFontReader::AHEAD);
    const ssize_t n = direct ? ReadAt(reader->fd, to, static_cast<size_t>(count), reader->pos)
                             : ReadAt(reader->fd, reader->ahead, SoundFontReader::AHEAD, reader->pos);
    if (n <= 0) return FLUID_FAILED;
    if (direct) {
      to += n;
      count -= n;
      reader->pos += n;
    } else {
      reader->aheadAt = reader->pos;
      reader->aheadLen = static_cast<size_t>(n);
    }
  }
  return FLUID_OK;
}

int SeekSoundFontFile(void* handle, fluid_long_long_t offset, int origin) {
  auto* reader = static_cast<SoundFontReader*>(handle);
  fluid_long_long_t base = 0;
  if (origin == SEEK_CUR) {
    base = reader->pos;
  } else if (origin == SEEK_END) {
    struct stat st {};
    if (fstat(reader->fd, &st) != 0) return FLUID_FAILED;
    base = st.st_size;
  } else if (origin != SEEK_SET) {
    return FLUID_FAILED;
  }
  if (base + offset < 0) return FLUID_FAILED;
  reader->pos = base + offset;
  return FLUID_OK;
}

fluid_long_long_t TellSoundFontFile(void* handle) { return static_cast<SoundFontReader*>(handle)->pos; }

int CloseSoundFontFile(void* handle) {
  auto* reader = static_cast<SoundFontReader*>(handle);
  close(reader->fd);
  delete reader;
  return FLUID_OK;
}

// The synthesiser's own messages would go to stderr; a soundfont that does not load is reported by
// Create's result instead.
void QuietFluidLog() {
  static const bool once = [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
    return true;
  }();
  (void)once;
}

}  // namespace

std::unique_ptr<FluidMidiSynth> FluidMidiSynth::Create(const SoundFontFile& soundFont, uint32_t rate) {
  if (rate == 0) return nullptr;
  const int probe = OpenSoundFont(soundFont);
  if (probe < 0) return nullptr;
  close(probe);
  QuietFluidLog();
  std::unique_ptr<FluidMidiSynth> synth(new FluidMidiSynth());
  synth->m_rate = rate;
  synth->m_settings = new_fluid_settings();
  if (!synth->m_settings) return nullptr;
  fluid_settings_setnum(synth->m_settings, "synth.sample-rate", static_cast<double>(rate));
  // The game's music was made for a General MIDI module: a moderate gain keeps full songs unclipped.
  fluid_settings_setnum(synth->m_settings, "synth.gain", 0.4);
  synth->m_synth = new_fluid_synth(synth->m_settings);
  if (!synth->m_synth) return nullptr;
  // Tried before the synthesiser's own loader, which opens the name as a path.
  fluid_sfloader_t* loader = new_fluid_defsfloader(synth->m_settings);
  if (!loader) return nullptr;
  fluid_sfloader_set_callbacks(loader, &OpenSoundFontFile, &ReadSoundFontFile, &SeekSoundFontFile, &TellSoundFontFile,
                               &CloseSoundFontFile);
  fluid_synth_add_sfloader(synth->m_synth, loader);
  // The synthesiser's own loader, tried when this one fails, opens the name given here as a path
  // from the current folder. A name in another folder is not given to it, so that it never loads
  // another file of that name; a path is (the name also keys the synthesiser's sample cache).
  t_loadingFont = &soundFont;
  const int loaded = fluid_synth_sfload(synth->m_synth, soundFont.dirFd == AT_FDCWD ? soundFont.name.c_str() : "", 1);
  t_loadingFont = nullptr;
  if (loaded == FLUID_FAILED) return nullptr;
  return synth;
}

FluidMidiSynth::~FluidMidiSynth() {
  if (m_synth) delete_fluid_synth(m_synth);
  if (m_settings) delete_fluid_settings(m_settings);
}

void FluidMidiSynth::ShortMessage(uint32_t message) {
  const int status = static_cast<int>(message & 0xF0);
  const int channel = static_cast<int>(message & 0x0F);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  std::lock_guard lock(m_mutex);
  switch (status) {
    case 0x80: fluid_synth_noteoff(m_synth, channel, data1); break;
    case 0x90:
      if (data2 == 0) {
        fluid_synth_noteoff(m_synth, channel, data1);
      } else {
        fluid_synth_noteon(m_synth, channel, data1, data2);
      }
      break;
    case 0xA0: fluid_synth_key_pressure(m_synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(m_synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(m_synth, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(m_synth, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(m_synth, channel, data1 | (data2 << 7)); break;
    default: break;
  }
}

void FluidMidiSynth::LongMessage(std::span<const uint8_t> bytes) {
  // FluidSynth takes the body: without the leading F0 and the closing F7.
  if (bytes.size() < 2 || bytes[0] != 0xF0) return;
  size_t length = bytes.size() - 1;
  if (bytes.back() == 0xF7) --length;
  if (length == 0) return;
  std::lock_guard lock(m_mutex);
  fluid_synth_sysex(m_synth, reinterpret_cast<const char*>(bytes.data() + 1), static_cast<int>(length), nullptr,
                    nullptr, nullptr, 0);
}

void FluidMidiSynth::AllNotesOff() {
  std::lock_guard lock(m_mutex);
  fluid_synth_all_notes_off(m_synth, -1);
}

void FluidMidiSynth::Reset() {
  std::lock_guard lock(m_mutex);
  fluid_synth_system_reset(m_synth);
}

void FluidMidiSynth::Synthesise(size_t frames) {
  m_made = std::min(frames, SYNTH_BLOCK);
  fluid_synth_write_float(m_synth, static_cast<int>(m_made), m_left.data(), 0, 1, m_right.data(), 0, 1);
  m_read = 0;
}

void FluidMidiSynth::Render(std::span<float> out, int channels, uint32_t rate) {
  if ((channels != 1 && channels != 2) || rate == 0) return;
  std::lock_guard lock(m_mutex);
  const size_t frames = out.size() / static_cast<size_t>(channels);
  auto put = [&](size_t f, float l, float r) {
    if (channels == 2) {
      out[2 * f] += l;
      out[2 * f + 1] += r;
    } else {
      out[f] += (l + r) * 0.5f;
    }
  };
  if (rate == m_rate) {
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min(frames - done, SYNTH_BLOCK);
      Synthesise(n);
      for (size_t i = 0; i < n; ++i) put(done + i, m_left[i], m_right[i]);
      done += n;
    }
    return;
  }
  const double step = static_cast<double>(m_rate) / rate;
  for (size_t f = 0; f < frames; ++f) {
    while (m_phase >= 1.0) {
      if (m_read >= m_made) Synthesise(SYNTH_BLOCK);
      m_prev[0] = m_next[0];
      m_prev[1] = m_next[1];
      m_next[0] = m_left[m_read];
      m_next[1] = m_right[m_read];
      ++m_read;
      m_phase -= 1.0;
    }
    const float t = static_cast<float>(m_phase);
    put(f, m_prev[0] + (m_next[0] - m_prev[0]) * t, m_prev[1] + (m_next[1] - m_prev[1]) * t);
    m_phase += step;
  }
}

}  // namespace t4::platform
