/*
 * Keeps one axis's view position between its limits, moves it by the automatic speed and sets up
 * the limits and grid geometry. Tiles are 32 dots each, and GRID_BORDER_TILES of border lie before
 * the stage.
 */
#include "stage/scroll.h"

#include "data/stage_file.h"
#include "stage/stage_object.h"

void cScroll::Clamp(int) {
  // Meeting the lower limit counts as being at the edge. With lower 320, upper 1000 and view 640,
  // position 400 fails the upper test and becomes 360.
  if (m_nLowerLimit >= m_dPos) {
    m_dPos = m_nLowerLimit;
    m_bAtEdge = 1;
  } else if (m_dPos + m_nView < m_nUpperLimit) {
    m_bAtEdge = 0;
  } else {
    m_dPos = m_nUpperLimit - m_nView;
    // A stage shorter than the view would put the position below the lower limit, so it is raised
    // back to that limit.
    if (m_dPos < m_nLowerLimit) m_dPos = m_nLowerLimit;
    m_bAtEdge = 1;
  }
}

void cScroll::Step() {
  m_dPos += m_dAutoSpeed;
  Clamp(0);
}

int cScroll::SetAutoScroll(int bOn, int nSpeed) {
  const double dSubSteps = g_Stage.m_dSubSteps;
  if (bOn) {
    // A stage without sub-steps never steps the axis; its speed stays 0 rather than infinite.
    m_dAutoSpeed = dSubSteps > 0.0 ? nSpeed * 0.1 / dSubSteps : 0.0;
    m_bAuto = 1;
  } else {
    m_dAutoSpeed = 0.0;
    m_bAuto = 0;
  }
  return 0;
}

void cScroll::SetLimits(int nLowerTile, int nUpperTile, int bLower, int bUpper) {
  // With the 10-tile border the stage starts at 320; lower tile 5 puts the limit at 480, and upper
  // tile 29 puts it at 320 + 960 = 1280, the far edge of tile 29.
  m_nLowerLimit = bLower ? m_nStageStart + 32 * int64_t{nLowerTile} : m_nStageStart;
  if (bUpper) {
    m_nUpperLimit = m_nStageStart + 32 * (int64_t{nUpperTile} + 1);
    if (m_nUpperLimit < m_nLowerLimit) m_nUpperLimit = m_nLowerLimit;
  } else {
    m_nUpperLimit = m_nStageEnd;
  }
}

void cScroll::Setup(int nAxis, int nTiles, int nExtent, int nPitchShift) {
  m_nAxis = nAxis;
  m_nView = nAxis == 0 ? 640 : 480;
  m_nBorder = GRID_BORDER_TILES;
  // The extent is a stage setting of any int32; the grid's far edge is held to the int range.
  m_nGridExtent = SaturateToInt32(int64_t{nExtent} + 640);
  m_nGridTiles = nTiles + 2 * GRID_BORDER_TILES;
  m_nPitchShift = nAxis == 0 ? nPitchShift : 0;
  // The X pitch is a power of two from the shift, while the Y pitch is the axis's own tile count
  // including both borders.
  m_nPitch = nAxis == 0 ? (1 << nPitchShift) : m_nGridTiles;
  m_nStageStart = GRID_BORDER_TILES * 32;
  m_nStageEnd = (nTiles + GRID_BORDER_TILES) * 32;
  if (m_nStageEnd < 0) m_nStageEnd = 0;
}

int32_t BitCount(uint32_t value) {
  int32_t bits = 0;
  // This counts shifts until the value is zero, which is the highest set bit's position plus one:
  // 20 gives 5.
  while (value) {
    ++bits;
    value >>= 1;
  }
  return bits;
}
