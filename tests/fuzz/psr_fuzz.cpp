// Any bytes into the .psr reader. It must not crash, and what it accepts
// must survive the writer: the written text parses to the same keys, and
// writing those again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "psr.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const testengine::ParseResult parsed = testengine::ParsePsr(text);
  if (parsed.error) {
    // One error rejects the whole file, and it points into the text.
    Require(parsed.keys.empty());
    Require(parsed.error->line >= 1 && parsed.error->column >= 1);
    Require(static_cast<std::size_t>(parsed.error->column) <= size + 1);
    Require(!parsed.error->message.empty());
    return 0;
  }
  for (const auto& [key, words] : parsed.keys) Require(words.size() <= testengine::kMaxWordsPerKey);

  const std::string written = testengine::WritePsr(parsed.keys);
  const testengine::ParseResult again = testengine::ParsePsr(written);
  Require(!again.error && again.keys == parsed.keys);
  Require(testengine::WritePsr(again.keys) == written);
  return 0;
}
