// Between tests: the application object as a program starts with it.
#pragma once

#include <memory>

#include "vcl.h"

namespace tarvelle::test {

// Destroys the application object with its forms, and makes a fresh one in
// its place, so that Application stays the same pointer.
inline void ResetApplication() {
  std::destroy_at(Application);
  std::construct_at(Application);
}

}  // namespace tarvelle::test
