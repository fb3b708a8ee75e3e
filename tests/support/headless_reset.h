// Between tests on the headless backend.
#pragma once

#include "fresh_application.h"
#include "headless.h"

namespace tarvelle::test {

// A fresh application object, and a driver that remembers nothing.
inline void ResetHeadless() {
  ResetApplication();
  vcl::headless::Forget();
}

}  // namespace tarvelle::test
