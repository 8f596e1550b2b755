// The row kernels on 128-bit vectors: SSE2 is part of every x86-64, so these need no check.
#include <cstdint>
#include <utility>

#include "platform/raster/pixel_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace t4::platform::raster::px {
namespace {

struct Sse2Vec {
  using R = __m128i;
  static constexpr int kBytes = 16;
  T4_LANE_COMMON_OPS(_mm, si128)
  static R Load(const void* p) { return _mm_loadu_si128(static_cast<const R*>(p)); }
  static void Store(void* p, R v) { _mm_storeu_si128(static_cast<R*>(p), v); }
  static R Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  template <typename T>
  static R Eq(R a, R b) {
    if constexpr (sizeof(T) == 1)
      return _mm_cmpeq_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm_cmpeq_epi16(a, b);
    else
      return _mm_cmpeq_epi32(a, b);
  }
  // m ? a : b bit by bit.
  static R Select(R m, R a, R b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static bool AllSet(R v, R m) { return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, m), m)) == 0xFFFF; }
  static bool NoneSet(R v, R m) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, m), _mm_setzero_si128())) == 0xFFFF;
  }
  // table[p + q x 256] per byte. A pair (p, q) read as a little-endian 16-bit number is its
  // index, so the two rows interleaved hold four indexes in each 64-bit word. SSE2 inserts only
  // 16-bit lanes: two lookups go in at a time (lane K holds bytes 2K and 2K + 1).
  static int TwoLookups(const uint64_t (&w)[4], int k, const uint8_t* t) {
    const uint64_t two = w[k / 2] >> (32 * (k % 2));
    return t[two & 0xFFFF] | t[two >> 16 & 0xFFFF] << 8;
  }
  template <int... K>
  static R PairLookup(const uint64_t (&w)[4], const uint8_t* t, std::integer_sequence<int, K...>) {
    R v = _mm_setzero_si128();
    ((v = _mm_insert_epi16(v, TwoLookups(w, K, t), K)), ...);
    return v;
  }
  static R PairLookup(R p, R q, const uint8_t* t) {
    const R lo = _mm_unpacklo_epi8(p, q), hi = _mm_unpackhi_epi8(p, q);
    const auto low64 = [](R v) { return static_cast<uint64_t>(_mm_cvtsi128_si64(v)); };
    const uint64_t w[4] = {low64(lo), low64(_mm_unpackhi_epi64(lo, lo)), low64(hi), low64(_mm_unpackhi_epi64(hi, hi))};
    return PairLookup(w, t, std::make_integer_sequence<int, 8>());
  }
};

}  // namespace
}  // namespace t4::platform::raster::px

#define T4_LANES_NS sse2
#define T4_LANES_VEC Sse2Vec
#include "platform/raster/pixel_lanes.inl"
#undef T4_LANES_NS
#undef T4_LANES_VEC

namespace t4::platform::raster::px::sse2 {
int HalfRow8(uint8_t* d, const uint8_t* s, int n, bool keyed, const uint8_t* table) {
  return lanes::HalfRow8<Sse2Vec>(d, s, n, keyed, table);
}
}  // namespace t4::platform::raster::px::sse2

#endif  // SSE2
