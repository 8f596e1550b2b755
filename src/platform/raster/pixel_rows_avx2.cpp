// The row kernels compiled for 256-bit vectors; called only where the machine has AVX2.
#include <cstdint>
#include <utility>

#include "platform/raster/pixel_lanes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Everything below is compiled for AVX2; the headers above were read before the switch.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace t4::platform::raster::px {
namespace {

struct Avx2Vec {
  using R = __m256i;
  static constexpr int kBytes = 32;
  T4_LANE_COMMON_OPS(_mm256, si256)
  static R Load(const void* p) { return _mm256_loadu_si256(static_cast<const R*>(p)); }
  static void Store(void* p, R v) { _mm256_storeu_si256(static_cast<R*>(p), v); }
  static R Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  template <typename T>
  static R Eq(R a, R b) {
    if constexpr (sizeof(T) == 1)
      return _mm256_cmpeq_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
      return _mm256_cmpeq_epi16(a, b);
    else
      return _mm256_cmpeq_epi32(a, b);
  }
  // m ? a : b, m all ones or all zeros in each lane.
  static R Select(R m, R a, R b) { return _mm256_blendv_epi8(b, a, m); }
  static bool AllSet(R v, R m) { return _mm256_testc_si256(v, m) != 0; }
  static bool NoneSet(R v, R m) { return _mm256_testz_si256(v, m) != 0; }
  // table[p + q x 256] per byte. A pair (p, q) read as a little-endian 16-bit number is its
  // index, so the two rows interleaved hold four indexes in each 64-bit word; each lookup is one
  // load, put in place by a byte insert. The vector is built 8 bytes to a chain, so that the
  // chains of inserts overlap.
  template <int... K>
  static __m128i PairLookup8(uint64_t w0, uint64_t w1, const uint8_t* t, std::integer_sequence<int, K...>) {
    __m128i v = _mm_setzero_si128();
    ((v = _mm_insert_epi8(v, t[(K < 4 ? w0 : w1) >> (16 * (K % 4)) & 0xFFFF], K)), ...);
    return v;
  }
  static __m128i PairLookup16(__m128i p, __m128i q, const uint8_t* t) {
    const __m128i lo = _mm_unpacklo_epi8(p, q), hi = _mm_unpackhi_epi8(p, q);
    const uint64_t w[4] = {
        static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), static_cast<uint64_t>(_mm_extract_epi64(lo, 1)),
        static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), static_cast<uint64_t>(_mm_extract_epi64(hi, 1))};
    const auto eight = std::make_integer_sequence<int, 8>();
    return _mm_unpacklo_epi64(PairLookup8(w[0], w[1], t, eight), PairLookup8(w[2], w[3], t, eight));
  }
  static R PairLookup(R p, R q, const uint8_t* t) {
    return _mm256_set_m128i(PairLookup16(_mm256_extracti128_si256(p, 1), _mm256_extracti128_si256(q, 1), t),
                            PairLookup16(_mm256_castsi256_si128(p), _mm256_castsi256_si128(q), t));
  }
};

}  // namespace
}  // namespace t4::platform::raster::px

#define T4_LANES_NS avx2
#define T4_LANES_VEC Avx2Vec
#include "platform/raster/pixel_lanes.inl"
#undef T4_LANES_NS
#undef T4_LANES_VEC

namespace t4::platform::raster::px::avx2 {
int HalfRow8(uint8_t* d, const uint8_t* s, int n, bool keyed, const uint8_t* table) {
  return lanes::HalfRow8<Avx2Vec>(d, s, n, keyed, table);
}
}  // namespace t4::platform::raster::px::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // x86-64
