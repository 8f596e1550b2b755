#include "audio/ogg_player.h"

#include <algorithm>
#include <cerrno>

#include "audio/sound_effects.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "platform/language.h"
#include "platform/open_failure.h"

namespace {

using t4::platform::OggDamage;
using t4::platform::OggLoad;

std::shared_ptr<VOXOBJECT> CreateVox() { return std::make_shared<VOXOBJECT>(); }

// One "Ogg <file> Init <why>" line, `why` in the lines' language.
void LogInit(const char* lpFile, const char* japanese, const char* english) {
  WriteReportLogAndDebugLog("Ogg %s Init %s", lpFile, t4::platform::InLineLanguage(japanese, english));
}

// A song that does not load leaves the scene silent: the log tells the author which file and why,
// in the form of the MIDI reader's lines.
// `readError`: errno of the failed read; `refused`: the format of a song beyond the limits.
void LogLoadFailure(const char* lpFile, OggLoad result, int readError, const t4::platform::VorbisFormat& refused) {
  const bool en = t4::platform::LinesInEnglish();
  switch (result) {
    case OggLoad::Ok: return;
    case OggLoad::CannotRead:
      WriteReportLogAndDebugLog(
          en ? "Ogg %s Create the file cannot be opened (%s)" : "Ogg %s Create ファイルが開けません（%s）", lpFile,
          t4::platform::OpenFailureReason(readError));
      return;
    case OggLoad::Empty: LogInit(lpFile, "ファイルが空", "the file is empty"); return;
    case OggLoad::TooLarge: LogInit(lpFile, "ファイルが大きすぎる", "the file is too large"); return;
    case OggLoad::NotVorbis: LogInit(lpFile, "Ogg Vorbisでない", "not Ogg Vorbis"); return;
    case OggLoad::TooManyChannels:
      WriteReportLogAndDebugLog(en ? "Ogg %s Init too many channels (%u channels, at most %d)"
                                   : "Ogg %s Init チャンネルが多すぎる（%uチャンネル、最大%d）",
                                lpFile, refused.channels, t4::platform::VORBIS_CHANNELS_MAX);
      return;
    case OggLoad::RateTooHigh:
      WriteReportLogAndDebugLog(en ? "Ogg %s Init the sampling rate is too high (%u Hz, at most %u Hz)"
                                   : "Ogg %s Init サンプリングレートが高すぎる（%uHz、最大%uHz）",
                                lpFile, refused.rate, t4::platform::VORBIS_RATE_MAX);
      return;
    case OggLoad::HeadersTooLarge: LogInit(lpFile, "ヘッダーが大きすぎる", "the headers are too large"); return;
    case OggLoad::TooManyComments: LogInit(lpFile, "コメントが多すぎる", "too many comments"); return;
  }
}

// A damaged song still plays as far as it is whole; the author learns why it ends early or skips.
void LogDamage(const char* lpFile, OggDamage damage) {
  switch (damage) {
    case OggDamage::None: return;
    case OggDamage::Cut: LogInit(lpFile, "ファイルが途中で切れている", "the file is cut short"); return;
    case OggDamage::Broken: LogInit(lpFile, "ファイルが壊れている", "the file is damaged"); return;
  }
}

}  // namespace

CREATEVOX LoadVoxLibrary() { return CreateVox; }

cOggPlayer::~cOggPlayer() { FreeObjects(); }

bool cOggPlayer::Init() {
  m_lpCreateVox = m_lpLoader ? m_lpLoader() : nullptr;
  if (!m_lpCreateVox) {
    ErrorBoxf("oggの初期化に失敗！");
    return false;
  }
  return true;
}

bool cOggPlayer::SetChannels(int nChannels) {
  FreeObjects();
  m_nChannels = std::max(nChannels, 0);
  if (!m_lpCreateVox) return false;
  for (int i = 0; i < m_nChannels; ++i) {
    std::shared_ptr<VOXOBJECT> object = m_lpCreateVox();
    if (!object) {
      OutOfMemoryClose();
      return false;
    }
    m_Objects.push_back(std::move(object));
  }
  return true;
}

VOXOBJECT* cOggPlayer::GetObject(int nChannel) const {
  if (nChannel < 0 || nChannel >= static_cast<int>(m_Objects.size())) return nullptr;
  return m_Objects[static_cast<size_t>(nChannel)].get();
}

bool cOggPlayer::Play(int nChannel, const BGMOGGSLOT* lpSlot, bool bLoop, int nVolume) {
  if (!lpSlot || lpSlot->szFile[0] == '\0') return false;
  Stop();
  // Only channel 0 is used; another one has no object to play on.
  VOXOBJECT* object = GetObject(nChannel);
  if (!object) return false;
  object->Reset();
  const OggLoad loaded = object->Load(lpSlot->szFile);
  const int readError = errno;
  if (loaded != OggLoad::Ok) {
    LogLoadFailure(lpSlot->szFile, loaded, readError, object->RefusedFormat());
    m_nPlayingChannel = -1;
    return false;
  }
  LogDamage(lpSlot->szFile, object->Damage());
  if (nVolume < 100) SetVolume(nChannel, static_cast<float>(nVolume * 0.01));
  object->SetLoopCount(bLoop ? t4::platform::OGG_LOOP_FOREVER : 0);
  // The object sounds through the sound effects' output (without a device, silently).
  std::shared_ptr<VOXOBJECT> shared = m_Objects[static_cast<size_t>(nChannel)];
  DS_RemoveStream(shared.get());
  DS_AddStream(shared);
  object->Play();
  m_nPlayingChannel = nChannel;
  return true;
}

void cOggPlayer::Stop() {
  if (VOXOBJECT* object = GetObject(m_nPlayingChannel)) object->Stop();
  m_nPlayingChannel = -1;
}

void cOggPlayer::SetVolume(int nChannel, float fVolume) {
  // A negative volume from the music list would otherwise invert the wave.
  if (VOXOBJECT* object = GetObject(nChannel)) object->SetVolume(std::clamp(fVolume, 0.0f, 1.0f));
}

void cOggPlayer::FreeObjects() {
  for (const auto& object : m_Objects) {
    object->Stop();
    DS_RemoveStream(object.get());
  }
  m_Objects.clear();
  m_nPlayingChannel = -1;
}

void cOggPlayer::Release() {
  FreeObjects();
  m_lpCreateVox = nullptr;
}
