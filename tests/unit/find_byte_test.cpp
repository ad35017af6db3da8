/*
 * Compares the byte searches with memchr and a simple loop on 20000 random ranges. A search
 * returns a pointer to the first match, or the end of the range if there is none. The fixed seed
 * repeats the same rounds on each run, so the round number printed on a failure identifies the
 * case.
 */
#include "common/find_byte.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using tbp::FindByte;
using tbp::FindByteWordwise;
using tbp::FindEitherByte;
using tbp::FindEitherByteWordwise;

// The wordwise searches agree with memchr and a plain loop at every alignment, length and
// position, including bytes above 127 and the zero byte.
TEST(FindByte, AgreesWithMemchr) {
  std::mt19937 random(7);
  std::string buffer(96, '\0');
  for (int round = 0; round < 20000; ++round) {
    for (char& c : buffer) c = static_cast<char>("ab\n\x80\xFF\0\x1A"[random() % 7]);
    // Starts 0 to 7 shift the range across an eight-byte word; start plus length stays below 96,
    // and the length may be 0.
    const std::size_t start = random() % 8;
    const std::size_t length = random() % (buffer.size() - start);
    // The letter z is not in the buffer, so it forces the not-found case.
    const char wanted = "\n\0\x80\xFFz"[random() % 5];
    const char* begin = buffer.data() + start;
    const char* end = begin + length;
    const void* expected = std::memchr(begin, static_cast<unsigned char>(wanted), length);
    const char* want = expected ? static_cast<const char*>(expected) : end;
    ASSERT_EQ(FindByteWordwise(begin, end, wanted), want) << round;
    ASSERT_EQ(FindByte(begin, end, wanted), want) << round;

    const char other = "\x1A\nb\xFF"[random() % 4];
    const char* either = begin;
    while (either != end && *either != wanted && *either != other) ++either;
    ASSERT_EQ(FindEitherByteWordwise(begin, end, wanted, other), either) << round;
    ASSERT_EQ(FindEitherByte(begin, end, wanted, other), either) << round;
    ASSERT_EQ(FindEitherByte(begin, end, wanted, other, false), either) << round;
  }
}
