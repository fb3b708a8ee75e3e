#include "psr.h"

#include <array>
#include <cstdio>

namespace testengine {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNulOrCr{"\0\r", 2};
constexpr std::size_t kMaxHexDigits = 4;

constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<int8_t>(10 + i);
    values['A' + i] = static_cast<int8_t>(10 + i);
  }
  return values;
}();

int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }
bool IsHexDigit(char c) { return HexValue(c) >= 0; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Writes 4 lower-case hex digits at `at`; returns the end.
char* PutHex4(char* at, uint16_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = kDigits[(value >> shift) & 0xF];
  return at;
}

void AppendHex4(std::string& out, uint16_t value) {
  char digits[4];
  out.append(digits, PutHex4(digits, value));
}

std::string Hex4(uint16_t value) {
  std::string text;
  AppendHex4(text, value);
  return text;
}

// Room for the longest value, so that a value is gathered without growing.
using Scratch = std::array<uint16_t, kMaxWordsPerKey>;

// A fault within one line; the caller adds the line number.
struct Failure {
  std::size_t offset;
  std::string message;
};

// Names the character at `i` so that invisible faults (NUL, a lone CR, a
// stray BOM) are reported as what they are.
Failure Unexpected(std::string_view line, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(line[i]);
  if (c == '\0') return {i, "NUL byte"};
  if (c == '\r') return {i, "CR without LF"};
  if (line.substr(i).starts_with(kBom)) return {i, "BOM not at start of file"};
  char text[32];
  if (c > ' ' && c < 0x7F) {
    std::snprintf(text, sizeof text, "unexpected character '%c'", c);
  } else {
    std::snprintf(text, sizeof text, "unexpected byte 0x%02x", c);
  }
  return {i, text};
}

// `expectation` unless the character there is one that deserves its own name.
Failure Expected(std::string_view line, std::size_t i, std::string_view expectation) {
  if (i < line.size() && kNulOrCr.find(line[i]) != std::string_view::npos) {
    return Unexpected(line, i);
  }
  return {i, std::string(expectation)};
}

std::size_t SkipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

// Reads the hex digits at `i` (possibly none) into `value`.
std::optional<Failure> ReadHex(std::string_view line, std::size_t& i, uint16_t& value) {
  const std::size_t start = i;
  unsigned result = 0;
  for (; i < line.size() && IsHexDigit(line[i]); ++i) {
    if (i - start == kMaxHexDigits) return Failure{i, "more than 4 hex digits"};
    result = result << 4 | static_cast<unsigned>(HexValue(line[i]));
  }
  value = static_cast<uint16_t>(result);
  return std::nullopt;
}

// `i` is at a '/': the rest of the line must be a comment.
std::optional<Failure> ParseComment(std::string_view line, std::size_t i) {
  if (i + 1 >= line.size() || line[i + 1] != '/') return Unexpected(line, i);
  const std::size_t bad = line.find_first_of(kNulOrCr, i + 2);
  if (bad != std::string_view::npos) return Unexpected(line, bad);
  return std::nullopt;
}

// Reads the words into `words` and sets `count`. Plain stores and a local
// count let the loop stay in registers, as push_back's would not.
std::optional<Failure> ParseWords(std::string_view line, std::size_t i, Scratch& words,
                                  std::size_t& count) {
  std::size_t n = 0;
  while (true) {
    i = SkipBlanks(line, i);
    if (i == line.size()) break;
    if (line[i] == '/') {
      if (auto failure = ParseComment(line, i)) return failure;
      break;
    }
    if (!IsHexDigit(line[i])) return Unexpected(line, i);
    if (n == kMaxWordsPerKey) return Failure{i, "more than 4096 words"};
    uint16_t word = 0;
    if (auto failure = ReadHex(line, i, word)) return failure;
    words[n++] = word;
    if (i < line.size() && !IsBlank(line[i]) && line[i] != '/') return Unexpected(line, i);
  }
  count = n;
  return std::nullopt;
}

// `ampersand` is the offset of the '&' that starts the entry. The words are
// gathered in `scratch` and then copied once: a value grown word by word
// costs several allocations.
std::optional<Failure> ParseEntry(std::string_view line, std::size_t ampersand, PsrKeys& keys,
                                  Scratch& scratch) {
  std::size_t i = ampersand + 1;
  uint16_t key = 0;
  if (auto failure = ReadHex(line, i, key)) return failure;
  if (i == ampersand + 1) return Expected(line, i, "expected hex key after '&'");
  // Stores come in key order, so the hint makes each insertion constant time.
  const std::size_t count = keys.size();
  const auto entry = keys.try_emplace(keys.end(), key);
  if (keys.size() == count) return Failure{ampersand, "duplicate key " + Hex4(key)};
  i = SkipBlanks(line, i);
  if (i == line.size() || line[i] != '=') return Expected(line, i, "expected '='");
  std::size_t words = 0;
  if (auto failure = ParseWords(line, i + 1, scratch, words)) return failure;
  entry->second.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(words));
  return std::nullopt;
}

std::optional<Failure> ParseLine(std::string_view line, PsrKeys& keys, Scratch& scratch) {
  const std::size_t i = SkipBlanks(line, 0);
  if (i == line.size()) return std::nullopt;
  if (line[i] == '&') return ParseEntry(line, i, keys, scratch);
  if (line[i] == '/') return ParseComment(line, i);
  return Unexpected(line, i);
}

}  // namespace

ParseResult ParsePsr(std::string_view text) {
  ParseResult result;
  Scratch scratch;
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  for (int line_number = 1; !text.empty(); ++line_number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    if (auto failure = ParseLine(line, result.keys, scratch)) {
      result.keys.clear();
      result.error =
          PsrError{line_number, static_cast<int>(failure->offset + 1), std::move(failure->message)};
      break;
    }
  }
  return result;
}

std::string FormatError(const PsrError& error) {
  return std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}

std::string WritePsr(const PsrKeys& keys) {
  constexpr std::size_t kEntryChars = sizeof "&hhhh =\n" - 1;
  constexpr std::size_t kWordChars = sizeof " hhhh" - 1;
  std::size_t size = 0;
  for (const auto& [key, words] : keys) size += kEntryChars + kWordChars * words.size();

  // Filled through a pointer: appending a character at a time checks the
  // capacity each time, and a store has millions of them.
  std::string out(size, '\0');
  char* at = out.data();
  for (const auto& [key, words] : keys) {
    *at++ = '&';
    at = PutHex4(at, key);
    *at++ = ' ';
    *at++ = '=';
    for (uint16_t word : words) {
      *at++ = ' ';
      at = PutHex4(at, word);
    }
    *at++ = '\n';
  }
  return out;
}

std::string FormatWords(const std::vector<uint16_t>& words) {
  std::string out;
  for (uint16_t word : words) {
    if (!out.empty()) out += ' ';
    AppendHex4(out, word);
  }
  return out;
}

}  // namespace testengine
