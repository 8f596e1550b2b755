/*
 * Reads and writes animation data in three levels: a set holds two or three offsets, a name and a
 * list of animations; each animation holds up to three small values, a name and a list of frames;
 * each frame holds a pattern, a time and an end flag. Every level writes its registered members
 * through cRecord first, then a 32-bit element count, then the elements, and Load reads them back
 * in that same order. Loading a set also brings older file versions to the current shape and keeps
 * the basic animations in their places.
 */
#include "data/anime.h"

namespace {
// Smallest stored bodies: the record's member and string counts, plus the frame count.
constexpr size_t MIN_FRAME_BYTES = 8;
constexpr size_t MIN_ANIME_BYTES = 12;

const char* const BASIC_ANIME_NAMES[ANIMESET_BASIC_COUNT] = {"立ち", "立ち移動", "飛行", "飛行移動"};
}  // namespace

cAnimeFrameData::cAnimeFrameData() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cAnimeFrameData::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nPattern, 1);
  AddMember4(&m_nTime, 1);
  AddMember4(&m_nEndFlag, 1);
}

cAnimeData::cAnimeData() {
  UseLayout(DATA_VERSION);
  SetDefault();
}

void cAnimeData::Register(int v) {
  ClearMemberTables();
  // Layouts before 55 store only the name, so the three values keep what the object already held
  // (m_cValueB is 1 for an animation made by SetDefault).
  if (v >= 55) {
    AddMember2(&m_sValueA, 1);
    AddMember1(&m_cValueB, 1);
    AddMember2(&m_sValueC, 1);
  }
  AddString(&m_strName);
}

void cAnimeData::SetDefault() {
  Clear();
  // A new animation starts with one frame, not an empty list.
  m_Frames.assign(1, cAnimeFrameData());
  m_cValueB = 1;
}

int cAnimeData::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  int32_t n = 0;
  if (ok) ok = ReadCount(fp, &n, MIN_FRAME_BYTES);
  if (!ok) return 0;
  return LoadGrowing(fp, m_Frames, n, cAnimeFrameData(), [fp](cAnimeFrameData& frame) { return frame.Load(fp) != 0; });
}

void cAnimeData::Save(FILE* fp) {
  cRecord::Save(fp);
  // The count follows the record and precedes the frames, the order Load reads them in.
  WriteInt32(fp, static_cast<int32_t>(m_Frames.size()));
  for (cAnimeFrameData& frame : m_Frames) frame.Save(fp);
}

int LoadAnimeVector(cSafeVector<cAnimeData>& animes, FILE* fp) {
  int32_t n = 0;
  if (!ReadCount(fp, &n, MIN_ANIME_BYTES)) return 0;
  return LoadGrowing(fp, animes, n, cAnimeData(), [fp](cAnimeData& anime) { return anime.Load(fp) != 0; });
}

cAnimeSet::cAnimeSet() {
  UseLayout(DATA_VERSION);
  Clear();
  m_nInvincibleOfs = 4;
  m_nBlockOfs = 8;
  m_nFlyOfs = 0;
  m_Animes.clear();
  // A new set starts with exactly the basic animations, named from BASIC_ANIME_NAMES by place.
  ResizeAnimes(ANIMESET_BASIC_COUNT);
  for (int i = 0; i < ANIMESET_BASIC_COUNT; ++i) m_Animes.At(i).m_strName = BASIC_ANIME_NAMES[i];
}

void cAnimeSet::Register(int v) {
  ClearMemberTables();
  AddMember4(&m_nInvincibleOfs, 1);
  AddMember4(&m_nBlockOfs, 1);
  if (v >= 119) AddMember4(&m_nFlyOfs, 1);
  AddString(&m_strName);
}

void cAnimeSet::ResizeAnimes(size_t count) { m_Animes.resize(count, cAnimeData()); }

int cAnimeSet::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  if (ok) ok = LoadAnimeVector(m_Animes, fp);
  if (g_nFileVersion < 119) ResizeAnimes(ANIMESET_BASIC_COUNT);
  // Any file before 128 is cut or padded to exactly the basic count, and places 2 and 3 take their
  // basic names whatever the file called them.
  if (g_nFileVersion < 128) {
    ResizeAnimes(ANIMESET_BASIC_COUNT);
    m_Animes.At(2).m_strName = BASIC_ANIME_NAMES[2];
    m_Animes.At(3).m_strName = BASIC_ANIME_NAMES[3];
  }
  // Characters look up the basic animations by number; a set stored with fewer (only a damaged
  // or foreign file has them) gets fresh ones in their places.
  for (size_t i = m_Animes.size(); i < ANIMESET_BASIC_COUNT; ++i) {
    m_Animes.push_back(cAnimeData());
    m_Animes.back().m_strName = BASIC_ANIME_NAMES[i];
  }
  // The fixes above run even after a failed read, so a set always leaves Load with at least the
  // basic count.
  return ok;
}

void cAnimeSet::Save(FILE* fp) {
  cRecord::Save(fp);
  WriteInt32(fp, static_cast<int32_t>(m_Animes.size()));
  for (cAnimeData& anime : m_Animes) anime.Save(fp);
}
