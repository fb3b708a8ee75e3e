/*
 * Computes number * numerator / denominator in 64 bits, so the product cannot overflow before it
 * is rounded.
 */
#include "scaling.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

int vcl::MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = std::int64_t{number} * numerator;
  const std::int64_t divisor = std::llabs(denominator);
  // Rounds the magnitude half up, then restores the sign. For example, 5 * 3 / 2 gives (15 + 1) /
  // 2 = 8, and -5 * 3 / 2 gives -8.
  const std::int64_t magnitude = (std::llabs(product) + divisor / 2) / divisor;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t result = negative ? -magnitude : magnitude;
  return result < INT_MIN || result > INT_MAX ? -1 : static_cast<int>(result);
}
