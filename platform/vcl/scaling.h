// The arithmetic of display scales, as Win32 does it.
#pragma once

namespace vcl {

// number * numerator / denominator, rounded half away from zero as the Win32
// function of that name rounds; -1 when the denominator is 0 or the result
// does not fit.
int MulDiv(int number, int numerator, int denominator);

}  // namespace vcl
