#include "common/expected.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace tbp;

TEST(Expected, HoldsTheValueOrTheError) {
  const Expected<std::string, int> value = std::string("text");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "text");

  const Expected<std::string, int> error = Unexpected{7};
  ASSERT_FALSE(error);
  EXPECT_EQ(error.Error(), 7);

  // A value and an error of the same type stay apart.
  const Expected<int, int> sameValue = 3;
  const Expected<int, int> sameError = Unexpected{3};
  EXPECT_TRUE(sameValue.HasValue());
  EXPECT_FALSE(sameError.HasValue());
}
