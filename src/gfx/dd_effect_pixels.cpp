// Pixel access and one-quad draws shared by the picture effects.
#include "gfx/dd_effect_pixels.h"

#include <type_traits>

using namespace t4::platform::raster;

namespace t4::gfx {

// Picture column j is read from source column sx + j and drawn to destination column x + j, so j0
// is the first j where both are at least zero and j1 the first where either leaves its surface or
// w ends; rows work the same way. Example: x = -3, sx = 2, w = 10, dstW = 8, srcW = 20 gives j0 =
// max(0, 3, -2) = 3 and j1 = min(10, 11, 18) = 10.
WalkRange ClipWalk(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sx, int64_t sy, int dstW, int dstH, int srcW,
                   int srcH) {
  WalkRange r;
  r.j0 = std::max({int64_t{0}, -x, -sx});
  r.j1 = std::min({w, dstW - x, srcW - sx});
  r.i0 = std::max({int64_t{0}, -y, -sy});
  r.i1 = std::min({h, dstH - y, srcH - sy});
  return r;
}

// Plain values: a thread-local with a destructor would register it at its first use, which allocates.
static_assert(std::is_trivially_destructible_v<cFieldScale> && std::is_trivially_destructible_v<DDCOLORMASK>);

// The tables are per thread and rebuilt only when the masks differ from the last ones built, so
// the returned reference is overwritten by a later call on the same thread with other masks.
const cFieldScale& FieldScaleFor(const DDCOLORMASK& m) {
  thread_local DDCOLORMASK built{};
  thread_local cFieldScale scale;
  thread_local bool valid = false;
  if (!valid || built.nRMask != m.nRMask || built.nGMask != m.nGMask || built.nBMask != m.nBMask) {
    const int32_t masks[3] = {m.nRMask, m.nGMask, m.nBMask};
    for (int ch = 0; ch < 3; ++ch)
      for (int32_t v = 0; v < 256; ++v) {
        // Values above the channel's mask are read as the mask itself, so every one of the 256
        // entries is filled.
        scale.to8[ch][v] = static_cast<uint8_t>(To8(std::min(v, masks[ch]), masks[ch]));
        scale.from8[ch][v] = static_cast<uint8_t>(From8(v, masks[ch]));
      }
    built = m;
    valid = true;
  }
  return scale;
}

// The pointers are changed in place, so the caller goes on with the redirected surfaces.
void RedirectEffectPair(DDSURFACEDATA** lplpDst, DDSURFACEDATA** lplpSrc) {
  DDRedirectToSrcSD(lplpDst);
  DDRedirectToVirBackBuffer(lplpDst);
  DDRedirectToSrcSD(lplpSrc);
  DDRedirectToVirBackBuffer(lplpSrc);
}

// Returns false, leaving the members unset, when either surface is null or cannot be locked;
// redirection happens only in render mode.
bool cEffectSurfaces::Lock(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc) {
  if (!lpDst || !lpSrc) return false;
  if (lpDTCon) {
    RedirectEffectPair(&lpDst, &lpSrc);
  }
  if (!m_Dst.Lock(lpDst) || !m_Src.Lock(lpSrc)) return false;
  m_lpDst = lpDst;
  m_lpSrc = lpSrc;
  // Each size is the smaller of the record's and the locked surface's, so the pixel walks stay
  // inside both.
  m_nDstW = std::min(lpDst->nWidth, m_Dst.Width());
  m_nDstH = std::min(lpDst->nHeight, m_Dst.Height());
  m_nSrcW = std::min(lpSrc->nWidth, m_Src.Width());
  m_nSrcH = std::min(lpSrc->nHeight, m_Src.Height());
  m_nDstPitch = m_Dst.Pixels()->Pitch();
  m_nSrcPitch = m_Src.Pixels()->Pitch();
  m_lpDstBits = m_Dst.Pixels()->Bits();
  m_lpSrcBits = m_Src.Pixels()->Bits();
  m_nSrcBytes = m_Src.m_nBytesPerPixel;
  m_nBytes = m_Dst.m_nBytesPerPixel;
  // Only bytes per pixel are compared, not the channel masks.
  m_bSameLayout = m_Src.m_nBytesPerPixel == m_nBytes ? 1 : 0;
  m_bRender = lpDTCon ? 1 : 0;
  // Set only for a 16-bit full-screen back buffer in render mode, which takes the back layout
  // rather than the texture one.
  m_bToBack16 = (m_bRender && m_nBytes == 2 && DDIsFullScreenBackBuffer(lpDst)) ? 1 : 0;
  return true;
}

uint32_t cEffectSurfaces::ToBack16(uint32_t texel) const {
  const Rgb c = Split16(texel, g_TexMask);
  // Green is doubled to fill the back layout's wider field, e.g. texture green 20 becomes 40.
  return static_cast<uint32_t>(c.r) << g_BackMask.nRShift | static_cast<uint32_t>(c.g * 2) << g_BackMask.nGShift |
         static_cast<uint32_t>(c.b) << g_BackMask.nBShift;
}

uint32_t cEffectSurfaces::PackRender(const Rgb& c) const {
  if (m_nBytes == 4) return 0xFF000000u | Join32(c);
  if (m_bToBack16) return ToDst(Join16(c, g_TexMask));
  // The 16-bit texture layout gets every alpha bit set, as the 32-bit one gets 0xFF.
  return Join16(c, g_TexMask) | static_cast<uint32_t>(g_TexMask.nAMask) << g_TexMask.nAShift;
}

uint32_t cEffectSurfaces::PackBlit(const Rgb& c, uint32_t old) const {
  if (m_nBytes == 2) return Join16(c, g_TexMask);
  // The destination's alpha byte is kept in 32 bits; 16-bit texels carry none here.
  return (old & 0xFF000000u) | Join32(c);
}

Rgb AddDrawState(const Rgb& c, const int* lpDrawState, int32_t rMask, int32_t gMask, int32_t bMask) {
  // Only an additive draw state changes the colour; its byte is scaled to the channel's range and
  // the sum clamped. With mask 31 and byte 128, 128 x 31 / 255 = 15, so 10 becomes 25 and 20
  // becomes 31.
  if (!lpDrawState || lpDrawState[1] != D3DTOP_ADD) return c;
  const auto color = static_cast<uint32_t>(lpDrawState[0]);
  const auto add = [](int32_t v, uint32_t c8, int32_t mask) {
    return std::min(v + static_cast<int32_t>(c8) * mask / 255, mask);
  };
  return {add(c.r, color >> 16 & 255, rMask), add(c.g, color >> 8 & 255, gMask), add(c.b, color & 255, bMask)};
}

bool IsQuadPath(const DDSURFACEDATA* lpDst, const DDSURFACEDATA* lpSrc) {
  return lpDst && lpSrc && lpDst->lpDT && lpSrc->lpDT && lpDst->lpDT->bRenderTarget &&
         lpSrc->lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM;
}

bool WriteVertices(DDSURFACEDATA* lpOwner, const Vertex v[4]) {
  // False, with nothing written, when the source has no vertex buffer or it holds fewer than four
  // vertices.
  if (!lpOwner || !lpOwner->lpDT || !lpOwner->lpDT->lpVB || lpOwner->lpDT->lpVB->data.size() < 4) return false;
  std::copy(v, v + 4, lpOwner->lpDT->lpVB->data.begin());
  return true;
}

void RectVertices(Vertex v[4], int x, int y, int w, int h, int sx, int sy, int sw, int sh, int tw, int th,
                  D3DCOLOR color) {
  // A texture size of zero or less divides by 1 instead of 0.
  const float fw = tw > 0 ? static_cast<float>(tw) : 1.0f, fh = th > 0 ? static_cast<float>(th) : 1.0f;
  // The half-pixel shift lines texel centres up with pixel centres. Example: sx = 16, sw = 32, tw
  // = 64 gives u from 0.25 to 0.75.
  const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  const float r = static_cast<float>(int64_t{x} + w) - 0.5f, b = static_cast<float>(int64_t{y} + h) - 0.5f;
  const float u0 = static_cast<float>(sx) / fw, v0 = static_cast<float>(sy) / fh;
  const float u1 = static_cast<float>(int64_t{sx} + sw) / fw, v1 = static_cast<float>(int64_t{sy} + sh) / fh;
  v[0] = {l, t, 0, 1, color, u0, v0};
  v[1] = {l, b, 0, 1, color, u0, v1};
  v[2] = {r, t, 0, 1, color, u1, v0};
  v[3] = {r, b, 0, 1, color, u1, v1};
}

bool BeginQuad(DDSURFACEDATA* lpTarget) { return lpDevice && DDBeginScene() && DDSetRenderTarget(lpTarget); }

bool EndQuad() { return lpDTCon && lpDTCon->lpRestoreTarget && DDSetRenderTarget(lpDTCon->lpRestoreTarget); }

bool TryPictureQuad(DDSURFACEDATA* lpDst, int x, int y, int w, int h, DDSURFACEDATA* lpSrc, int sx, int sy,
                    D3DCOLOR diffuse, const StageState& st) {
  // False only when the quad path cannot be taken, so the caller draws pixel by pixel; once on it,
  // true even if clipping leaves nothing or the draw cannot begin.
  if (!lpDTCon || !lpDst || !lpSrc) return false;
  int sw = w, sh = h;
  DDAdjustMirror(lpSrc, &sx, &sy, &sw, &sh);
  RedirectEffectPair(&lpDst, &lpSrc);
  if (!IsQuadPath(lpDst, lpSrc)) return false;
  if (!DDClipBlt(lpDst, &x, &y, &w, &h, lpSrc, &sx, &sy, &sw, &sh)) return true;
  Vertex v[4];
  RectVertices(v, x, y, w, h, sx, sy, sw, sh, lpSrc->nTexWidth, lpSrc->nTexHeight, diffuse);
  if (!WriteVertices(lpSrc, v) || !BeginQuad(lpDst)) return true;
  lpDevice->DrawRect(x, y, w, h, lpSrc->lpDT->lpTexture, sx, sy, sw, sh, diffuse, st);
  EndQuad();
  return true;
}

StageState Stage(int colorOp, int colorArg1, int colorArg2, int alphaOp, int alphaArg1, int alphaArg2) {
  StageState st;
  st.colorOp = colorOp;
  st.colorArg1 = colorArg1;
  st.colorArg2 = colorArg2;
  st.alphaOp = alphaOp;
  st.alphaArg1 = alphaArg1;
  st.alphaArg2 = alphaArg2;
  return st;
}

}  // namespace t4::gfx
