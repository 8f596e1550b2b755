// Surfaces loaded from bitmap files: file textures, bitmap copies into blit surfaces, mirrored
// cells, palette-index copies and the image-slot loader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/message_box.h"
#include "core/report_log.h"
#include "gfx/dd_internal.h"
#include "platform/files.h"
#include "platform/open_failure.h"

using namespace t4::platform::raster;
using namespace t4::gfx;

namespace t4::gfx {

// Reads the whole file into memory and parses it with ReadBmp. Returns nullopt for a null or empty
// path, an open failure, a file longer than kMaxBytes, or a parse failure; only the parse failure
// is logged with the file name. *lpOpenError is written only when the open itself fails, so
// callers start it at 0 and read a nonzero value as an open error.
std::optional<Bitmap> LoadBitmapFile(const char* szFile, int* lpOpenError) {
  if (!szFile || !*szFile) return std::nullopt;
  // Using fclose as the deleter closes the file on every return path, including the early return
  // for an oversized file.
  std::unique_ptr<FILE, int (*)(FILE*)> f(t4::platform::OpenFile(szFile, "rb"), &std::fclose);
  if (!f) {
    // errno is saved before ThrowIfOutOfMemory runs, so that call cannot change the value reported
    // to the caller.
    const int error = errno;
    t4::platform::ThrowIfOutOfMemory(error);
    if (lpOpenError) *lpOpenError = error;
    return std::nullopt;
  }
  // A bitmap of the largest accepted size at 32 bits, with headers.
  constexpr size_t kMaxBytes = static_cast<size_t>(BMP_MAX_SIDE) * BMP_MAX_SIDE * 4 + 4096;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f.get())) > 0) {
    // The size is checked before appending, so the buffer never grows past kMaxBytes. An oversized
    // file leaves *lpOpenError at 0, so DDCreateSurfaceFromFile logs it with the plain "LoadImage
    // Err" form.
    if (bytes.size() + n > kMaxBytes) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // A read error ends the loop the same way end of file does. Only an out-of-memory errno throws;
  // otherwise the bytes read so far are still passed to ReadBmp.
  if (std::ferror(f.get())) t4::platform::ThrowIfOutOfMemory(errno);
  std::string error;
  auto bmp = ReadBmp(bytes, &error);
  if (!bmp) DebugLogf("%s: %s", szFile, error.c_str());
  return bmp;
}
}  // namespace t4::gfx

namespace {

// Writes a bitmap into a texture the way the texture loader does: the colour key (0x00RRGGBB)
// becomes transparent black, every other pixel opaque; the rest of a larger texture stays clear.
void FillTexture(RasterSurface& tex, const Bitmap& bmp, uint32_t keyRgb) {
  tex.Fill(0);
  // Clamping to both sizes crops a bitmap larger than the texture instead of writing outside it.
  // For example, a 100x60 bitmap in a 128x64 texture fills columns 0..99 and rows 0..59.
  const int w = std::min(bmp.width, tex.Width()), h = std::min(bmp.height, tex.Height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = bmp.Rgb(x, y);
      // The key is compared on the 24-bit colour alone. Every other pixel is forced to alpha 0xFF
      // before conversion to the texture format, so only keyed pixels come out transparent.
      tex.SetPixel(x, y, rgb == keyRgb ? 0 : FromArgb(tex.Format(), 0xFF000000u | rgb));
    }
}

// Picks rgbKey_16 in 16-bit mode and rgbTransmit otherwise, and packs it as 0x00RRGGBB to compare
// with Bitmap::Rgb. For example, red 255, green 0 and blue 255 give 0x00FF00FF.
uint32_t D3DKeyRgb() {
  const RGBTRIPLE& k = g_nBpp == 16 ? lpDTCon->rgbKey_16 : lpDTCon->rgbTransmit;
  return static_cast<uint32_t>(k.rgbtRed) << 16 | k.rgbtGreen << 8 | k.rgbtBlue;
}

// Counts the set bits, which is the field width for the unshifted masks used with nRShift and the
// like. For example, 0x1F gives 5 and 0x3F gives 6.
int FieldBits(int mask) { return std::popcount(static_cast<unsigned>(mask)); }

// Mirrored position of index i in cells of c (c = 0: unchanged).
int Mirror(int i, int c) { return c > 0 ? c * (i / c + 1) - (i % c) - 1 : i; }

// Searches linearly for an exact RGB match, so duplicate entries resolve to the lowest index. A
// colour absent from the palette yields 0, the same fallback DDBuildIndexMap uses.
uint8_t MatchPaletteIndex(uint32_t rgb) {
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = g_Palette[i];
    if ((static_cast<uint32_t>(e.peRed) << 16 | e.peGreen << 8 | e.peBlue) == rgb) return static_cast<uint8_t>(i);
  }
  return 0;
}

}  // namespace

// Two modes: with a render context and device it builds a texture, otherwise it creates a plain
// surface and fills it through CopyBitmap. It returns 0 on success; LOADIMAGE_ERR,
// CREATESURFACE_ERR or a device HRESULT on failure; and 1 when only mirroring failed. With lpSrcSD
// set, only the sizes are recorded and no texture or vertex buffer is made. With bReload, the
// names, memory type, key flag, vertex buffer and list entry stay as they were.
int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFile, BOOL bColorKey, int nBpp, int nDDMemory,
                            int nMemoryType, DDSURFACEDATA* lpSrcSD, BOOL bKeepPixels, int nMirrorW, int nMirrorH,
                            BOOL bReload) {
  if (!lpSD) return CREATESURFACE_ERR;
  // Paths come from project data: one that does not fit the record is a load failure.
  if (!szFile || std::strlen(szFile) >= SURFACE_NAME_SIZE) return LOADIMAGE_ERR;
  if (lpDTCon && lpDevice) {
    DDAllocSurfaceParts(lpSD);
    DTSURFACEDATA* dt = lpSD->lpDT;
    if (!bReload) {
      CopyName(lpSD->szName, "OffScreenFromFile");
      if (lpSD->szFile != szFile) CopyName(lpSD->szFile, szFile);
      // A record that still holds textures is released and re-allocated, so the fresh load below
      // starts from empty parts.
      if (dt->lpTexture || dt->lpSurface || dt->lpSystemSurface) DDReleaseSurface(lpSD), DDAllocSurfaceParts(lpSD);
      // dt is read again because the release and re-allocation above can replace lpDT.
      dt = lpSD->lpDT;
      dt->nMemoryType = nMemoryType;
      // Only a value of exactly 1 turns keying on; any other nonzero value is stored as 0.
      dt->bColorKey = bColorKey == 1 ? 1 : 0;
      if (!lpSrcSD) {
        // Each new non-shared texture takes the next number from the context's running counter.
        // Its 4-vertex buffer holds one quad, which FillQuadVertices requires as a minimum.
        dt->nSerial = lpDTCon->nTextureSerial++;
        if (dt->lpVB) dt->lpVB->Release();
        dt->lpVB = nullptr;
        if (HRESULT hr = lpDevice->CreateVertexBuffer(4, &dt->lpVB); hr != D3D_OK) {
          WriteReportLog("CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
          return hr;
        }
      }
    }
    int openError = 0;
    auto bmp = LoadBitmapFile(szFile, &openError);
    if (!bmp) {
      // A nonzero openError means the file could not be opened, and the reason is logged. An empty
      // path fails inside LoadBitmapFile without opening anything and is not logged.
      if (openError != 0)
        WriteReportLog("LoadImage Err %s（%s）", szFile, t4::platform::OpenFailureReason(openError));
      else if (*szFile)
        WriteReportLog("LoadImage Err %s", szFile);
      return LOADIMAGE_ERR;
    }
    // For a shared record, both the visible size and the texture size are the bitmap size, because
    // no texture of its own is created.
    if (lpSrcSD) {
      lpSD->nWidth = lpSD->nTexWidth = bmp->width;
      lpSD->nHeight = lpSD->nTexHeight = bmp->height;
    } else {
      int tw = bmp->width, th = bmp->height;
      // The texture size starts at the bitmap size and is then adjusted. nWidth and nHeight keep
      // the bitmap size, while nTexWidth and nTexHeight take the created surface's size, which
      // FillQuadVertices divides by to get texture coordinates.
      DDAdjustTextureSize(&tw, &th);
      CheckTextureSize(tw, th, szFile);
      const PixelFormat format = ToRasterFormat(lpDTCon->TextureFormat);
      int type = dt->nMemoryType;
      // The VIDEO_NORT memory type is not served; it is logged and handled exactly like VIDEO_RT.
      if (type == DTMEMORYTYPE_VIDEO_NORT) {
        DebugLogf(
            "DDCreateSurfaceFromFile Err "
            "DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
        type = DTMEMORYTYPE_VIDEO_RT;
      }
      // Even this memory type leaves bRenderTarget at 0, and the texture goes into the managed
      // pool. Running out of video memory switches the type to SYSTEM so the block below retries
      // in system memory; any other error returns its HRESULT.
      if (type == DTMEMORYTYPE_VIDEO_RT) {
        dt->bRenderTarget = 0;
        if (dt->lpTexture) dt->lpTexture->Release(), dt->lpTexture = nullptr;
        const HRESULT hr = lpDevice->CreateTexture(tw, th, false, false, format, Pool::Managed, &dt->lpTexture);
        if (hr == D3DERR_OUTOFVIDEOMEMORY) {
          WriteReportLog("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", szFile);
          type = DTMEMORYTYPE_SYSTEM;
        } else if (hr != D3D_OK) {
          WriteReportLog("テクスチャの作成に失敗。(%s)", szFile);
          return hr;
        }
      }
      // On a reload of a system-memory record whose texture still exists, the texture and its
      // pixels are kept as they are: there is no re-creation, no refill and no rebuilt mirror.
      const bool keep = type == DTMEMORYTYPE_SYSTEM && bReload && dt->lpTexture;
      if (type == DTMEMORYTYPE_SYSTEM && !keep) {
        if (dt->lpTexture) dt->lpTexture->Release(), dt->lpTexture = nullptr;
        const HRESULT hr = lpDevice->CreateTexture(tw, th, false, true, format, Pool::SystemMem, &dt->lpTexture);
        if (hr != D3D_OK) {
          WriteReportLog("D3DXCreateTextureFromFileEx Err %x %s", static_cast<unsigned>(hr), szFile);
          FailTextureAndClose();
          return hr;
        }
      }
      dt->nMemoryType = type;
      if (!keep) FillTexture(*dt->lpTexture, *bmp, D3DKeyRgb());
      // lpSurface shares the texture object but takes its own reference, so each of the two
      // pointers holds one.
      if (!dt->lpSurface) {
        dt->lpSurface = dt->lpTexture;
        dt->lpSurface->AddRef();
      }
      dt->desc = {dt->lpSurface->Width(), dt->lpSurface->Height(), ToD3DFormat(dt->lpSurface->Format())};
      lpSD->nWidth = bmp->width;
      lpSD->nHeight = bmp->height;
      lpSD->nTexWidth = dt->desc.nWidth;
      lpSD->nTexHeight = dt->desc.nHeight;
      int result = 0;
      // The same file is loaded again into a temporary record with no source and no mirroring, so
      // the nested call cannot recurse. CreateMirror then draws its cells flipped into lpSD, and
      // the temporary record is released whether or not this succeeds.
      if ((nMirrorW || nMirrorH) && !keep) {
        DDSURFACEDATA temp;
        if (DDCreateSurfaceFromFile(&temp, szFile, bColorKey, nBpp, nDDMemory, nMemoryType, nullptr, FALSE, 0, 0,
                                    FALSE) != 0 ||
            !CreateMirror(lpSD, &temp, nMirrorW, nMirrorH)) {
          WriteReportLog("CreateMirror Err");
          result = 1;
        }
        DDReleaseSurface(&temp);
      }
      // The record is registered even when mirroring failed, so it is already in g_SurfaceList
      // when 1 is returned.
      if (!bReload) g_SurfaceList.push_back(lpSD);
      if (result != 0) return result;
    }
    lpSD->nMirrorW = nMirrorW;
    lpSD->nMirrorH = nMirrorH;
    lpSD->nDDMemory = nDDMemory;
    // Any old index map is dropped on every load; a new one is built only for kept pixels at
    // depths other than 8.
    delete[] dt->lpIndexMap;
    dt->lpIndexMap = nullptr;
    if (bKeepPixels && nBpp != 8) DDBuildIndexMap(lpSD);
    return 0;
  }
  // In this mode the surface is sized from one read of the file, and CopyBitmap then reads the
  // file again to convert its pixels.
  if (g_lpDDCon && g_lpDD) {
    auto bmp = LoadBitmapFile(szFile);
    if (!bmp) {
      DebugLogf("%s", szFile);
      return LOADIMAGE_ERR;
    }
    if (!DDCreateSurface(lpSD, bmp->width, bmp->height, bColorKey, nDDMemory, 0, nullptr, FALSE))
      return CREATESURFACE_ERR;
    if (!CopyBitmap(lpSD, szFile, nBpp, bKeepPixels, nMirrorW, nMirrorH)) return LOADIMAGE_ERR;
    lpSD->nMirrorW = nMirrorW;
    lpSD->nMirrorH = nMirrorH;
    lpSD->nDDMemory = nDDMemory;
    return 0;
  }
  return CREATESURFACE_ERR;
}

// Does nothing and reports success in render mode or for an empty path. Otherwise it converts each
// bitmap pixel to the locked surface's depth and writes it at its mirrored position. The record
// keeps the surface's size, not the bitmap's.
bool CopyBitmap(DDSURFACEDATA* lpSD, const char* szFile, int /*nBpp*/, BOOL bKeepPixels, int nMirrorW, int nMirrorH) {
  if (lpDTCon || !szFile || !*szFile) return true;
  if (!lpSD || !lpSD->lpDDPart || !lpSD->lpDDPart->lpDDS) return false;
  if (std::strlen(szFile) >= SURFACE_NAME_SIZE) return false;
  auto bmp = LoadBitmapFile(szFile);
  if (!bmp) return false;
  RasterSurface& s = *lpSD->lpDDPart->lpDDS;
  if (!DDLock(lpSD, nullptr, g_nBpp)) return false;
  const int depth = s.BytesPerPixel() * 8;
  const bool sameSize = bmp->width == s.Width() && bmp->height == s.Height();
  if (!sameSize)
    DebugLogf("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", szFile, s.Width(), s.Height(), bmp->width, bmp->height);
  // A file that changed size on disk since the surface was made: palette surfaces take nothing
  // from it, the others only the common area.
  const int w = std::min(bmp->width, s.Width());
  const int h = depth == 8 && !sameSize ? 0 : std::min(bmp->height, s.Height());
  const DDCOLORMASK& m = g_TexMask;
  // The 16-bit transmit colour is packed as 0x00RRGGBB so it can be compared with Bitmap::Rgb;
  // without a context the key is 0.
  const uint32_t keyRgb = g_lpDDCon ? (static_cast<uint32_t>(g_lpDDCon->rgbTransmit_16.rgbtRed) << 16 |
                                       g_lpDDCon->rgbTransmit_16.rgbtGreen << 8 | g_lpDDCon->rgbTransmit_16.rgbtBlue)
                                    : 0;
  for (int y = 0; y < h; ++y) {
    // Mirror reverses the position within each cell of nMirrorH rows. With c = 4, rows 0..3 land
    // on 3..0 and row 5 lands on 6. In a 10-row surface, row 8 maps to 11 and is skipped, so a
    // partial last cell is dropped.
    const int dy = Mirror(y, nMirrorH);
    if (dy >= s.Height()) continue;
    for (int x = 0; x < w; ++x) {
      const int dx = Mirror(x, nMirrorW);
      if (dx >= s.Width()) continue;
      const uint32_t rgb = bmp->Rgb(x, y);
      const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
      uint32_t v = 0;
      if (depth == 8) {
        // An indexed bitmap supplies its own palette indexes, read at y * width + x; other bitmaps
        // are matched exactly against g_Palette.
        v = bmp->indexes.empty() ? MatchPaletteIndex(rgb) : bmp->indexes[static_cast<size_t>(y) * bmp->width + x];
      } else if (depth == 16 && bmp->bitCount >= 24) {
        if (rgb == keyRgb) {
          v = g_dwColorKey;
        } else {
          v = (r * m.nRMask / 255) << m.nRShift | (g * m.nGMask / 255) << m.nGShift | (b * m.nBMask / 255) << m.nBShift;
          // A colour that lands on the key by rounding would vanish; keep it visible.
          if (v == g_dwColorKey) v = ((v >> m.nBShift) & m.nBMask) == static_cast<uint32_t>(m.nBMask) ? v - 1 : v + 1;
        }
      } else if (depth == 16) {
        // Sources under 24 bits are truncated by dropping low bits instead of being scaled. For a
        // 5-bit field, 200 >> 3 = 25. This needs fields of at most 8 bits.
        v = (r >> (8 - FieldBits(m.nRMask))) << m.nRShift | (g >> (8 - FieldBits(m.nGMask))) << m.nGShift |
            (b >> (8 - FieldBits(m.nBMask))) << m.nBShift;
      } else {
        // 24- and 32-bit surfaces take 0x00RRGGBB unchanged, which leaves the top byte 0.
        v = rgb;
      }
      s.SetPixel(dx, dy, v);
    }
  }
  lpSD->nWidth = s.Width();
  lpSD->nHeight = s.Height();
  lpSD->nMirrorW = nMirrorW;
  lpSD->nMirrorH = nMirrorH;
  if (lpSD->szFile != szFile) CopyName(lpSD->szFile, szFile);
  // The index map is rebuilt from the pixels just written, and its result becomes CopyBitmap's
  // result.
  if (bKeepPixels && depth != 8) return DDBuildIndexMap(lpSD);
  delete[] lpSD->lpDDPart->lpIndexMap;
  lpSD->lpDDPart->lpIndexMap = nullptr;
  return true;
}

// Draws each full nMirrorW-wide column cell of lpSrc horizontally reversed into lpDst. It returns
// true without drawing when nMirrorW is 0 or nMirrorH is nonzero.
bool CreateMirror(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc, int nMirrorW, int nMirrorH) {
  if (!lpDTCon || !lpDst || !lpSrc) return false;
  if (nMirrorW == 0 || nMirrorH != 0) return true;
  // A render-target destination is cleared to the key colour first, so columns not covered by a
  // full cell read as the key. The target is restored even when setting it failed.
  if (lpDst->lpDT && lpDst->lpDT->bRenderTarget) {
    if (DDSetRenderTarget(lpDst)) lpDevice->Clear(nullptr, lpDTCon->dwKeyColor);
    DDRestoreRenderTarget();
  }
  // Only whole cells are copied. With a cell width of 32 and a source width of 100, cells start at
  // 0, 32 and 64, and the last 4 columns are not drawn. Each cell reads from x + c with extent -c,
  // so it comes out reversed.
  for (int k = 0; k < lpSrc->nWidth / nMirrorW; ++k) {
    const int x = k * nMirrorW;
    DDBltStretch(lpDst, x, 0, nMirrorW, lpSrc->nHeight, lpSrc, x + nMirrorW, 0, -nMirrorW, lpSrc->nHeight, BLT_OPAQUE);
  }
  return true;
}

// Builds one byte per pixel holding the palette index of that pixel's colour. The map goes into
// lpDT in render mode and into lpDDPart otherwise. A failed lock is handled as out of memory.
bool DDBuildIndexMap(DDSURFACEDATA* lpSD) {
  if (!lpSD) return false;
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) {
    OutOfMemoryClose();
    return false;
  }
  const int w = lock.Width(), h = lock.Height();
  // The map is value-initialised to zeros and replaces the old one before any pixel is read, so a
  // pixel that matches nothing stays 0.
  BYTE* map = new BYTE[static_cast<size_t>(w) * h]();
  BYTE*& slot = lpSD->lpDT ? lpSD->lpDT->lpIndexMap : lpSD->lpDDPart->lpIndexMap;
  delete[] slot;
  slot = map;
  const PixelFormat format = lock.Pixels()->Format();
  const bool keyed = lpSD->lpDT && lpSD->lpDT->bColorKey;
  const DDCOLORMASK& m = g_TexMask;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = lock.Get(x, y);
      int found = -1;
      // In render mode a keyed 16-bit pixel of 0, which is what FillTexture writes for the key,
      // maps to index 0. Other pixels are expanded back to 0..255 as field * 255 / mask; for
      // example, 24 in a 5-bit field gives 197. A palette entry matches only if it equals these
      // expanded values exactly.
      if (lpDTCon && BytesPerPixel(format) == 2) {
        if (keyed && p == 0) {
          found = 0;
        } else {
          const uint32_t r = ((p >> m.nRShift) & m.nRMask) * 255 / m.nRMask;
          const uint32_t g = ((p >> m.nGShift) & m.nGMask) * 255 / m.nGMask;
          const uint32_t b = ((p >> m.nBShift) & m.nBMask) * 255 / m.nBMask;
          for (int i = 0; i < 256 && found < 0; ++i)
            if (g_Palette[i].peRed == r && g_Palette[i].peGreen == g && g_Palette[i].peBlue == b) found = i;
        }
      } else if (BytesPerPixel(format) >= 3) {
        // Deeper pixels are compared on their low 24 bits only, so any alpha byte is ignored.
        const uint32_t rgb = p & 0xFFFFFF;
        for (int i = 0; i < 256 && found < 0; ++i)
          if ((static_cast<uint32_t>(g_Palette[i].peRed) << 16 | g_Palette[i].peGreen << 8 | g_Palette[i].peBlue) ==
              rgb)
            found = i;
      } else if (BytesPerPixel(format) == 2) {
        // Outside render mode, 16-bit pixels are compared with each palette entry converted by
        // DDPalToRGB16.
        for (int i = 0; i < 256 && found < 0; ++i)
          if (DDPalToRGB16(&g_Palette[i]) == p) found = i;
      }
      // Pixels without a palette colour read as index 0.
      map[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(found < 0 ? 0 : found);
    }
  }
  return true;
}

// In render mode it always reports "not larger" and succeeds. Otherwise it reads the whole file to
// learn its size, and returns false, with the flag cleared, only when the load fails.
bool DDIsBitmapLarger(BOOL* lpbLarger, const char* szFile, int nMaxWidth, int nMaxHeight) {
  if (lpDTCon) {
    // The caller reads the flag whatever the mode.
    if (lpbLarger) *lpbLarger = 0;
    return true;
  }
  auto bmp = LoadBitmapFile(szFile);
  if (!bmp) {
    if (lpbLarger) *lpbLarger = 0;
    return false;
  }
  if (lpbLarger) *lpbLarger = (bmp->width > nMaxWidth || bmp->height > nMaxHeight) ? 1 : 0;
  return true;
}

// Does nothing in render mode. The name is copied to a local buffer because CopyBitmap writes the
// name back into lpSD->szFile. Pixels are kept again exactly when an index map exists now.
bool DDReloadBitmap(DDSURFACEDATA* lpSD, int nBpp) {
  if (lpDTCon) return true;
  if (!lpSD || !lpSD->lpDDPart) return false;
  char file[SURFACE_NAME_SIZE];
  std::memcpy(file, lpSD->szFile, sizeof(file));
  return CopyBitmap(lpSD, file, nBpp, lpSD->lpDDPart->lpIndexMap != nullptr, lpSD->nMirrorW, lpSD->nMirrorH);
}

// Rebuilds the listed records from their slot descriptions, silently skipping indexes outside [0,
// g_nSurfaceCount). It stops at the first failure of a non-optional slot, returning false after
// the error message; records loaded before that stay loaded.
bool DDLoadImageSlots(DDSURFACEDATA* lpTable, const int* lpIndexes, int nCount) {
  if (!lpTable || !lpIndexes || !g_lpImageSlots) return false;
  for (int i = 0; i < nCount; ++i) {
    const int index = lpIndexes[i];
    if (index < 0 || index >= g_nSurfaceCount) continue;
    DDSURFACEDATA* sd = &lpTable[index];
    const IMAGESLOT& slot = g_lpImageSlots[index];
    DDReleaseSurface(sd);
    // Shared slots get no texture of their own; any non-null source says so.
    DDSURFACEDATA* shared = slot.bShared ? (sd->lpSrcSD ? sd->lpSrcSD : sd) : nullptr;
    char file[SURFACE_NAME_SIZE];
    std::memcpy(file, slot.szFile, sizeof(file));
    // The forced terminator keeps the length below SURFACE_NAME_SIZE, so the name always passes
    // the length check in DDCreateSurfaceFromFile.
    file[SURFACE_NAME_SIZE - 1] = '\0';
    // A file name of "E" creates a blank surface of the slot's stated size instead of loading an
    // image.
    if (std::strcmp(file, "E") != 0) {
      const int result = DDCreateSurfaceFromFile(sd, file, slot.bColorKey, g_nBpp, slot.nDDMemory, slot.nMemoryType,
                                                 shared, slot.bKeepPixels, slot.nMirrorW, slot.nMirrorH, FALSE);
      if (!DDCheckSurfaceError(result) && !slot.bOptional) {
        ErrorBoxf("%s の読み込みに失敗！", file);
        return false;
      }
    } else if (!DDCreateSurface(sd, slot.nWidth, slot.nHeight, slot.bColorKey, slot.nDDMemory, slot.nMemoryType, shared,
                                FALSE) &&
               !slot.bOptional) {
      OutOfMemoryClose();
      return false;
    }
  }
  return true;
}
