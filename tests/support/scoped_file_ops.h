// A test's FileOps in the simulated library, taken out again however the
// scope is left, a failed ASSERT included, so that the next test meets the
// real operations.
#pragma once

#include "file_io.h"

namespace tarvelle::test {

class ScopedFileOps {
 public:
  explicit ScopedFileOps(const testengine::FileOps& ops) { testengine::SetFileOpsForTest(&ops); }
  ~ScopedFileOps() { testengine::SetFileOpsForTest(nullptr); }
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;
};

// What the call returns, made with the ops in place.
template <typename Call>
auto WithFileOps(const testengine::FileOps& ops, Call&& call) {
  const ScopedFileOps in_place(ops);
  return call();
}

}  // namespace tarvelle::test
