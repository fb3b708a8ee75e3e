#include "psr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ostream>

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

// Every byte as two lower-case hex digits: a word is written with two
// look-ups rather than four.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (int i = 0; i < 256; ++i) {
    pairs[2 * i] = kDigits[i >> 4];
    pairs[2 * i + 1] = kDigits[i & 0xF];
  }
  return pairs;
}();

// Writes 4 lower-case hex digits at `at`; returns the end.
char* PutHex4(char* at, uint16_t value) {
  std::memcpy(at, &kHexPairs[2 * (value >> 8)], 2);
  std::memcpy(at + 2, &kHexPairs[2 * (value & 0xFF)], 2);
  return at + 4;
}

// Every pair of characters, as a native 16-bit load reads them: the byte
// their two hex digits make, or -1 when either is not a hex digit.
// Filled when the library loads: a compile-time table this size is past
// what some compilers will evaluate.
const auto kHexPairValues = [] {
  constexpr bool kLittle = std::endian::native == std::endian::little;
  std::array<int16_t, 1 << 16> values{};
  for (int i = 0; i < (1 << 16); ++i) {
    const int first = kHexValues[kLittle ? i & 0xFF : i >> 8];
    const int second = kHexValues[kLittle ? i >> 8 : i & 0xFF];
    values[i] = static_cast<int16_t>(first < 0 || second < 0 ? -1 : first << 4 | second);
  }
  return values;
}();

// The value of the 4 hex digits at `at`, or -1 when any of the 4 characters
// is not one. Two look-ups where a digit at a time would take four: every
// word of a store is read through here.
inline int32_t Hex4At(const char* at) {
  uint16_t first;
  uint16_t second;
  std::memcpy(&first, at, 2);
  std::memcpy(&second, at + 2, 2);
  const int32_t high = kHexPairValues[first];
  const int32_t low = kHexPairValues[second];
  return (high | low) < 0 ? -1 : high << 8 | low;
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

// Reads the words into `words`, which has room for the most a value may
// hold, and sets `count`. Plain stores and a local count let the loop stay in
// registers, as push_back's would not.
std::optional<Failure> ParseWords(std::string_view line, std::size_t i, uint16_t* words,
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

constexpr std::size_t kKeyCount = std::size_t{1} << 16;
constexpr std::size_t kBitsPerMark = 64;

}  // namespace

// Fills a PsrKeys line by line. Stores come in key order, so each key only
// has to be above the last one; a marks table for duplicates is set up only
// for a file whose keys come in some other order, which is then sorted once.
// The words go straight into the keys' block, which is kept room enough for
// the longest value ahead of the last word: no scratch copy, and no capacity
// check per word.
class PsrReader {
 public:
  // `keys` is empty.
  explicit PsrReader(PsrKeys& keys) : keys_(keys) {}

  // A line in the canonical form WritePsr writes, read in one pass. Returns
  // where the next line starts; null when the line is in any other form or
  // its key is a duplicate, and then nothing has changed: the general reader
  // takes the line again and finds any fault.
  const char* CanonicalLine(const char* at, const char* end) {
    if (end - at < 7 || at[0] != '&' || at[5] != ' ' || at[6] != '=') return nullptr;
    const int32_t key = Hex4At(at + 1);
    if (key < 0) return nullptr;
    at += 7;
    uint16_t* const words = Room();
    uint16_t* word = words;
    // A line with more words than a value may hold is left to the general reader.
    const char* const stop = at + 5 * std::min(static_cast<std::size_t>(end - at) / 5, kMaxWordsPerKey);
    for (; at != stop && *at == ' '; at += 5) {
      const int32_t value = Hex4At(at + 1);
      if (value < 0) return nullptr;
      *word++ = static_cast<uint16_t>(value);
    }
    const char* next = end;
    if (at != end) {
      if (*at != '\n') return nullptr;
      next = at + 1;
    }
    if (!Claim(static_cast<uint16_t>(key))) return nullptr;
    Add(static_cast<uint16_t>(key), static_cast<std::size_t>(word - words));
    return next;
  }

  std::optional<Failure> Line(std::string_view line) {
    const std::size_t i = SkipBlanks(line, 0);
    if (i == line.size()) return std::nullopt;
    if (line[i] == '&') return Entry(line, i);
    if (line[i] == '/') return ParseComment(line, i);
    return Unexpected(line, i);
  }

  // Once every line is in.
  void Finish() {
    keys_.words_.resize(static_cast<std::size_t>(word_at_ - keys_.words_.data()));
    keys_.index_.resize(static_cast<std::size_t>(slot_at_ - keys_.index_.data()));
    if (in_order_) return;
    std::sort(keys_.index_.begin(), keys_.index_.end(),
              [](const PsrKeys::Slot& a, const PsrKeys::Slot& b) { return a.key < b.key; });
  }

 private:
  // `ampersand` is the offset of the '&' that starts the entry.
  std::optional<Failure> Entry(std::string_view line, std::size_t ampersand) {
    std::size_t i = ampersand + 1;
    uint16_t key = 0;
    if (auto failure = ReadHex(line, i, key)) return failure;
    if (i == ampersand + 1) return Expected(line, i, "expected hex key after '&'");
    if (!Claim(key)) return Failure{ampersand, "duplicate key " + Hex4(key)};
    i = SkipBlanks(line, i);
    if (i == line.size() || line[i] != '=') return Expected(line, i, "expected '='");
    std::size_t count = 0;
    if (auto failure = ParseWords(line, i + 1, Room(), count)) return failure;
    Add(key, count);
    return std::nullopt;
  }

  // Where the next value's words go, with room for the most a value may hold.
  uint16_t* Room() {
    if (static_cast<std::size_t>(word_end_ - word_at_) < kMaxWordsPerKey) {
      PsrKeys::Words& words = keys_.words_;
      const auto used = static_cast<std::size_t>(word_at_ - words.data());
      words.resize(std::max({2 * words.size(), used + kMaxWordsPerKey, words.capacity()}));
      word_at_ = words.data() + used;
      word_end_ = words.data() + words.size();
    }
    return word_at_;
  }

  // Whether `key` is new to this file; from now on it is not.
  bool Claim(uint16_t key) {
    if (in_order_) {
      if (key > last_key_) {
        last_key_ = key;
        return true;
      }
      in_order_ = false;
      marks_.assign(kKeyCount / kBitsPerMark, 0);
      for (const PsrKeys::Slot* slot = keys_.index_.data(); slot != slot_at_; ++slot) Mark(slot->key);
    }
    if ((marks_[key / kBitsPerMark] >> (key % kBitsPerMark) & 1) != 0) return false;
    Mark(key);
    return true;
  }

  void Mark(uint16_t key) { marks_[key / kBitsPerMark] |= uint64_t{1} << (key % kBitsPerMark); }

  // The key's words are the `count` at Room().
  void Add(uint16_t key, std::size_t count) {
    if (slot_at_ == slot_end_) {
      PsrKeys::Index& index = keys_.index_;
      const std::size_t used = index.size();
      index.resize(std::max({2 * used, std::size_t{1024}, index.capacity()}));
      slot_at_ = index.data() + used;
      slot_end_ = index.data() + index.size();
    }
    // A 16 MiB file holds fewer than 2^32 words.
    *slot_at_++ = {static_cast<uint32_t>(word_at_ - keys_.words_.data()), static_cast<uint32_t>(count), key};
    word_at_ += count;
  }

  PsrKeys& keys_;
  // Both blocks are filled through pointers, up to their ends: the rest of
  // each is room. No capacity check per word, nor per key beyond these.
  PsrKeys::Slot* slot_at_ = nullptr;
  PsrKeys::Slot* slot_end_ = nullptr;
  uint16_t* word_at_ = nullptr;
  uint16_t* word_end_ = nullptr;
  bool in_order_ = true;
  int32_t last_key_ = -1;       // while in order
  std::vector<uint64_t> marks_;  // by key, once out of order
};

ParseResult ParsePsr(std::string_view text) {
  ParseResult result;
  PsrReader reader(result.keys);
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  const char* at = text.data();
  const char* const end = at + text.size();
  for (int line_number = 1; at != end; ++line_number) {
    if (const char* next = reader.CanonicalLine(at, end)) {
      at = next;
      continue;
    }
    const auto* newline =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    std::string_view line(at, static_cast<std::size_t>((newline != nullptr ? newline : end) - at));
    if (newline != nullptr) {
      at = newline + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
    } else {
      at = end;
    }
    if (auto failure = reader.Line(line)) {
      result.keys.Clear();
      result.error =
          PsrError{line_number, static_cast<int>(failure->offset + 1), std::move(failure->message)};
      return result;
    }
  }
  reader.Finish();
  return result;
}

std::string FormatError(const PsrError& error) {
  return std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
}

std::ostream& operator<<(std::ostream& out, const PsrKeys& keys) { return out << WritePsr(keys); }

void WritePsr(const PsrKeys& keys, std::string& out) {
  constexpr std::size_t kEntryChars = sizeof "&hhhh =\n" - 1;
  constexpr std::size_t kWordChars = sizeof " hhhh" - 1;
  std::size_t size = 0;
  for (const auto& [key, words] : keys) size += kEntryChars + kWordChars * words.size();

  // Filled through a pointer: appending a character at a time checks the
  // capacity each time, and a store has millions of them.
  // Whatever `out` held is written over, not cleared first.
  out.resize(size);
  char* at = out.data();
  for (const auto& [key, words] : keys) {
    *at = '&';
    at = PutHex4(at + 1, key);
    std::memcpy(at, " =", 2);
    at += 2;
    for (uint16_t word : words) {
      *at = ' ';
      at = PutHex4(at + 1, word);
    }
    *at++ = '\n';
  }
}

std::string WritePsr(const PsrKeys& keys) {
  std::string out;
  WritePsr(keys, out);
  return out;
}

std::string FormatWords(std::span<const uint16_t> words) {
  std::string out;
  for (uint16_t word : words) {
    if (!out.empty()) out += ' ';
    AppendHex4(out, word);
  }
  return out;
}

}  // namespace testengine
