#include "audio/sound_effects.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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
// Whether the bound on all converted sound has been reported for this device.
bool g_bLimitLogged = false;

// The lists DS_LoadSounds was given; DS_Release frees the buffers of the first.
struct SOUNDTABLE {
  cSafeVector<DSSOUNDDATA>* lpSounds = nullptr;
  cSafeVector<DSSOUNDINFO>* lpInfos = nullptr;
};
SOUNDTABLE g_lpSoundTable;

// A file is read this much at a time, and a close is looked for between the pieces.
constexpr size_t WAVE_FILE_PIECE = 0x10000;

// What reading a sound file came to.
enum class FILEREAD : uint8_t { Read, NotRead, NoMemory, Stopped };

// Gives the WAV reader a sound file's bytes: long reads a piece at a time, looking for a close
// (`stop`) between the pieces, and the small reads of the chunk headers from one piece held, so
// that a file of many small chunks costs what reading it does. Reads in place, so that the file's
// position shows how far a read has gone.
class WAVEFILEREADER {
 public:
  WAVEFILEREADER(int fd, bool (*stop)()) : m_nFd(fd), m_Stop(stop) {}
  size_t Read(uint64_t offset, size_t count, uint8_t* out) {
    if (count >= WAVE_FILE_PIECE) return ReadAt(offset, count, out);
    if (offset < m_nHeldAt || offset + count > m_nHeldAt + m_Held.size()) {
      m_Held.resize(WAVE_FILE_PIECE);
      m_Held.resize(ReadAt(offset, WAVE_FILE_PIECE, m_Held.data()));
      m_nHeldAt = offset;
    }
    const auto n = static_cast<size_t>(std::min<uint64_t>(count, m_nHeldAt + m_Held.size() - offset));
    std::memcpy(out, m_Held.data() + (offset - m_nHeldAt), n);
    return n;
  }
  bool Stopped() const { return m_bStopped; }

 private:
  size_t ReadAt(uint64_t offset, size_t count, uint8_t* out) {
    if (m_bStopped || lseek(m_nFd, static_cast<off_t>(offset), SEEK_SET) < 0) return 0;
    size_t done = 0;
    while (done < count) {
      if (m_Stop && m_Stop()) {
        m_bStopped = true;
        break;
      }
      const ssize_t got = ::read(m_nFd, out + done, std::min(WAVE_FILE_PIECE, count - done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) t4::platform::ThrowIfOutOfMemory(errno);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  int m_nFd;
  bool (*m_Stop)();
  bool m_bStopped = false;
  std::vector<uint8_t> m_Held;
  uint64_t m_nHeldAt = 0;
};

// Reads a sound file's chunks; a sound too large for any buffer is refused from its header, unread.
// `openError`: errno of an open that failed, 0 otherwise.
FILEREAD ReadWaveFile(const char* lpFile, t4::platform::WavData& wav, int& openError, bool (*stop)()) {
  FILE* fp = nullptr;
  try {
    fp = t4::platform::OpenFile(lpFile ? lpFile : "", "rb");
    if (!fp) t4::platform::ThrowIfOutOfMemory(errno);
  } catch (const std::bad_alloc&) {
    // Memory, not the file: the sound is left out with the line that says so.
    return FILEREAD::NoMemory;
  }
  if (!fp) {
    openError = errno;
    return FILEREAD::NotRead;
  }
  struct stat st = {};
  const uint64_t size = fstat(fileno(fp), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  WAVEFILEREADER reader(fileno(fp), stop);
  FILEREAD result = FILEREAD::Read;
  try {
    wav = t4::platform::ReadWav(
        size, [&reader](uint64_t offset, size_t count, uint8_t* out) { return reader.Read(offset, count, out); },
        t4::platform::MAX_BUFFER_BYTES);
  } catch (const std::bad_alloc&) {
    // Told apart from a file that could not be read: the author learns the sound is left out for
    // memory, not for its file.
    result = FILEREAD::NoMemory;
  }
  std::fclose(fp);
  return reader.Stopped() ? FILEREAD::Stopped : result;
}

// A sound there was not the memory to load is left out, and the log says so where it can.
void LogNoMemoryToLoad(const char* lpFile) noexcept {
  try {
    WriteReportLogAndDebugLog(t4::platform::InLineLanguage("%s の読み込みに失敗しました！（メモリ不足）",
                                                           "%s: not the memory to load it: it is left out"),
                              lpFile);
  } catch (const std::exception&) {
  }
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
  bool bStopped = false;   // a close came while it was read: nothing is said of it
  bool bNoMemory = false;  // not the memory to hold its samples or their copy: it is left out
  int nOpenError = 0;      // errno of an open that failed, 0 otherwise
  WavStatus Status = WavStatus::NoData;
  bool bCut = false;
  uint64_t nDataBytes = 0;  // what the file holds of its sound
};

// Reads and parses a WAV file, writing no line: ReportWave says what it found.
WAVEREAD ReadWaveQuietly(const char* lpFile, DSWAVEDATA* lpWave, bool (*stop)() = nullptr) {
  WAVEREAD read;
  t4::platform::WavData wav;
  const FILEREAD result = ReadWaveFile(lpFile, wav, read.nOpenError, stop);
  read.bStopped = result == FILEREAD::Stopped;
  read.bNoMemory = result == FILEREAD::NoMemory;
  read.bFileRead = result == FILEREAD::Read;
  if (!read.bFileRead) return read;
  read.Status = wav.status;
  read.bCut = wav.cut;
  read.nDataBytes = wav.dataBytes;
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
    case WavStatus::TooLarge:
      WriteReportLogAndDebugLog(
          t4::platform::LinesInEnglish()
              ? "Wav %s Init the sound's data is too large (%llu bytes, at most %u): use a shorter sound, a lower "
                "rate, or an Ogg song"
              : "Wav %s Init 音のデータが大きすぎる（%lluバイト、最大%uバイト）：短い音にするか、レートを下げるか、"
                "Oggの曲にしてください",
          lpFile, static_cast<unsigned long long>(read.nDataBytes), t4::platform::MAX_BUFFER_BYTES);
      return false;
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

namespace {

// A sound file read and its samples made ready for the mixer, on their way to a buffer.
struct LOADEDWAVE {
  WAVEREAD Read;
  std::shared_ptr<Mixer::PreparedSound> lpPrepared;  // null: not read, or the mixer cannot make it
  bool bAloneBeyondBound = false;                    // converted, it alone would take more than a buffer may
};

// Whether a sound converted to the device's rate would take more than one buffer may, as the mixer
// counts it (16-bit frames at OUTPUT_RATE, its own channels): it is converted as it plays then,
// whatever the other sounds take.
bool AloneBeyondBound(const WAVEFORMATEX& format, size_t bytes) {
  if (format.nSamplesPerSec == t4::platform::OUTPUT_RATE || format.nBlockAlign == 0) return false;
  const size_t frames = bytes / format.nBlockAlign;
  const auto converted = static_cast<uint64_t>(std::ceil(static_cast<double>(frames) * t4::platform::OUTPUT_RATE /
                                                         format.nSamplesPerSec)) *
                         format.nChannels * sizeof(int16_t);
  return converted > t4::platform::MAX_BUFFER_BYTES;
}

// Reads the file and prepares its sound for `mixer`, writing no line.
LOADEDWAVE LoadWave(Mixer& mixer, const char* lpFile, bool (*stop)()) {
  LOADEDWAVE loaded;
  DSWAVEDATA wave;
  loaded.Read = ReadWaveQuietly(lpFile, &wave, stop);
  if (loaded.Read.Status != WavStatus::Ok) return loaded;
  loaded.bAloneBeyondBound = AloneBeyondBound(wave.Format, wave.Samples.size());
  // The reader refuses every format and size the mixer cannot make, so what fails here is memory.
  loaded.lpPrepared = mixer.Prepare(wave.Format, std::move(wave.Samples));
  if (!loaded.lpPrepared) loaded.Read.bNoMemory = true;
  return loaded;
}

// The first half of DS_CreateBuffer: reads the file and prepares its sound, writing no line.
LOADEDWAVE LoadWaveLocked(const char* lpFile, bool (*stop)() = nullptr) { return LoadWave(*g_lpMixer, lpFile, stop); }

// The line of a sound left to convert as it plays because its conversion would take too much
// memory: each sound too long alone, and the first that would bring all converted sound over its
// bound.
void ReportBeyondBound(const char* lpFile, const LOADEDWAVE& loaded) {
  const bool english = t4::platform::LinesInEnglish();
  if (loaded.bAloneBeyondBound) {
    WriteReportLogAndDebugLog(
        english ? "%s: converted to the device's rate it alone would take more than %u MiB: it "
                  "is converted as it plays"
                : "%s: 出力のレートに変換すると、この音だけで%u MiBを超えるため、再生しながら変換します",
        lpFile, static_cast<unsigned>((t4::platform::MAX_BUFFER_BYTES + 1) >> 20));
    return;
  }
  if (g_bLimitLogged) return;
  g_bLimitLogged = true;
  WriteReportLogAndDebugLog(english
                                ? "%s: the sounds converted to the device's rate would take more than %u MiB: "
                                  "this and further long sounds are converted as they play"
                                : "%s: 出力のレートに変換した音が合わせて%u MiBを超えるため、この音とこれ以降の長い音は"
                                  "再生しながら変換します",
                            lpFile, static_cast<unsigned>(t4::platform::MAX_CONVERTED_BYTES >> 20));
}

// The second half: reports the read, and makes the buffer of a loaded file, its sound converted to
// the device's rate whole before it exists (here, unless a loader has converted it already).
bool MakeBufferLocked(SOUNDBUFFER* lpBuffer, const char* lpFile, LOADEDWAVE& loaded) {
  if (loaded.Read.bNoMemory) {
    LogNoMemoryToLoad(lpFile);
    return false;
  }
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
  if (buffer != 0 && conversion == t4::platform::BufferConversion::BeyondBound) ReportBeyondBound(lpFile, loaded);
  if (buffer != 0 && conversion == t4::platform::BufferConversion::NoMemory) {
    WriteReportLogAndDebugLog(t4::platform::InLineLanguage(
                                  "%s: 出力のレートに変換するメモリが足りないため、再生しながら変換します",
                                  "%s: not the memory to convert it to the device's rate: it is converted as it plays"),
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
  const auto releaseMade = [&buffers] {
    for (SOUNDBUFFER b : buffers) {
      if (b != 0) g_lpMixer->ReleaseBuffer(b);
    }
  };
  try {
    for (int i = 1; i < nCount; ++i) {
      if (!DS_DuplicateBuffer(&buffers[static_cast<size_t>(i)], buffers[0])) {
        releaseMade();
        FormatString(text, "%sのメモリ共用バッファの生成失敗！", lpFile);
        WriteDebugLogMsg(text.c_str());
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    // A duplicate without the memory for its entry: the buffers made would keep the samples for
    // the rest of the game, unplayable.
    releaseMade();
    throw;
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
// the list's order. A close stops each conversion at its next piece, and the first one stopped
// stops the pool: what was read ahead stays unconverted. The threads are joined before the load
// returns.
class CONVERTERPOOL {
 public:
  CONVERTERPOOL(unsigned nThreads, bool (*stop)()) : m_Stop(stop) {
    try {
      // Room for every thread's sound, so that a thread takes one without allocating.
      m_Converting.reserve(nThreads);
      m_Threads.reserve(nThreads);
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
  // Waits until no thread converts the sound and none will: it is converted, stopped, or left in a
  // stopped pool's queue.
  void Await(const std::shared_ptr<Mixer::PreparedSound>& lpSound) {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [&] { return IdleLocked(lpSound); });
  }
  // Whether Await would return at once.
  bool Idle(const std::shared_ptr<Mixer::PreparedSound>& lpSound) {
    std::lock_guard lock(m_Mutex);
    return IdleLocked(lpSound);
  }

 private:
  bool IdleLocked(const std::shared_ptr<Mixer::PreparedSound>& lpSound) const {
    return (m_bQuit || std::find(m_ToConvert.begin(), m_ToConvert.end(), lpSound) == m_ToConvert.end()) &&
           std::find(m_Converting.begin(), m_Converting.end(), lpSound.get()) == m_Converting.end();
  }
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
      Mixer::Convert(*lpSound, m_Stop);
      lock.lock();
      std::erase(m_Converting, lpSound.get());
      if (lpSound->stopped) m_bQuit = true;
      m_Changed.notify_all();
    }
  }
  const std::function<bool()> m_Stop;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<std::shared_ptr<Mixer::PreparedSound>> m_ToConvert;
  std::vector<const Mixer::PreparedSound*> m_Converting;
  bool m_bQuit = false;
  std::vector<std::thread> m_Threads;
};

// Whether the sounds read ahead stop: the look ahead is ended, or the game closes.
std::atomic<bool> g_bReadAheadEnding{false};
std::atomic<bool (*)()> g_lpfnReadAheadClose{nullptr};
bool ReadAheadStopping() {
  bool (*close)() = g_lpfnReadAheadClose.load();
  return g_bReadAheadEnding.load() || (close && close());
}

// Reads and converts the sounds of a list before the sound layer starts, while the start does its
// other work (the second the processor clock is measured in first of all), just as the loader
// would: the files read and prepared in the list's order on a thread of its own, and converted by
// a pool as the loader's are. It writes no line: the loader takes each sound in its turn and writes
// its lines then, as it does for a sound it reads itself. Its sounds are prepared for a mixer of
// its own (the device's does not exist yet), whose claims the device's takes over in the loader's
// order. A sound it cannot take whole (a close, memory run out, a conversion stopped) is where it
// ends: the loader reads that one and those after it itself.
class SOUNDREADAHEAD {
 public:
  explicit SOUNDREADAHEAD(const cSafeVector<DSSOUNDINFO>& infos)
      : m_Infos(infos.begin(), infos.end()), m_Waves(infos.size()) {
    m_Thread = std::thread(&SOUNDREADAHEAD::Run, this);
  }
  ~SOUNDREADAHEAD() {
    g_bReadAheadEnding = true;
    m_Thread.join();
    g_bReadAheadEnding = false;
  }
  SOUNDREADAHEAD(const SOUNDREADAHEAD&) = delete;
  SOUNDREADAHEAD& operator=(const SOUNDREADAHEAD&) = delete;
  // Entry i of the list, read ahead from `info`'s file: waits until it is read and converted.
  // False when the look ahead ended before it, or read another file for it.
  bool Take(size_t i, const DSSOUNDINFO& info, LOADEDWAVE& wave) {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [&] { return m_bEnded || m_nReady > i; });
    if (i >= m_nReady || (m_Infos[i].nBufferCount >= 1) != (info.nBufferCount >= 1) ||
        std::strcmp(m_Infos[i].szFile, info.szFile) != 0)
      return false;
    wave = std::move(m_Waves[i]);
    return true;
  }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "t4 sound load");
    try {
      Load();
    } catch (const std::exception&) {
      // What is ready stays; the loader reads the rest.
    }
    std::lock_guard lock(m_Mutex);
    m_bEnded = true;
    m_Changed.notify_all();
  }
  void Load() {
    CONVERTERPOOL pool(ConvertingThreads(), &ReadAheadStopping);
    size_t read = 0;
    // Hands the loader, in order, each sound read whose conversion is done (all of them, waiting
    // for each, when `wait`); false once a conversion was stopped.
    const auto handOn = [&](bool wait) {
      while (m_nReady < read) {
        if (const std::shared_ptr<Mixer::PreparedSound>& prepared = m_Waves[m_nReady].lpPrepared) {
          if (!wait && !pool.Idle(prepared)) return true;
          pool.Await(prepared);
          // Converted here when no thread of the pool took it.
          Mixer::Convert(*prepared, &ReadAheadStopping);
          if (prepared->stopped) return false;
        }
        std::lock_guard lock(m_Mutex);
        ++m_nReady;
        m_Changed.notify_all();
      }
      return true;
    };
    for (; read < m_Infos.size() && !ReadAheadStopping(); ++read) {
      // Nothing is read for a sound of no buffers, as the loader reads nothing for it.
      if (m_Infos[read].nBufferCount >= 1) {
        LOADEDWAVE& wave = m_Waves[read];
        wave = LoadWave(m_Mixer, m_Infos[read].szFile, &ReadAheadStopping);
        if (wave.Read.bStopped || wave.Read.bNoMemory) break;
        if (wave.lpPrepared) pool.Add(wave.lpPrepared);
      }
      if (!handOn(false)) return;
    }
    handOn(true);
  }
  Mixer m_Mixer;
  std::vector<DSSOUNDINFO> m_Infos;
  std::vector<LOADEDWAVE> m_Waves;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  size_t m_nReady = 0;  // the entries before it are read and converted; only the look ahead's thread writes it
  bool m_bEnded = false;
  std::thread m_Thread;
};

// Under a lock of its own, after the layer's where a load takes both: its end at the close of a
// start must not wait for the layer's lock, which a thread stuck on a held mixer may keep.
std::mutex g_ReadAheadMutex;
std::unique_ptr<SOUNDREADAHEAD> g_lpReadAhead;

// Entry i read ahead, its claim now this mixer's; false, and the look ahead ended (with what it
// read beyond), when it has not read that sound.
bool TakeReadAheadLocked(int i, const DSSOUNDINFO& info, LOADEDWAVE& wave) {
  if (!g_lpReadAhead) return false;
  if (g_lpReadAhead->Take(static_cast<size_t>(i), info, wave)) {
    if (wave.lpPrepared) g_lpMixer->Adopt(*wave.lpPrepared);
    return true;
  }
  g_lpReadAhead.reset();
  return false;
}

}  // namespace

bool DS_CreateBuffer(SOUNDBUFFER* lpBuffer, const char* lpFile) {
  std::lock_guard lock(g_DsMutex);
  if (!g_lpMixer) return true;
  try {
    LOADEDWAVE loaded = LoadWaveLocked(lpFile);
    return MakeBufferLocked(lpBuffer, lpFile, loaded);
  } catch (const std::bad_alloc&) {
    LogNoMemoryToLoad(lpFile);
    return false;
  }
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
  try {
    return CreateSoundLocked(lpSound, lpFile, nCount, nVolume, nullptr);
  } catch (const std::bad_alloc&) {
    LogNoMemoryToLoad(lpFile);
    return false;
  }
}

namespace {

void LoadSoundsLocked(cSafeVector<DSSOUNDDATA>& sounds, cSafeVector<DSSOUNDINFO>& infos, int nVolume, bool (*stop)()) {
  // The files are read in order, up to SOUNDS_READ_AHEAD ahead of the sound whose buffer is made
  // next, and converted meanwhile by the pool's threads. However many there are, the buffers are
  // made in the list's order, and each sound's lines go to the log as its buffer is made. A sound
  // read ahead (DS_ReadSoundsAhead) is taken as it stands; the pool starts with the first that was
  // not.
  std::optional<CONVERTERPOOL> pool;
  struct PENDING {
    int nIndex;
    LOADEDWAVE Wave;
  };
  std::deque<PENDING> pending;
  const int count = static_cast<int>(sounds.size());
  for (int next = 0;;) {
    // A close is looked for before each file read, between the pieces of one, and before each
    // buffer made: what was read ahead is dropped with its conversion, and those entries stay
    // empty as the ones not reached do.
    while (next < count && pending.size() < SOUNDS_READ_AHEAD) {
      const int i = next++;
      if (!sounds.At(i).Buffers.empty()) continue;
      if (stop && stop()) return;
      const DSSOUNDINFO& info = infos.At(i);
      // Without the memory to read it, the sound is left out and the load goes on.
      try {
        PENDING sound{i, {}};
        const bool bReadAhead = TakeReadAheadLocked(i, info, sound.Wave);
        if (!bReadAhead) {
          if (!pool) pool.emplace(ConvertingThreads(), stop);
          if (info.nBufferCount >= 1) sound.Wave = LoadWaveLocked(info.szFile, stop);
        }
        if (sound.Wave.Read.bStopped) return;
        pending.push_back(std::move(sound));
        if (pending.back().Wave.lpPrepared && !bReadAhead) pool->Add(pending.back().Wave.lpPrepared);
      } catch (const std::bad_alloc&) {
        LogNoMemoryToLoad(info.szFile);
      }
    }
    if (pending.empty() || (stop && stop())) break;
    PENDING& sound = pending.front();
    if (const std::shared_ptr<Mixer::PreparedSound>& prepared = sound.Wave.lpPrepared) {
      if (pool) pool->Await(prepared);
      // Converted here when no thread of the pool took it, and stopped by a close as theirs are.
      Mixer::Convert(*prepared, stop);
      if (prepared->stopped) break;
    }
    const DSSOUNDINFO& info = infos.At(sound.nIndex);
    try {
      CreateSoundLocked(&sounds.At(sound.nIndex), info.szFile, info.nBufferCount, nVolume != 0 ? nVolume : info.nVolume,
                        &sound.Wave);
    } catch (const std::bad_alloc&) {
      LogNoMemoryToLoad(info.szFile);
    }
    pending.pop_front();
  }
}

}  // namespace

int DS_LoadSounds(cSafeVector<DSSOUNDDATA>& sounds, cSafeVector<DSSOUNDINFO>& infos, int nVolume, bool (*stop)()) {
  std::lock_guard lock(g_DsMutex);
  GetStopwatchTime(true);  // loading is timed from here
  g_lpSoundTable.lpSounds = &sounds;
  g_lpSoundTable.lpInfos = &infos;
  std::lock_guard readAheadLock(g_ReadAheadMutex);
  // What was read ahead and not taken goes with the look ahead, whatever way the load ends.
  struct ENDREADAHEAD {
    ~ENDREADAHEAD() { g_lpReadAhead.reset(); }
  } endReadAhead;
  if (!g_lpMixer) return 1;
  try {
    LoadSoundsLocked(sounds, infos, nVolume, stop);
  } catch (const std::bad_alloc&) {
    // Without the memory to go on loading at all: the sounds not made are left out.
    try {
      WriteReportLogAndDebugLog(
          "%s", t4::platform::InLineLanguage("サウンドの読み込みに失敗しました！（メモリ不足）",
                                             "not the memory to load the sounds: those not loaded are left out"));
    } catch (const std::exception&) {
    }
  }
  return 1;
}

void DS_ReadSoundsAhead(const cSafeVector<DSSOUNDINFO>& infos, bool (*close)()) {
  std::lock_guard lock(g_ReadAheadMutex);
  g_lpReadAhead.reset();
  g_lpfnReadAheadClose = close;
  try {
    g_lpReadAhead = std::make_unique<SOUNDREADAHEAD>(infos);
  } catch (const std::exception&) {
    // Without the memory or the thread for it, the loader reads every sound itself, as it can.
  }
}

void DS_EndReadAhead() {
  std::lock_guard lock(g_ReadAheadMutex);
  g_lpReadAhead.reset();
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
