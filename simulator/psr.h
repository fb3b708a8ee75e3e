// The .psr text format: one `&KEY = WORD WORD ...` entry per line, hex, with
// `//` comments. The reader is strict (the first error rejects the file); the
// writer puts out the one canonical form.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "psr_keys.h"

namespace testengine {

// The keys as WritePsr writes them, for test failure messages.
std::ostream& operator<<(std::ostream& out, const PsrKeys& keys);

// Where the first fault is: 1-based line, and 1-based byte column of the
// offending character (a tab counts as one).
struct PsrError {
  int line = 0;
  int column = 0;
  std::string message;
};

struct ParseResult {
  PsrKeys keys;  // empty when there is an error
  std::optional<PsrError> error;
};

ParseResult ParsePsr(std::string_view text);

// "LINE:COL: message"
std::string FormatError(const PsrError& error);

// One line per key in key order, `&hhhh = hhhh hhhh ...` in lower-case hex,
// LF line ends; an empty value is written as `&hhhh =`.
std::string WritePsr(const PsrKeys& keys);
// The same into `out`, in place of what it held, using its memory.
void WritePsr(const PsrKeys& keys, std::string& out);

// The .psr word form of a value: lower-case 4-digit hex, space-separated.
std::string FormatWords(std::span<const uint16_t> words);

}  // namespace testengine
