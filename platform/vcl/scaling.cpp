#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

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
  if (!layout_sizes_) {
    LayoutSizes sizes{CurrentPPI, {}};
    const auto keep = [&sizes](int& value) { sizes.values.push_back({&value, value}); };
    keep(ClientWidth);
    keep(ClientHeight);
    keep(Font.Height);
    for (TControl* control : Controls()) {
      keep(control->Left);
      keep(control->Top);
      keep(control->Width);
      keep(control->Height);
      // Its own font too when it uses the form's: it may stop doing so.
      keep(control->Font.Height);
    }
    layout_sizes_ = std::move(sizes);
  }
  for (const LayoutValue& value : layout_sizes_->values) {
    *value.now = vcl::MulDiv(value.designed, NewPPI, layout_sizes_->ppi);
  }
  CurrentPPI = NewPPI;
}
