#include "io/line_ends.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUIREL_HAVE_AVX2_PATH 1
#endif

namespace quirel {
namespace {

// Every count below goes a step at a time, in vectors of bytes: a LF lane
// subtracts -1 from a byte counter (a step of 256 bytes gives each at most
// 16), and a LF lane whose byte in front is no CR marks `lone`. The vector in
// front of the first takes its last byte from `before`.

#if defined(QUIREL_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) CountedLines count_avx2(std::string_view bytes, char before, std::size_t most) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  CountedLines counted;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  char first[33];
  first[0] = before;
  for (std::size_t at = 0; at + line_step <= n; at += line_step) {
    __m256i counters = _mm256_setzero_si256();
    __m256i lone = _mm256_setzero_si256();
    for (std::size_t i = at; i < at + line_step; i += 32) {
      __m256i here, in_front;
      if (i == 0) {
        std::memcpy(first + 1, p, 32);
        here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 1));
        in_front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
      } else {
        here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        in_front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
      }
      __m256i is_lf = _mm256_cmpeq_epi8(here, lf);
      counters = _mm256_sub_epi8(counters, is_lf);
      lone = _mm256_or_si256(lone, _mm256_andnot_si256(_mm256_cmpeq_epi8(in_front, cr), is_lf));
    }
    if (_mm256_movemask_epi8(lone) != 0) break;
    __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    std::size_t lines = static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
    if (lines >= most - counted.lines) break;
    counted.lines += lines;
    counted.bytes = at + line_step;
  }
  return counted;
}

__attribute__((target("avx2"))) std::size_t find_either_avx2(std::string_view bytes, char a, char b) {
  const __m256i as = _mm256_set1_epi8(a);
  const __m256i bs = _mm256_set1_epi8(b);
  auto hits_at = [&](std::size_t at) __attribute__((target("avx2"))) {
    __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + at));
    return _mm256_or_si256(_mm256_cmpeq_epi8(here, as), _mm256_cmpeq_epi8(here, bs));
  };
  std::size_t i = 0;
  // Four vectors a round while nothing is found, then one at a time.
  for (; i + 128 <= bytes.size(); i += 128) {
    __m256i any = _mm256_or_si256(_mm256_or_si256(hits_at(i), hits_at(i + 32)),
                                  _mm256_or_si256(hits_at(i + 64), hits_at(i + 96)));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  for (; i + 32 <= bytes.size(); i += 32) {
    unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(hits_at(i)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
  }
  for (; i < bytes.size(); ++i)
    if (bytes[i] == a || bytes[i] == b) break;
  return i;
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

#if defined(__SSE2__)
CountedLines count_sse2(std::string_view bytes, char before, std::size_t most) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  CountedLines counted;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  char first[17];
  first[0] = before;
  for (std::size_t at = 0; at + line_step <= n; at += line_step) {
    __m128i counters = _mm_setzero_si128();
    __m128i lone = _mm_setzero_si128();
    for (std::size_t i = at; i < at + line_step; i += 16) {
      __m128i here, in_front;
      if (i == 0) {
        std::memcpy(first + 1, p, 16);
        here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 1));
        in_front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
      } else {
        here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        in_front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
      }
      __m128i is_lf = _mm_cmpeq_epi8(here, lf);
      counters = _mm_sub_epi8(counters, is_lf);
      lone = _mm_or_si128(lone, _mm_andnot_si128(_mm_cmpeq_epi8(in_front, cr), is_lf));
    }
    if (_mm_movemask_epi8(lone) != 0) break;
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    std::size_t lines = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    if (lines >= most - counted.lines) break;
    counted.lines += lines;
    counted.bytes = at + line_step;
  }
  return counted;
}
#endif

// The same a byte at a time, written without branches inside a step so that
// the compiler can widen it.
CountedLines count_bytes(std::string_view bytes, char before, std::size_t most) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  CountedLines counted;
  for (std::size_t at = 0; at + line_step <= n; at += line_step) {
    std::size_t lines = 0;
    unsigned lone = 0;
    for (std::size_t i = at; i < at + line_step; ++i) {
      unsigned is_lf = p[i] == '\n';
      lines += is_lf;
      lone |= is_lf & ((i == 0 ? before : p[i - 1]) != '\r');
    }
    if (lone || lines >= most - counted.lines) break;
    counted.lines += lines;
    counted.bytes = at + line_step;
  }
  return counted;
}

}  // namespace

std::size_t find_either(std::string_view bytes, char a, char b) {
#if defined(QUIREL_HAVE_AVX2_PATH)
  if (has_avx2()) return find_either_avx2(bytes, a, b);
#endif
  // Where the first of each would be: memchr is fast, and the second search
  // goes no further than the first found.
  const void* first_a = std::memchr(bytes.data(), a, bytes.size());
  std::size_t limit = first_a ? static_cast<std::size_t>(static_cast<const char*>(first_a) - bytes.data()) : bytes.size();
  const void* first_b = std::memchr(bytes.data(), b, limit);
  return first_b ? static_cast<std::size_t>(static_cast<const char*>(first_b) - bytes.data()) : limit;
}

std::vector<LineStepCount> line_step_counts() {
  std::vector<LineStepCount> counts;
#if defined(QUIREL_HAVE_AVX2_PATH)
  if (has_avx2()) counts.push_back(count_avx2);
#endif
#if defined(__SSE2__)
  counts.push_back(count_sse2);
#endif
  counts.push_back(count_bytes);
  return counts;
}

CountedLines count_line_steps(std::string_view bytes, char before, std::size_t most) {
#if defined(QUIREL_HAVE_AVX2_PATH)
  if (has_avx2()) return count_avx2(bytes, before, most);
#endif
#if defined(__SSE2__)
  return count_sse2(bytes, before, most);
#else
  return count_bytes(bytes, before, most);
#endif
}

}  // namespace quirel
