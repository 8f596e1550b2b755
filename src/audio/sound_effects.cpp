#include "audio/sound_effects.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "audio/file_name.h"
#include "core/report_log.h"
#include "core/timing.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/wav_reader.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/open_failure.h"

using t4::platform::AudioOutput;
using t4::platform::Mixer;
using t4::platform::WavStatus;

cSafeVector<DSSOUNDDATA> g_SoundList;
cSafeVector<DSSOUNDINFO> g_SoundInfoList;

namespace {

// One lock for the whole layer: plays come from two threads, and the round-robin index and the
// buffers must not change under a play. Recursive because loading sets volumes.
std::recursive_mutex g_DsMutex;

// The mixer stands for the sound device; null means no sound, and every operation tests it first.
std::unique_ptr<Mixer> g_lpMixer;
AudioOutput* g_lpOutput = nullptr;
HWND g_hSoundWnd = nullptr;
// Set by DS_EnumProc for every device that has both an id and a description.
bool g_bDeviceFound = false;
// Read without the layer's lock: a thread waiting on the held mixer may hold that.
std::atomic<bool> g_bOutputHeld{false};
// Whether the mixer's bound on converted sound has been reported for this device.
bool g_bLimitLogged = false;

// The lists DS_LoadSounds was given; DS_Release frees the buffers of the first.
struct SOUNDTABLE {
  cSafeVector<DSSOUNDDATA>* lpSounds = nullptr;
  cSafeVector<DSSOUNDINFO>* lpInfos = nullptr;
};
SOUNDTABLE g_lpSoundTable;

// A WAV file larger than any sound buffer can be (plus room for its chunks) is read only that far.
constexpr size_t WAVE_FILE_READ_LIMIT = t4::platform::MAX_BUFFER_BYTES + 0x10000;

// `openError`: errno of an open that failed, 0 otherwise.
bool ReadWholeFile(const char* lpFile, std::vector<uint8_t>& bytes, int& openError) {
  FILE* fp = t4::platform::OpenFile(lpFile ? lpFile : "", "rb");
  if (!fp) {
    openError = errno;
    return false;
  }
  try {
    uint8_t block[65536];
    while (bytes.size() < WAVE_FILE_READ_LIMIT) {
      size_t want = std::min(sizeof(block), WAVE_FILE_READ_LIMIT - bytes.size());
      size_t got = std::fread(block, 1, want, fp);
      bytes.insert(bytes.end(), block, block + got);
      if (got < want) break;
    }
  } catch (const std::bad_alloc&) {
    std::fclose(fp);
    return false;
  }
  std::fclose(fp);
  return true;
}

void LogCut(const char* lpFile) {
  WriteReportLogAndDebugLog(
      t4::platform::LinesInEnglish() ? "Wav %s Init the file is cut short" : "Wav %s Init ファイルが途中で切れている",
      lpFile);
}

void ReleaseSoundLocked(DSSOUNDDATA* lpSound) {
  if (!g_lpMixer || !lpSound || lpSound->Buffers.empty()) return;
  // The duplicates first, then the buffer they were made from; missing ones are skipped.
  for (size_t i = lpSound->Buffers.size(); i-- > 0;) {
    if (lpSound->Buffers[i] != 0) g_lpMixer->ReleaseBuffer(lpSound->Buffers[i]);
  }
  lpSound->Buffers.clear();
}

}  // namespace

bool DS_EnumProc(const int32_t* lpId, const char* lpDescription, const char* lpModule, void* lpContext) {
  (void)lpModule;
  (void)lpContext;
  // The default entry has no id.
  if (lpId && lpDescription) g_bDeviceFound = true;
  return true;
}

bool DS_Init(HWND hWnd, int nRate, int nBits, int nChannels) {
  std::lock_guard lock(g_DsMutex);
  DS_Release();
  AudioOutput& output = t4::platform::GetAudioOutput();
  g_bDeviceFound = false;
  output.EnumerateDevices(DS_EnumProc, nullptr);
  if (!g_bDeviceFound) return false;
  auto mixer = std::make_unique<Mixer>();
  // The device is opened in the primary format, so the format is set before it opens; a format
  // the mixer cannot play leaves its default.
  if (nRate > 0 && nBits > 0 && nChannels > 0) {
    mixer->SetFormat(t4::platform::MakePcmFormat(static_cast<uint32_t>(nRate), static_cast<uint16_t>(nBits),
                                                 static_cast<uint16_t>(nChannels)));
  }
  if (!output.Open(*mixer)) {
    WriteDebugLogMsg("DIRECTSOUNDCREATE_ERR!");
    return false;
  }
  g_lpMixer = std::move(mixer);
  g_bLimitLogged = false;
  g_lpOutput = &output;
  g_hSoundWnd = hWnd;
  g_lpSoundTable = SOUNDTABLE{};
  return true;
}

namespace {

// What reading a WAV file found, so that it can be reported after the read (a loader reads ahead of
// the sounds it makes, and reports each as it makes it, in the list's order).
struct WAVEREAD {
  bool bFileRead = false;  // false: the file could not be read
  int nOpenError = 0;      // errno of an open that failed, 0 otherwise
  WavStatus Status = WavStatus::NoData;
  bool bCut = false;
};

// Reads and parses a WAV file, writing no line: ReportWave says what it found.
WAVEREAD ReadWaveQuietly(const char* lpFile, DSWAVEDATA* lpWave) {
  WAVEREAD read;
  std::vector<uint8_t> bytes;
  read.bFileRead = ReadWholeFile(lpFile, bytes, read.nOpenError);
  if (!read.bFileRead) return read;
  t4::platform::WavData wav = t4::platform::ParseWav(bytes);
  read.Status = wav.status;
  read.bCut = wav.cut;
  if (wav.status != WavStatus::Ok) return read;
  lpWave->Format = wav.format;
  lpWave->nFormatBytes = wav.formatBytes;
  lpWave->Samples = std::move(wav.samples);
  return read;
}

// The lines about a file ReadWaveQuietly parsed (not one it could not read); true when it holds a
// sound.
bool ReportWave(const char* lpFile, const WAVEREAD& read) {
  switch (read.Status) {
    case WavStatus::Ok: break;
    case WavStatus::NotRiffWave:
      WriteReportLogAndDebugLog("%s の読み込みに失敗しました…\n不正なファイルです。", lpFile);
      return false;
    case WavStatus::FormatTooLarge:
    case WavStatus::FormatCut:
    case WavStatus::Unplayable:
      WriteReportLogAndDebugLog(
          "%s の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n"
          "本ソフトではPCM形式のみ再生できます。",
          lpFile);
      return false;
    case WavStatus::NotPcm:
      WriteReportLogAndDebugLog(
          "%s の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。", lpFile);
      return false;
    case WavStatus::NoFormat:
    case WavStatus::NoData: return false;
    case WavStatus::EmptyData:
      // A cut that left not one whole frame: the author learns why the sound is refused.
      if (read.bCut) LogCut(lpFile);
      return false;
  }
  // A cut sound plays what the file holds; said once, as the sound is loaded once.
  if (read.bCut) LogCut(lpFile);
  return true;
}

}  // namespace

bool DS_ReadWave(const char* lpFile, DSWAVEDATA* lpWave) {
  const WAVEREAD read = ReadWaveQuietly(lpFile, lpWave);
  return read.bFileRead && ReportWave(lpFile, read);
}

void DS_FreeWave(DSWAVEDATA* lpWave) {
  if (!lpWave) return;
  lpWave->Samples.clear();
  lpWave->Samples.shrink_to_fit();
}

namespace {

// A sound file read and its samples made ready for the mixer, on their way to a buffer.
struct LOADEDWAVE {
  WAVEREAD Read;
  std::shared_ptr<Mixer::PreparedSound> lpPrepared;  // null: not read, or the mixer cannot make it
};

// The first half of DS_CreateBuffer: reads the file and prepares its sound, writing no line.
LOADEDWAVE LoadWaveLocked(const char* lpFile) {
  LOADEDWAVE loaded;
  DSWAVEDATA wave;
  loaded.Read = ReadWaveQuietly(lpFile, &wave);
  // The reader refuses every format the mixer cannot play, so what fails here is memory or size.
  if (loaded.Read.Status == WavStatus::Ok) loaded.lpPrepared = g_lpMixer->Prepare(wave.Format, std::move(wave.Samples));
  return loaded;
}

// The second half: reports the read, and makes the buffer of a loaded file, its sound converted to
// the device's rate whole before it exists (here, unless a loader has converted it already).
bool MakeBufferLocked(SOUNDBUFFER* lpBuffer, const char* lpFile, LOADEDWAVE& loaded) {
  if (!loaded.Read.bFileRead || !ReportWave(lpFile, loaded.Read)) {
    if (loaded.Read.nOpenError != 0)
      WriteReportLogAndDebugLog("%s の読み込みに失敗しました！（%s）", lpFile,
                                t4::platform::OpenFailureReason(loaded.Read.nOpenError));
    else
      WriteReportLogAndDebugLog("%s の読み込みに失敗しました！", lpFile);
    return false;
  }
  t4::platform::BufferConversion conversion = t4::platform::BufferConversion::None;
  SOUNDBUFFER buffer = g_lpMixer->CreateBuffer(loaded.lpPrepared, &conversion);
  loaded.lpPrepared.reset();
  if (buffer != 0 && conversion == t4::platform::BufferConversion::BeyondBound && !g_bLimitLogged) {
    g_bLimitLogged = true;
    WriteReportLogAndDebugLog(
        "%s: the sounds converted to the device's rate would take more than %u MiB, or this one alone more "
        "than %u MiB: this and further long sounds are converted as they play",
        lpFile, static_cast<unsigned>(t4::platform::MAX_CONVERTED_BYTES >> 20),
        static_cast<unsigned>((t4::platform::MAX_BUFFER_BYTES + 1) >> 20));
  }
  if (buffer != 0 && conversion == t4::platform::BufferConversion::NoMemory) {
    WriteReportLogAndDebugLog("%s: not the memory to convert it to the device's rate: it is converted as it plays",
                              lpFile);
  }
  if (buffer == 0) {
    std::string text;
    FormatString(text, "%s生成失敗！", lpFile);
    WriteDebugLogMsg(text.c_str());
    return false;
  }
  *lpBuffer = buffer;
  return true;
}

// DS_CreateSound, with the file of buffer 0 read already when `lpLoaded` is given.
bool CreateSoundLocked(DSSOUNDDATA* lpSound, const char* lpFile, int nCount, int nVolume, LOADEDWAVE* lpLoaded) {
  ReleaseSoundLocked(lpSound);
  *lpSound = DSSOUNDDATA{};
  std::string text;
  if (nCount < 1) {
    FormatString(text, "%sのメモリ確保失敗！", lpFile);
    WriteDebugLogMsg(text.c_str());
    return false;
  }
  // Built aside and stored only when complete: a failure frees what was made and leaves the
  // entry empty (unplayable), never half built.
  std::vector<SOUNDBUFFER> buffers(static_cast<size_t>(nCount), 0);
  LOADEDWAVE loaded = lpLoaded ? std::move(*lpLoaded) : LoadWaveLocked(lpFile);
  if (!MakeBufferLocked(&buffers[0], lpFile, loaded)) return false;
  for (int i = 1; i < nCount; ++i) {
    if (!DS_DuplicateBuffer(&buffers[static_cast<size_t>(i)], buffers[0])) {
      FormatString(text, "%sのメモリ共用バッファの生成失敗！", lpFile);
      WriteDebugLogMsg(text.c_str());
      for (SOUNDBUFFER b : buffers) {
        if (b != 0) g_lpMixer->ReleaseBuffer(b);
      }
      return false;
    }
  }
  lpSound->Buffers = std::move(buffers);
  lpSound->nBufferCount = nCount;
  lpSound->nNext = 0;
  CopyFileName(lpSound->szFile, lpFile);
  if (nVolume != 0) {
    for (int i = 0; i < nCount; ++i) DS_SetVolume(lpSound, i, nVolume, false);
  }
  return true;
}

// How many sounds the loader reads ahead of the one whose buffer it makes next, for the threads
// that convert them.
constexpr size_t SOUNDS_READ_AHEAD = 8;

// How many threads convert the sounds as they load: one for each core the process may run on, at
// most four; none (the loading thread converts) on one core.
unsigned ConvertingThreads() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int count = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return count > 1 ? static_cast<unsigned>(std::min(count, 4)) : 0;
}

// Converts the sounds handed to it on threads of its own while the loader reads the next files, so
// that a game of many effects loads on all its cores. Each sound is converted whole by one thread
// alone, so what it becomes does not depend on how many there are; the loader makes the buffers in
// the list's order. The threads are joined before the load returns, after the sound each is
// converting (a stopped load's queue is left).
class CONVERTERPOOL {
 public:
  explicit CONVERTERPOOL(unsigned nThreads) {
    try {
      for (unsigned i = 0; i < nThreads; ++i) m_Threads.emplace_back(&CONVERTERPOOL::Run, this);
    } catch (const std::exception&) {
      // With fewer threads, or none, the loader converts what is left as it makes the buffers.
    }
  }
  ~CONVERTERPOOL() {
    {
      std::lock_guard lock(m_Mutex);
      m_bQuit = true;
    }
    m_Changed.notify_all();
    for (std::thread& thread : m_Threads) thread.join();
  }
  CONVERTERPOOL(const CONVERTERPOOL&) = delete;
  CONVERTERPOOL& operator=(const CONVERTERPOOL&) = delete;
  // False when it could not be taken (the loader converts it then).
  bool Add(const std::shared_ptr<Mixer::PreparedSound>& lpSound) {
    if (m_Threads.empty()) return false;
    try {
      std::lock_guard lock(m_Mutex);
      m_ToConvert.push_back(lpSound);
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_Changed.notify_one();
    return true;
  }
  // Waits until the sound is converted, or taken by no thread.
  void Await(const std::shared_ptr<Mixer::PreparedSound>& lpSound) {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [&] {
      return std::find(m_ToConvert.begin(), m_ToConvert.end(), lpSound) == m_ToConvert.end() &&
             std::find(m_Converting.begin(), m_Converting.end(), lpSound.get()) == m_Converting.end();
    });
  }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "t4 sound load");
    std::unique_lock lock(m_Mutex);
    for (;;) {
      m_Changed.wait(lock, [this] { return m_bQuit || !m_ToConvert.empty(); });
      // A load that stops leaves what it read ahead unconverted.
      if (m_bQuit) return;
      std::shared_ptr<Mixer::PreparedSound> lpSound = std::move(m_ToConvert.front());
      m_ToConvert.pop_front();
      m_Converting.push_back(lpSound.get());
      lock.unlock();
      Mixer::Convert(*lpSound);
      lock.lock();
      std::erase(m_Converting, lpSound.get());
      m_Changed.notify_all();
    }
  }
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<std::shared_ptr<Mixer::PreparedSound>> m_ToConvert;
  std::vector<const Mixer::PreparedSound*> m_Converting;
  bool m_bQuit = false;
  std::vector<std::thread> m_Threads;
};

}  // namespace

bool DS_CreateBuffer(SOUNDBUFFER* lpBuffer, const char* lpFile) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer) return true;
  LOADEDWAVE loaded = LoadWaveLocked(lpFile);
  return MakeBufferLocked(lpBuffer, lpFile, loaded);
}

bool DS_DuplicateBuffer(SOUNDBUFFER* lpBuffer, SOUNDBUFFER source) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer) return true;
  SOUNDBUFFER buffer = g_lpMixer->DuplicateBuffer(source);
  if (buffer == 0) return false;
  *lpBuffer = buffer;
  return true;
}

bool DS_CreateSound(DSSOUNDDATA* lpSound, const char* lpFile, int nCount, int nVolume) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer) return true;
  return CreateSoundLocked(lpSound, lpFile, nCount, nVolume, nullptr);
}

int DS_LoadSounds(cSafeVector<DSSOUNDDATA>& sounds, cSafeVector<DSSOUNDINFO>& infos, int nVolume, bool (*stop)()) {
  std::lock_guard lock(g_DsMutex);
  GetStopwatchTime(true);  // loading is timed from here
  g_lpSoundTable.lpSounds = &sounds;
  g_lpSoundTable.lpInfos = &infos;
  if (!g_lpMixer) return 1;
  // The files are read in order, up to SOUNDS_READ_AHEAD ahead of the sound whose buffer is made
  // next, and converted meanwhile by the pool's threads. However many there are, the buffers are
  // made in the list's order, and each sound's lines go to the log as its buffer is made.
  CONVERTERPOOL pool(ConvertingThreads());
  struct PENDING {
    int nIndex;
    LOADEDWAVE Wave;
  };
  std::deque<PENDING> pending;
  const int count = static_cast<int>(sounds.size());
  for (int next = 0;;) {
    // A close is looked for before each file read and each buffer made: what was read ahead is
    // dropped with its conversion, and those entries stay empty as the ones not reached do.
    while (next < count && pending.size() < SOUNDS_READ_AHEAD) {
      const int i = next++;
      if (!sounds.At(i).Buffers.empty()) continue;
      if (stop && stop()) return 1;
      const DSSOUNDINFO& info = infos.At(i);
      PENDING sound{i, {}};
      if (info.nBufferCount >= 1) sound.Wave = LoadWaveLocked(info.szFile);
      if (sound.Wave.lpPrepared) pool.Add(sound.Wave.lpPrepared);
      pending.push_back(std::move(sound));
    }
    if (pending.empty() || (stop && stop())) break;
    PENDING& sound = pending.front();
    if (sound.Wave.lpPrepared) pool.Await(sound.Wave.lpPrepared);
    const DSSOUNDINFO& info = infos.At(sound.nIndex);
    CreateSoundLocked(&sounds.At(sound.nIndex), info.szFile, info.nBufferCount, nVolume != 0 ? nVolume : info.nVolume,
                      &sound.Wave);
    pending.pop_front();
  }
  return 1;
}

void DS_Play(DSSOUNDDATA* lpSound, DWORD dwFlags) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer || !lpSound || lpSound->Buffers.empty()) return;
  if (lpSound->nNext < 0 || lpSound->nNext >= static_cast<int>(lpSound->Buffers.size())) lpSound->nNext = 0;
  SOUNDBUFFER buffer = lpSound->Buffers[static_cast<size_t>(lpSound->nNext)];
  if (buffer == 0) return;
  g_lpMixer->Play(buffer, (dwFlags & DSBPLAY_LOOPING) != 0);
  if (++lpSound->nNext >= lpSound->nBufferCount) lpSound->nNext = 0;
}

int DS_SetVolume(DSSOUNDDATA* lpSound, int nBuffer, int nVolume, bool bRelative) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer || !lpSound || nBuffer < 0 || nBuffer >= static_cast<int>(lpSound->Buffers.size())) return 0;
  SOUNDBUFFER buffer = lpSound->Buffers[static_cast<size_t>(nBuffer)];
  if (buffer == 0) return 0;
  int64_t volume = nVolume;
  if (bRelative) volume += DS_GetVolume(lpSound, nBuffer);
  int result = static_cast<int>(std::clamp<int64_t>(volume, t4::platform::VOLUME_SILENT, t4::platform::VOLUME_FULL));
  g_lpMixer->SetVolume(buffer, result);
  return result;
}

int DS_GetVolume(DSSOUNDDATA* lpSound, int nBuffer) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer || !lpSound || nBuffer < 0 || nBuffer >= static_cast<int>(lpSound->Buffers.size())) return 0;
  SOUNDBUFFER buffer = lpSound->Buffers[static_cast<size_t>(nBuffer)];
  if (buffer == 0) return 0;
  return g_lpMixer->GetVolume(buffer).value_or(0);
}

void DS_ReleaseSound(DSSOUNDDATA* lpSound) {
  std::lock_guard lock(g_DsMutex);
  ReleaseSoundLocked(lpSound);
}

void DS_Release() {
  if (g_bOutputHeld.load()) return;
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer) return;
  if (g_lpSoundTable.lpSounds) {
    for (DSSOUNDDATA& sound : *g_lpSoundTable.lpSounds) ReleaseSoundLocked(&sound);
  }
  // The device stops pulling from the mixer before the mixer goes.
  if (g_lpOutput) g_lpOutput->Close();
  g_lpOutput = nullptr;
  g_lpMixer.reset();
  g_hSoundWnd = nullptr;
}

bool DS_StopOutput(int nWaitMs) {
  if (g_bOutputHeld.load()) return false;
  if (t4::platform::GetAudioOutput().StopWithin(nWaitMs)) return true;
  g_bOutputHeld.store(true);
  WriteReportLogAndStderrF("the sound did not stop within %d seconds: the game ends without releasing it",
                           nWaitMs / 1000);
  return false;
}

bool DS_OutputHeld() { return g_bOutputHeld.load(); }

bool DS_AddStream(std::shared_ptr<t4::platform::MixerStream> stream) {
  std::lock_guard lock(g_DsMutex);
  return g_lpMixer && g_lpMixer->AddStream(std::move(stream));
}

bool DS_HasOutput() {
  std::lock_guard lock(g_DsMutex);
  return g_lpMixer != nullptr;
}

void DS_RemoveStream(const t4::platform::MixerStream* stream) {
  std::lock_guard lock(g_DsMutex);
  if (g_lpMixer) g_lpMixer->RemoveStream(stream);
}
