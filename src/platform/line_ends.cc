#include "platform/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirel {

LineEnds count_line_ends(std::string_view bytes, char before) {
  LineEnds ends;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step: each LF lane subtracts -1 from a byte counter, and
  // a LF lane whose byte in front is no CR marks `lone`. The byte counters
  // are summed every 252 steps, before they can overflow.
  if (n >= 16) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i lone = _mm_setzero_si128();
    __m128i counters = _mm_setzero_si128();
    auto step = [&](__m128i here, __m128i in_front) {
      __m128i is_lf = _mm_cmpeq_epi8(here, lf);
      counters = _mm_sub_epi8(counters, is_lf);
      lone = _mm_or_si128(lone, _mm_andnot_si128(_mm_cmpeq_epi8(in_front, cr), is_lf));
    };
    auto at = [p](std::size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
    auto add_counters = [&] {
      __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
      ends.count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                    static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
      counters = _mm_setzero_si128();
    };
    // The first sixteen bytes take the byte in front of the first from `before`.
    __m128i first = at(0);
    step(first, _mm_or_si128(_mm_slli_si128(first, 1), _mm_cvtsi32_si128(static_cast<unsigned char>(before))));
    i = 16;
    int steps = 1;
    while (n - i >= 64) {
      step(at(i), at(i - 1));
      step(at(i + 16), at(i + 15));
      step(at(i + 32), at(i + 31));
      step(at(i + 48), at(i + 47));
      i += 64;
      if ((steps += 4) >= 252) {
        add_counters();
        steps = 0;
      }
    }
    for (; n - i >= 16; i += 16) step(at(i), at(i - 1));
    add_counters();
    if (_mm_movemask_epi8(lone) != 0) ends.all_crlf = false;
  }
#endif
  // Written without branches, so that the compiler can widen it where there
  // is no code above.
  std::size_t count = 0;
  unsigned lone_lf = 0;
  for (; i < n; ++i) {
    unsigned is_lf = p[i] == '\n';
    count += is_lf;
    lone_lf |= is_lf & ((i == 0 ? before : p[i - 1]) != '\r');
  }
  ends.count += count;
  if (lone_lf) ends.all_crlf = false;
  return ends;
}

}  // namespace quirel
