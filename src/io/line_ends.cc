#include "io/line_ends.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUIREL_HAVE_AVX2_PATH 1
// Not on Windows, where GCC does not keep the stack aligned for 64-byte
// vectors.
#if !defined(_WIN32)
#define QUIREL_HAVE_AVX512_PATH 1
#endif
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace quirel {
namespace {

// The scan goes 64 bytes at a time: a way of scanning gives, for 64 bytes,
// one bit a byte for each LF, each CR and each marked byte; the rest is
// worked out on those bits alike for every way.
struct ChunkBits {
  std::uint64_t lf = 0, cr = 0, mark = 0;
};
constexpr std::size_t chunk = 64;
constexpr std::size_t step = 2 * chunk;

#if defined(QUIREL_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) inline ChunkBits bits_avx2(const char* p, char mark) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  auto bits = [&](char byte) __attribute__((target("avx2"))) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    const std::uint32_t l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const std::uint32_t h = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return std::uint64_t{l} | std::uint64_t{h} << 32;
  };
  return ChunkBits{bits('\n'), bits('\r'), bits(mark)};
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

// Counts a step's LFs in byte counters (a step gives each at most 8) and
// looks for what would stop it at the same time.
__attribute__((target("avx2"))) inline bool step_avx2(const char* p, char mark, std::size_t* lines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i marked = _mm256_set1_epi8(mark);
  __m256i counters = _mm256_setzero_si256();
  __m256i stop = _mm256_setzero_si256();
  for (std::size_t i = 0; i < step; i += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i in_front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    const __m256i is_lf = _mm256_cmpeq_epi8(here, lf);
    counters = _mm256_sub_epi8(counters, is_lf);
    stop = _mm256_or_si256(stop, _mm256_andnot_si256(_mm256_cmpeq_epi8(in_front, cr), is_lf));
    stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(here, marked));
  }
  if (!_mm256_testz_si256(stop, stop)) return false;
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  *lines = static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
  return true;
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                           __builtin_cpu_supports("bmi");
  return avx2;
}
#if defined(QUIREL_HAVE_AVX512_PATH)
// With AVX-512 a vector is a chunk, and its comparisons give the bits at once.
__attribute__((target("avx512f,avx512bw"))) inline ChunkBits bits_avx512(const char* p, char mark) {
  const __m512i here = _mm512_loadu_si512(p);
  return ChunkBits{_mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('\n')),
                   _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('\r')),
                   _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(mark))};
}

__attribute__((target("avx512f,avx512bw,popcnt"))) inline bool step_avx512(const char* p, char mark,
                                                                           std::size_t* lines) {
  std::uint64_t stop = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < step; i += chunk) {
    const __m512i here = _mm512_loadu_si512(p + i);
    const __m512i in_front = _mm512_loadu_si512(p + i - 1);
    const std::uint64_t lf = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('\n'));
    stop |= (lf & ~_mm512_cmpeq_epi8_mask(in_front, _mm512_set1_epi8('\r'))) |
            _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(mark));
    count += static_cast<std::size_t>(std::popcount(lf));
  }
  if (stop != 0) return false;
  *lines = count;
  return true;
}

bool has_avx512() {
  static const bool avx512 = has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return avx512;
}
#endif
#endif

#if defined(__SSE2__)
inline ChunkBits bits_sse2(const char* p, char mark) {
  __m128i v[4];
  for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  auto bits = [&](char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t all = 0;
    for (int i = 0; i < 4; ++i)
      all |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], wanted)))} << (16 * i);
    return all;
  };
  return ChunkBits{bits('\n'), bits('\r'), bits(mark)};
}
#endif

#if defined(__aarch64__)
inline ChunkBits bits_neon(const char* p, char mark) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(p);
  const uint8x16_t v[4] = {vld1q_u8(u), vld1q_u8(u + 16), vld1q_u8(u + 32), vld1q_u8(u + 48)};
  static const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t weight = vld1q_u8(weights);
  auto bits = [&](char byte) {
    const uint8x16_t wanted = vdupq_n_u8(static_cast<uint8_t>(byte));
    uint8x16_t t[4];
    for (int i = 0; i < 4; ++i) t[i] = vandq_u8(vceqq_u8(v[i], wanted), weight);
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(t[0], t[1]), vpaddq_u8(t[2], t[3]));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  };
  return ChunkBits{bits('\n'), bits('\r'), bits(mark)};
}
#endif


#if defined(__SSE2__)
inline bool step_sse2(const char* p, char mark, std::size_t* lines) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i marked = _mm_set1_epi8(mark);
  __m128i counters = _mm_setzero_si128();
  __m128i stop = _mm_setzero_si128();
  for (std::size_t i = 0; i < step; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i in_front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    const __m128i is_lf = _mm_cmpeq_epi8(here, lf);
    counters = _mm_sub_epi8(counters, is_lf);
    stop = _mm_or_si128(stop, _mm_andnot_si128(_mm_cmpeq_epi8(in_front, cr), is_lf));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(here, marked));
  }
  if (_mm_movemask_epi8(stop) != 0) return false;
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  *lines = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  return true;
}
#endif

// Without vectors, a step goes eight bytes at a time in a 64-bit word: the
// high bit of each byte that equals a wanted byte is found by arithmetic, and
// the LFs are counted in the bytes of a word. Little-endian processors only:
// the byte in front is the one below in the word.
constexpr std::uint64_t byte_ones = 0x0101010101010101u;

inline std::uint64_t high_bit_where(std::uint64_t word, char byte) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ (byte_ones * static_cast<unsigned char>(byte));
  return ~(((x & low7) + low7) | x | low7);
}

// The high bits of the bytes of `high` (as high_bit_where gives them), one
// bit a byte, the first byte lowest.
inline std::uint64_t packed_high_bits(std::uint64_t high) { return ((high >> 7) * 0x0102040810204080u) >> 56; }

inline ChunkBits bits_words(const char* p, char mark) {
  ChunkBits b;
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < chunk; ++i) {
      b.lf |= std::uint64_t{p[i] == '\n'} << i;
      b.cr |= std::uint64_t{p[i] == '\r'} << i;
      b.mark |= std::uint64_t{p[i] == mark} << i;
    }
  } else {
    for (std::size_t i = 0; i < chunk / 8; ++i) {
      std::uint64_t word;
      std::memcpy(&word, p + 8 * i, 8);
      b.lf |= packed_high_bits(high_bit_where(word, '\n')) << (8 * i);
      b.cr |= packed_high_bits(high_bit_where(word, '\r')) << (8 * i);
      b.mark |= packed_high_bits(high_bit_where(word, mark)) << (8 * i);
    }
  }
  return b;
}

inline bool step_words(const char* p, char mark, std::size_t* lines) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    std::uint64_t stop = 0, counters = 0;
    std::uint64_t cr_carry = p[-1] == '\r' ? 0x80u : 0;
    for (std::size_t i = 0; i < step; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t lf = high_bit_where(word, '\n');
      const std::uint64_t cr = high_bit_where(word, '\r');
      stop |= (lf & ~(cr << 8 | cr_carry)) | high_bit_where(word, mark);
      cr_carry = cr >> 56;
      counters += lf >> 7;  // each byte counts to at most step / 8
    }
    if (stop != 0) return false;
    *lines = static_cast<std::size_t>((counters * byte_ones) >> 56);
    return true;
  }
}

// The bits below the lowest one set in `x` (all for 0).
std::uint64_t below_lowest(std::uint64_t x) { return x == 0 ? ~std::uint64_t{0} : (x & (~x + 1)) - 1; }

// The offset after the highest bit set in `x`, which is not 0.
std::size_t after_highest(std::uint64_t x) { return chunk - static_cast<std::size_t>(std::countl_zero(x)); }

// A way of scanning may also go through a step of 256 bytes at once: true,
// with its LFs counted into *lines, when the step holds no marked byte and
// no LF without a CR in front (the byte in front of the step is read too).
using Step = bool (*)(const char* p, char mark, std::size_t* lines);

// The start of the line that the last LF of the `size` bytes at `p` ends,
// for bytes that hold one.
std::size_t after_last_lf(const char* p, std::size_t size) {
  while (p[size - 1] != '\n') --size;
  return size;
}

// Inlined into each way of scanning, so that its bits are worked out with
// the processor's instructions that way was built for.
template <ChunkBits (*Bits)(const char*, char), Step Steps>
__attribute__((always_inline)) inline ScannedLines scan_with(std::string_view bytes, char before, std::size_t most,
                                                             char mark, std::vector<MarkedByte>* marks) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t lines = 0;
  std::size_t line_start = 0;  // of the line the scan has reached
  // After steps gone through at once, the last LF is in the step from here.
  std::size_t last_lf_step = SIZE_MAX;
  auto find_line_start = [&] {
    if (last_lf_step == SIZE_MAX) return;
    line_start = last_lf_step + after_last_lf(p + last_lf_step, step);
    last_lf_step = SIZE_MAX;
  };
  const std::size_t marks_before = marks ? marks->size() : 0;
  std::size_t at = 0;
  while (at < n && lines < most) {
    if constexpr (Steps != nullptr) {
      std::size_t step_lines = 0;
      if (at > 0 && n - at >= step && Steps(p + at, mark, &step_lines) && step_lines < most - lines) {
        if (step_lines > 0) last_lf_step = at;
        lines += step_lines;
        at += step;
        continue;
      }
    }
    // Chunk by chunk through the step that holds something to look at.
    const std::size_t step_end = std::min(n, at + step);
    bool last = false;
    for (; at < step_end && !last; at += chunk) {
      ChunkBits b;
      if (n - at >= chunk) {
        b = Bits(p + at, mark);
      } else {
        char room[chunk] = {};
        std::memcpy(room, p + at, n - at);
        b = Bits(room, mark);
        const std::uint64_t in_bytes = (std::uint64_t{1} << (n - at)) - 1;
        b.lf &= in_bytes;
        b.cr &= in_bytes;
        b.mark &= in_bytes;
      }
      const std::uint64_t cr_in_front = b.cr << 1 | ((at == 0 ? before : p[at - 1]) == '\r');
      // The lines end before a LF alone, and at the line end that makes `most`.
      const std::uint64_t lone = b.lf & ~cr_in_front;
      last = lone != 0;
      std::uint64_t lf = b.lf & below_lowest(lone);
      const std::size_t wanted = most - lines;
      if (static_cast<std::size_t>(std::popcount(lf)) >= wanted) {
        std::uint64_t rest = lf;
        for (std::size_t k = 1; k < wanted; ++k) rest &= rest - 1;
        const std::uint64_t wanted_end = rest & (~rest + 1);
        lf &= wanted_end | (wanted_end - 1);
        last = true;
      }
      if (marks && b.mark != 0) {
        find_line_start();
        for (std::uint64_t m = b.mark; m != 0; m &= m - 1) {
          const int bit = std::countr_zero(m);
          const std::uint64_t ends_before = lf & ((std::uint64_t{1} << bit) - 1);
          marks->push_back(MarkedByte{at + static_cast<std::size_t>(bit),
                                      lines + static_cast<std::size_t>(std::popcount(ends_before)),
                                      ends_before ? at + after_highest(ends_before) : line_start});
        }
      }
      if (lf != 0) {
        line_start = at + after_highest(lf);
        last_lf_step = SIZE_MAX;
      }
      lines += static_cast<std::size_t>(std::popcount(lf));
    }
    if (last) break;
  }
  find_line_start();
  // Marks on a line not scanned whole are not the scan's.
  if (marks)
    while (marks->size() > marks_before && marks->back().at >= line_start) marks->pop_back();
  return ScannedLines{line_start, lines};
}

#if defined(QUIREL_HAVE_AVX512_PATH)
__attribute__((target("avx512f,avx512bw,avx2,popcnt,bmi"))) ScannedLines scan_avx512(
    std::string_view bytes, char before, std::size_t most, char mark, std::vector<MarkedByte>* marks) {
  return scan_with<bits_avx512, step_avx512>(bytes, before, most, mark, marks);
}
#endif
#if defined(QUIREL_HAVE_AVX2_PATH)

// Every processor with AVX2 counts bits in one instruction as well.
__attribute__((target("avx2,popcnt,bmi"))) ScannedLines scan_avx2(std::string_view bytes, char before,
                                                                       std::size_t most, char mark,
                                                                       std::vector<MarkedByte>* marks) {
  return scan_with<bits_avx2, step_avx2>(bytes, before, most, mark, marks);
}
#endif
#if defined(__SSE2__)
ScannedLines scan_sse2(std::string_view bytes, char before, std::size_t most, char mark,
                       std::vector<MarkedByte>* marks) {
  return scan_with<bits_sse2, step_sse2>(bytes, before, most, mark, marks);
}
#endif
#if defined(__aarch64__)
ScannedLines scan_neon(std::string_view bytes, char before, std::size_t most, char mark,
                       std::vector<MarkedByte>* marks) {
  return scan_with<bits_neon, nullptr>(bytes, before, most, mark, marks);
}
#endif
ScannedLines scan_bytes(std::string_view bytes, char before, std::size_t most, char mark,
                        std::vector<MarkedByte>* marks) {
  return scan_with<bits_words, step_words>(bytes, before, most, mark, marks);
}

}  // namespace

ScannedLines scan_lines(std::string_view bytes, char before, std::size_t most, char mark,
                        std::vector<MarkedByte>* marks) {
#if defined(QUIREL_HAVE_AVX512_PATH)
  if (has_avx512()) return scan_avx512(bytes, before, most, mark, marks);
#endif
#if defined(QUIREL_HAVE_AVX2_PATH)
  if (has_avx2()) return scan_avx2(bytes, before, most, mark, marks);
#endif
#if defined(__SSE2__)
  return scan_sse2(bytes, before, most, mark, marks);
#elif defined(__aarch64__)
  return scan_neon(bytes, before, most, mark, marks);
#else
  return scan_bytes(bytes, before, most, mark, marks);
#endif
}

std::vector<LineScan> line_scans() {
  std::vector<LineScan> scans;
#if defined(QUIREL_HAVE_AVX512_PATH)
  if (has_avx512()) scans.push_back(scan_avx512);
#endif
#if defined(QUIREL_HAVE_AVX2_PATH)
  if (has_avx2()) scans.push_back(scan_avx2);
#endif
#if defined(__SSE2__)
  scans.push_back(scan_sse2);
#endif
#if defined(__aarch64__)
  scans.push_back(scan_neon);
#endif
  scans.push_back(scan_bytes);
  return scans;
}

std::size_t start_of_line(std::string_view bytes, std::size_t lines, const std::vector<MarkedByte>& marks) {
  // From the last mark on a line up to the one wanted, where its line begins.
  auto after = std::upper_bound(marks.begin(), marks.end(), lines,
                                [](std::size_t wanted, const MarkedByte& m) { return wanted < m.line; });
  std::size_t line = 0, at = 0;
  if (after != marks.begin()) {
    line = std::prev(after)->line;
    at = std::prev(after)->line_start;
  }
  for (; line < lines; ++line) {
    const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (!lf) return bytes.size();
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
  }
  return at;
}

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

}  // namespace quirel
