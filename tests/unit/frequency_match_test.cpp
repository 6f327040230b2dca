// When two frequencies count as the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "hw/processor_check.h"

namespace {

TEST(FrequencyMatches, ADifferenceBelowTenMatches) {
    const std::tuple<std::uint32_t, std::uint32_t, int> cases[] = {
        {1000, 1009, 1}, {1000, 1010, 0}, {1010, 1000, 0}, {1009, 1000, 1},
        {2000, 2000, 1}, {0, 9, 1},       {0, 10, 0}};
    for (auto [a, b, match] : cases) EXPECT_EQ(FrequencyMatches(a, b), match) << a << " " << b;
}

}  // namespace
