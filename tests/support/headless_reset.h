// Between tests on the headless backend.
#pragma once

#include "fresh_application.h"
#include "headless.h"

namespace vcl::test {

// A fresh application object, and a driver that remembers nothing.
inline void ResetHeadless() {
  ResetApplication();
  headless::Forget();
}

}  // namespace vcl::test
