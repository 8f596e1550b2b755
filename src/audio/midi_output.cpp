/*
 * Holds the program's one MIDI out device, g_MidiOutput, and connects it to the music manager.
 * Changing the soundfont or the synthesiser maker drops the loaded synthesiser, any preload and
 * the failure mark, so the next Synth() loads afresh. PreloadSynth can start that load early on
 * another thread, and Synth() then takes its result. Every member that touches this state holds
 * m_Mutex.
 */
#include "audio/midi_output.h"

#include <utility>

#include "audio/ggs_player.h"
#include "audio/midi_stream_player.h"
#include "audio/ogg_player.h"
#include "audio/sound_effects.h"
#include "core/report_log.h"
#include "platform/language.h"
#include "platform/midi/midi_synth.h"
#include "platform/thread.h"

cMidiOutput g_MidiOutput;

void cMidiOutput::SetSoundFont(const char* lpPath, int nFolderFd) {
  std::lock_guard lock(m_Mutex);
  // A preload started with the old settings is dropped, so Synth() cannot take a synthesiser built
  // from them.
  m_Preload = {};
  m_strSoundFont = lpPath ? lpPath : "";
  m_nSoundFontFolder = nFolderFd;
  m_lpSynth.reset();
  m_bFailed = 0;
}

void cMidiOutput::SetSynthMaker(SynthMaker maker) {
  std::lock_guard lock(m_Mutex);
  m_Preload = {};
  m_SynthMaker = std::move(maker);
  m_lpSynth.reset();
  m_bFailed = 0;
}

void cMidiOutput::PreloadSynth() {
  std::lock_guard lock(m_Mutex);
  if (m_lpSynth || m_bFailed || !m_SynthMaker || m_Preload.valid()) return;
  // The font is chosen now, under the lock, and captured by value with a copy of the maker, so the
  // loading thread reads no member.
  m_Preload = t4::platform::StartNamedAsync(
      "t4 synth load", [maker = m_SynthMaker, font = t4::platform::ChooseSoundFont(
                                                  {m_nSoundFontFolder, m_strSoundFont})] { return maker(font); });
}

void cMidiOutput::FinishPreload() {
  std::lock_guard lock(m_Mutex);
  if (m_Preload.valid()) m_Preload.wait();
}

std::shared_ptr<t4::platform::MidiSynth> cMidiOutput::Synth() {
  std::lock_guard lock(m_Mutex);
  if (m_lpSynth || m_bFailed || !m_SynthMaker) return m_lpSynth;
  const t4::platform::SoundFontFile font = t4::platform::ChooseSoundFont({m_nSoundFontFolder, m_strSoundFont});
  // get() waits for a preload still running and leaves m_Preload empty, so the preload is taken
  // once.
  m_lpSynth = m_Preload.valid() ? m_Preload.get() : m_SynthMaker(font);
  if (!m_lpSynth) {
    const bool en = t4::platform::LinesInEnglish();
    WriteReportLogAndDebugLog(en ? "Midi SoundFont %s cannot be loaded" : "Midi SoundFont %s を読み込めません",
                              font.empty() ? (en ? "(none)" : "(なし)") : font.name.c_str());
    // A chosen file that opens but holds no soundfont leaves the music to the installed one, as a
    // chosen file that cannot be opened does.
    const t4::platform::SoundFontFile installed = t4::platform::ChooseSoundFont({});
    // The installed soundfont is tried only when it is a different file, so the same file is not
    // loaded twice.
    if (!installed.empty() && (installed.name != font.name || installed.dirFd != font.dirFd))
      m_lpSynth = m_SynthMaker(installed);
    // With the flag set, later calls return null at once, so the failure is logged only once.
    if (!m_lpSynth) m_bFailed = 1;
  }
  return m_lpSynth;
}

// The device is checked first, so without one no synthesiser load is tried.
bool cMidiOutput::CanPlay() { return DS_HasOutput() && Synth() != nullptr; }

bool cMidiOutput::Attach(std::shared_ptr<t4::platform::MixerStream> stream) { return DS_AddStream(std::move(stream)); }

void cMidiOutput::Detach(const t4::platform::MixerStream* stream) { DS_RemoveStream(stream); }

void InstallMusicPlayers(cBgm& bgm) {
  t4::platform::SetMidiOutDevice(&g_MidiOutput);
  // The MIDI player list calls CanPlay before each new song, so the synthesiser loads at the first
  // song's request if no preload did it.
  bgm.SetBackends(std::make_unique<cOggPlayer>(), std::make_unique<cGgsPlayer>(),
                  std::make_unique<cMidiPlayerList>([] { return g_MidiOutput.CanPlay(); }));
}

void SetUpMusic(cBgm& bgm, bool bMusicOn, BGMOGGSLOT* lpOggTable, BGMMIDISLOT* lpMidiTable, int nSlots,
                bool bDirectMusic) {
  InstallMusicPlayers(bgm);
  if (bMusicOn) bgm.Init(1, lpOggTable, lpMidiTable, nSlots, bDirectMusic);
}
