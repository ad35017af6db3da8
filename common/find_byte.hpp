// Finding one byte in a run of bytes, at memchr speed in both builds.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace tbp {

// The first `byte` in [begin, end), or end when there is none, comparing a 32-bit word at a
// time.
inline const char* FindByteWordwise(const char* begin, const char* end, char byte) {
  constexpr std::uint32_t kOnes = 0x01010101u;
  constexpr std::uint32_t kHighs = 0x80808080u;
  const std::uint32_t pattern = kOnes * static_cast<unsigned char>(byte);
  while (begin < end && (reinterpret_cast<std::uintptr_t>(begin) & 3) != 0) {
    if (*begin == byte) return begin;
    ++begin;
  }
  for (; end - begin >= 8; begin += 8) {
    std::uint32_t low, high;
    std::memcpy(&low, begin, 4);
    std::memcpy(&high, begin + 4, 4);
    low ^= pattern;
    high ^= pattern;
    // A word holds the byte when one of its bytes became zero.
    if ((((low - kOnes) & ~low) | ((high - kOnes) & ~high)) & kHighs) break;
  }
  for (; begin < end; ++begin) {
    if (*begin == byte) return begin;
  }
  return end;
}

// The first byte in [begin, end) that is `a` or `b`, or end when there is none, comparing
// 32-bit words, two at a time: one pass for two bytes.
inline const char* FindEitherByteWordwise(const char* begin, const char* end, char a, char b) {
  constexpr std::uint32_t kOnes = 0x01010101u;
  constexpr std::uint32_t kHighs = 0x80808080u;
  const std::uint32_t patternA = kOnes * static_cast<unsigned char>(a);
  const std::uint32_t patternB = kOnes * static_cast<unsigned char>(b);
  while (begin < end && (reinterpret_cast<std::uintptr_t>(begin) & 3) != 0) {
    if (*begin == a || *begin == b) return begin;
    ++begin;
  }
  // A word holds a or b when one of its bytes became zero with either pattern.
  const auto holds = [&](std::uint32_t word) {
    const std::uint32_t withA = word ^ patternA;
    const std::uint32_t withB = word ^ patternB;
    return (((withA - kOnes) & ~withA) | ((withB - kOnes) & ~withB)) & kHighs;
  };
  for (; end - begin >= 8; begin += 8) {
    std::uint32_t low, high;
    std::memcpy(&low, begin, 4);
    std::memcpy(&high, begin + 4, 4);
    if (holds(low) | holds(high)) break;
  }
  for (; begin < end; ++begin) {
    if (*begin == a || *begin == b) return begin;
  }
  return end;
}

// The first `byte` in [begin, end), or end when there is none. glibc's memchr is fast; the
// system memchr that MinGW links (msvcrt) goes a byte at a time, so there the wordwise search
// serves.
inline const char* FindByte(const char* begin, const char* end, char byte) {
#if defined(_WIN32)
  return FindByteWordwise(begin, end, byte);
#else
  const void* found =
      std::memchr(begin, static_cast<unsigned char>(byte), static_cast<std::size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
#endif
}

#if defined(__i386__) || defined(__x86_64__)
// Whether the processor has SSE2: every x86-64 processor has; a 32-bit one is asked (CPUID).
inline bool ProcessorHasSse2() {
#if defined(__SSE2__)
  return true;
#else
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#endif
}

// FindEitherByteWordwise sixteen bytes at a time, for processors with SSE2 (the 32-bit build
// compiles it for them only: it calls it only when ProcessorHasSse2 says so).
__attribute__((target("sse2"))) inline const char* FindEitherByteSse2(const char* begin,
                                                                      const char* end, char a,
                                                                      char b) {
  const __m128i withA = _mm_set1_epi8(a);
  const __m128i withB = _mm_set1_epi8(b);
  for (; end - begin >= 16; begin += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, withA), _mm_cmpeq_epi8(block, withB)));
    if (found != 0) return begin + __builtin_ctz(static_cast<unsigned>(found));
  }
  for (; begin < end; ++begin) {
    if (*begin == a || *begin == b) return begin;
  }
  return end;
}
#else
inline bool ProcessorHasSse2() {
  return false;
}
#endif

// The first byte in [begin, end) that is `a` or `b`, or end when there is none: sixteen bytes at
// a time when `sse2` (the processor has SSE2, which a caller that searches often asks once),
// otherwise a word at a time.
inline const char* FindEitherByte(const char* begin, const char* end, char a, char b,
                                  bool sse2 = ProcessorHasSse2()) {
#if defined(__i386__) || defined(__x86_64__)
  if (sse2) return FindEitherByteSse2(begin, end, a, b);
#endif
  return FindEitherByteWordwise(begin, end, a, b);
}

}  // namespace tbp
