#include <climits>
#include <cstdint>
#include <cstdlib>

#include "vcl.h"

int vcl::MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = std::int64_t{number} * numerator;
  const std::int64_t divisor = std::llabs(denominator);
  const std::int64_t magnitude = (std::llabs(product) + divisor / 2) / divisor;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t result = negative ? -magnitude : magnitude;
  return result < INT_MIN || result > INT_MAX ? -1 : static_cast<int>(result);
}

void TForm::ScaleForPPI(int NewPPI) {
  if (NewPPI <= 0 || NewPPI == CurrentPPI) return;
  const auto scale = [this, NewPPI](int& value) { value = vcl::MulDiv(value, NewPPI, CurrentPPI); };
  scale(ClientWidth);
  scale(ClientHeight);
  scale(Font.Height);
  for (TControl* control : Controls()) {
    scale(control->Left);
    scale(control->Top);
    scale(control->Width);
    scale(control->Height);
    // Its own font too when it uses the form's: it may stop doing so.
    scale(control->Font.Height);
  }
  CurrentPPI = NewPPI;
}
