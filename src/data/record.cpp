#include "data/record.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "data/palette.h"
#include "platform/language.h"

int32_t g_nDummyMember = 0;

namespace {

// Every layout built so far, kept for the life of the process: records hold plain pointers to
// them. Function-local, because records with static storage are made before main, and never
// destroyed, because such records are also destroyed, copied or saved at exit in no set order.
struct LayoutStore {
  std::mutex mutex;
  std::map<std::pair<const std::type_info*, int>, std::unique_ptr<RECORDLAYOUT>> layouts;
};
LayoutStore& Store() {
  static LayoutStore* const store = new LayoutStore;
  return *store;
}

// A small cache per thread in front of the store, so that making a record takes no lock.
struct CachedLayout {
  const std::type_info* lpKind;
  int nVersion;
  const RECORDLAYOUT* lpLayout;
};
constexpr size_t LAYOUT_CACHE_SLOTS = 64;
thread_local CachedLayout t_layoutCache[LAYOUT_CACHE_SLOTS];

size_t CacheSlot(const std::type_info* kind, int nVersion) {
  const auto bits = reinterpret_cast<uintptr_t>(kind) >> 4;
  return (bits ^ (bits >> 6) ^ static_cast<uintptr_t>(nVersion) * 7) % LAYOUT_CACHE_SLOTS;
}

}  // namespace

const RECORDLAYOUT* cRecord::EmptyLayout() {
  static const RECORDLAYOUT* const empty = new RECORDLAYOUT;  // never destroyed, as the store
  return empty;
}

cRecord::cRecord(const cRecord& src) : m_pLayout(src.m_pLayout) {
  if (src.m_pOwnLayout) {
    m_pOwnLayout = std::make_unique<RECORDLAYOUT>(*src.m_pOwnLayout);
    m_pLayout = m_pOwnLayout.get();
  }
}

cRecord& cRecord::operator=(const cRecord& src) {
  if (&src == this) return *this;
  if (src.m_pOwnLayout) {
    m_pOwnLayout = std::make_unique<RECORDLAYOUT>(*src.m_pOwnLayout);
    m_pLayout = m_pOwnLayout.get();
  } else {
    m_pLayout = src.m_pLayout;
    m_pOwnLayout.reset();
  }
  return *this;
}

void cRecord::OnCopySource(int) {}

void cRecord::Register(int) { ClearMemberTables(); }

void cRecord::UseLayout(int nVersion) {
  const std::type_info* kind = &typeid(*this);
  if (m_pLayout->lpKind == kind && m_pLayout->nVersion == nVersion) return;
  CachedLayout& cached = t_layoutCache[CacheSlot(kind, nVersion)];
  if (cached.lpKind != kind || cached.nVersion != nVersion || !cached.lpLayout) {
    LayoutStore& store = Store();
    const std::pair<const std::type_info*, int> key(kind, nVersion);
    const RECORDLAYOUT* found = nullptr;
    {
      std::lock_guard<std::mutex> lock(store.mutex);
      auto it = store.layouts.find(key);
      if (it != store.layouts.end()) found = it->second.get();
    }
    if (!found) {
      // Built outside the lock: Register only describes members. Two threads building the same
      // layout at once build equal tables, and the first one stored is kept.
      m_pOwnLayout = std::make_unique<RECORDLAYOUT>();
      m_pLayout = m_pOwnLayout.get();
      Register(nVersion);
      m_pOwnLayout->lpKind = kind;
      m_pOwnLayout->nVersion = nVersion;
      std::lock_guard<std::mutex> lock(store.mutex);
      found = store.layouts.try_emplace(key, std::move(m_pOwnLayout)).first->second.get();
    }
    cached = CachedLayout{kind, nVersion, found};
  }
  m_pLayout = cached.lpLayout;
  m_pOwnLayout.reset();
}

RECORDLAYOUT& cRecord::OwnLayout() {
  if (!m_pOwnLayout || m_pLayout != m_pOwnLayout.get()) {
    // A Register call outside UseLayout: this record's own copy, starting from its tables.
    m_pOwnLayout = std::make_unique<RECORDLAYOUT>(*m_pLayout);
    m_pOwnLayout->lpKind = nullptr;
    m_pLayout = m_pOwnLayout.get();
  }
  return *m_pOwnLayout;
}

void cRecord::ClearMemberTables() {
  RECORDLAYOUT& own = OwnLayout();
  own.members.clear();
  own.strings.clear();
}

RECORDMEMBER& cRecord::AddMember(void* field, int count, int size) {
  RECORDMEMBER member;
  if (field == &g_nDummyMember) {
    member.nOffset = RECORDMEMBER::DUMMY_OFFSET;
  } else {
    member.nOffset = static_cast<char*>(field) - reinterpret_cast<char*>(this);
    assert(member.nOffset >= 0);
  }
  member.nCount = count;
  member.cSize = static_cast<BYTE>(size);
  RECORDLAYOUT& own = OwnLayout();
  own.members.push_back(member);
  return own.members.back();
}

void cRecord::AddMember1(void* field, int count) { AddMember(field, count, 1); }
void cRecord::AddMember2(void* field, int count) { AddMember(field, count, 2); }
void cRecord::AddMember4(void* field, int count) { AddMember(field, count, 4); }
void cRecord::AddMember8(void* field, int count) { AddMember(field, count, 8); }

void cRecord::AddDouble(double* field, double defaultValue, const char* name) {
  RECORDMEMBER& member = AddMember(field, 1, static_cast<int>(sizeof(double)));
  member.cKind = RECORDMEMBER::DOUBLE_SETTING;
  member.dDefault = defaultValue;
  member.lpName = name;
}

void cRecord::AddDerivedDouble(double* field) {
  RECORDMEMBER& member = AddMember(field, 1, static_cast<int>(sizeof(double)));
  member.cKind = RECORDMEMBER::DOUBLE_DERIVED;
}

void cRecord::AddString(std::string* text) {
  RECORDSTRING entry;
  entry.nOffset = reinterpret_cast<char*>(text) - reinterpret_cast<char*>(this);
  assert(entry.nOffset >= 0);
  OwnLayout().strings.push_back(entry);
}

void* cRecord::MemberAddress(const RECORDMEMBER& member) {
  if (member.nOffset == RECORDMEMBER::DUMMY_OFFSET) return nullptr;
  return reinterpret_cast<char*>(this) + member.nOffset;
}

std::string& cRecord::StringAt(const RECORDSTRING& entry) {
  return *reinterpret_cast<std::string*>(reinterpret_cast<char*>(this) + entry.nOffset);
}

int cRecord::GetMemberBytes() const {
  int total = 0;
  for (const RECORDMEMBER& member : m_pLayout->members) total += member.GetBytes();
  return total;
}

int cRecord::Load(FILE* fp) {
  UseLayout(g_nFileVersion);
  const RECORDLAYOUT& layout = *m_pLayout;
  bool ok = true;
  int32_t n = 0;
  // Each stored member takes at least one byte.
  ok = ReadCount(fp, &n, 1);
  int tableSize = GetMemberCount();
  for (int i = 0; ok && i < n && i < tableSize; ++i) {
    const RECORDMEMBER& member = layout.members.At(i);
    void* field = MemberAddress(member);
    ok = field ? ReadData(fp, field, static_cast<size_t>(member.GetBytes()))
               : SkipData(fp, static_cast<size_t>(member.GetBytes()));
    if (ok && field && member.cKind != RECORDMEMBER::PLAIN) {
      // No editor writes a NaN or an infinity, and either would spread through every position
      // computed from it: the member takes its default, and the log names the setting.
      double& value = *static_cast<double*>(field);
      if (!std::isfinite(value)) {
        if (member.cKind == RECORDMEMBER::DOUBLE_SETTING) {
          // Its place is asked for only here: a position query per member would slow every load.
          const long pos = std::ftell(fp) - static_cast<long>(sizeof(double));
          ReportReplacedValue(fp, pos, member.lpName,
                              t4::platform::InLineLanguage("有限の実数ではありません", "not a finite number"),
                              member.dDefault);
        }
        value = member.dDefault;
      }
    }
  }
  if (ok && n > tableSize) {
    // A damaged or foreign file: the surplus has no member to go to. Reported once, with the
    // close request of a bad index, and the load fails instead of writing into another member.
    if (!IsDataReadQuiet(fp)) ReportBadIndex('V', tableSize, tableSize, static_cast<int>(sizeof(RECORDMEMBER)));
    FailDataRead(fp, t4::platform::InLineLanguage("メンバー数が多すぎます", "it has too many members"));
    ok = false;
  }
  if (ok) ok = LoadStrings(fp) != 0;
  if (g_nDataVersion != g_nFileVersion) UseLayout(g_nDataVersion);
  return ok ? 1 : 0;
}

bool ReadsWholeDataFile(FILE* fp, long maxBytes, const std::function<bool(FILE* fp)>& load) {
  struct stat st {};
  // A bigger file is not read at all: the loader's memory goes with the file's size.
  if (!fp || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes ||
      std::fseek(fp, 0, SEEK_SET) != 0)
    return false;
  int32_t version = 0;
  if (std::fread(&version, 1, sizeof(version), fp) != sizeof(version) ||
      static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion))
    return false;
  // The loads read into this thread's own state (the file's version, a palette of their own for
  // the definitions they validate): the game, loading or playing on another thread, never sees it.
  cPalette own;
  struct OwnState {
    int32_t version;
    cPalette* palette;
    ~OwnState() {
      g_nFileVersion = version;
      UseStagePaletteOnThisThread(palette);
    }
  } kept{std::exchange(g_nFileVersion, version), UseStagePaletteOnThisThread(&own)};
  QuietDataRead(fp);
  JudgeDataRead(fp);
  return load(fp) && !IsDataReadFailed(fp) && std::ftell(fp) == st.st_size;
}

int cRecord::LoadStrings(FILE* fp) {
  int32_t m = 0;
  // Each stored string takes at least its length.
  if (!ReadCount(fp, &m, 4)) return 0;
  int tableSize = GetStringCount();
  bool ok = true;
  for (int i = 0; ok && i < m && i < tableSize; ++i) {
    int32_t length = 0;
    if (!ReadInt32(fp, &length)) {
      ok = false;
      break;
    }
    std::string& text = StringAt(m_pLayout->strings.At(i));
    if (length == 0 || length == 1) {
      // 0 is never written; both mean an empty text with no bytes following.
      text.clear();
      continue;
    }
    if (length < 0 || static_cast<size_t>(length) > RemainingBytes(fp)) {
      FailDataRead(fp, t4::platform::InLineLanguage("文字列の長さが不正です", "a text's length is not valid"));
      ok = false;
      break;
    }
    if (IsDataReadJudged(fp)) {
      ok = SkipData(fp, static_cast<size_t>(length));
      continue;
    }
    std::string buffer(static_cast<size_t>(length), '\0');
    ok = ReadData(fp, buffer.data(), buffer.size());
    if (ok) text.assign(buffer.c_str());
  }
  if (ok && m > tableSize) {
    if (!IsDataReadQuiet(fp)) ReportBadIndex('V', tableSize, tableSize, static_cast<int>(sizeof(RECORDSTRING)));
    FailDataRead(fp, t4::platform::InLineLanguage("文字列の数が多すぎます", "it has too many texts"));
    ok = false;
  }
  if (g_bStripCR) StripCR();
  return ok ? 1 : 0;
}

void cRecord::Save(FILE* fp) {
  UseLayout(g_nDataVersion);
  WriteInt32(fp, GetMemberCount());
  for (int i = 0; i < GetMemberCount(); ++i) {
    const RECORDMEMBER& member = m_pLayout->members.At(i);
    const void* field = MemberAddress(member);
    if (field) {
      WriteData(fp, field, static_cast<size_t>(member.GetBytes()));
    } else {
      // Dropped members are never registered for the current version; keep the layout anyway.
      std::vector<char> zeros(static_cast<size_t>(member.GetBytes()), 0);
      WriteData(fp, zeros.data(), zeros.size());
    }
  }
  SaveStrings(fp);
}

void cRecord::SaveStrings(FILE* fp) {
  WriteInt32(fp, GetStringCount());
  for (int i = 0; i < GetStringCount(); ++i) {
    std::string& text = StringAt(m_pLayout->strings.At(i));
    // The stored text ends at its first NUL, and so does the text in memory from now on.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    WriteInt32(fp, static_cast<int32_t>(text.size() + 1));
    if (!text.empty()) WriteData(fp, text.c_str(), text.size() + 1);
  }
}

void cRecord::Clear() {
  UseLayout(g_nDataVersion);
  for (const RECORDMEMBER& member : m_pLayout->members) {
    if (void* field = MemberAddress(member)) std::memset(field, 0, static_cast<size_t>(member.GetBytes()));
  }
  for (const RECORDSTRING& entry : m_pLayout->strings) StringAt(entry).clear();
}

void cRecord::CopyMembersFrom(const cRecord& src) {
  cRecord& source = const_cast<cRecord&>(src);
  UseLayout(g_nDataVersion);
  source.UseLayout(g_nDataVersion);
  int members = std::min(GetMemberCount(), source.GetMemberCount());
  for (int i = 0; i < members; ++i) {
    const RECORDMEMBER& mine = m_pLayout->members.At(i);
    const RECORDMEMBER& theirs = source.m_pLayout->members.At(i);
    void* to = MemberAddress(mine);
    const void* from = source.MemberAddress(theirs);
    if (to && from) std::memcpy(to, from, static_cast<size_t>(std::min(mine.GetBytes(), theirs.GetBytes())));
  }
  int strings = std::min(GetStringCount(), source.GetStringCount());
  for (int i = 0; i < strings; ++i)
    StringAt(m_pLayout->strings.At(i)) = source.StringAt(source.m_pLayout->strings.At(i));
}

void cRecord::StripCR() {
  for (const RECORDSTRING& entry : m_pLayout->strings) {
    std::string& text = StringAt(entry);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  }
}

int cRecord::LoadFromFile(const char* path) {
  FILE* fp = OpenDataFileForRead(path);
  if (!fp) return 0;
  int ok = 0;
  try {
    ok = Load(fp);
  } catch (...) {
    // Memory run out in the middle: the stream is not left open behind the error.
    CloseDataFile(fp);
    throw;
  }
  if (ok && IsDataReadFailed(fp)) ok = 0;
  CloseDataFile(fp);
  return ok;
}

int cRecord::SaveToFile(const char* path) {
  FILE* fp = OpenDataFileForWrite(path);
  if (!fp) return 0;
  // Out of memory halfway: the old file stays, as for any failed write.
  try {
    Save(fp);
  } catch (const std::bad_alloc&) {
    FailDataWrite(fp, ENOMEM);
  }
  return CloseDataFile(fp);
}
