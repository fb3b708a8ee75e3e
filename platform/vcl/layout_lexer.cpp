/*
 * Splits a layout description into words, numbers, strings and one-character symbols, counting
 * lines for error messages. A parser reads tokens through Next and may look one ahead with Peek,
 * which scans and keeps a token that the next Next hands over. Token texts are views into the
 * layout text, so that text must outlive them. Errors throw Exception through Fail, naming the
 * file and the line.
 */
#include "layout_lexer.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace vcl::layout {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c) || c == '.'; }  // '.' for "Font.Name"

}  // namespace

void Fail(std::string_view file, int line, std::string_view what, std::string_view name) {
  std::string message(file);
  // A line of 0 or less is left out, giving "layout.txt: what" instead of "layout.txt:3: what".
  if (line > 0) message += ':' + std::to_string(line);
  message += ": ";
  message += what;
  if (!name.empty()) {
    message += " '";
    message += name;
    message += '\'';
  }
  throw Exception(ansi::FromUtf8(message));
}

// Most texts are ASCII; they need no conversion.
UnicodeString Widen(std::string_view utf8) {
  // Any byte of 0x80 or above sends the whole text through UTF-8 decoding; otherwise each byte
  // becomes one UTF-16 unit.
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) return ansi::FromUtf8(utf8);
  }
  return UnicodeString(utf8.begin(), utf8.end());
}

Lexer::Lexer(const LayoutText& layout) : file_(layout.FileName), text_(layout.Text) {
  if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // some editors begin UTF-8 files with a byte order mark
}

Token Lexer::Next() {
  if (peeked_) {
    peeked_ = false;
    // Hands over the peeked token and clears the flag, so the following call scans again.
    return std::move(peek_);
  }
  return Scan();
}

const Token& Lexer::Peek() {
  if (!peeked_) {
    peek_ = Scan();
    peeked_ = true;
  }
  return peek_;
}

Token Lexer::Scan() {
  SkipBlanks();
  Token token;
  token.line = line_;
  // At the end of the text the token keeps its default kind.
  if (pos_ == text_.size()) {
    token.text = "end of file";  // for messages only
    return token;
  }
  const std::size_t start = pos_;
  const char c = text_[pos_];
  if (IsWordStart(c)) {
    token.kind = TokenKind::Word;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
  } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
    token.kind = TokenKind::Number;
    token.number = ScanNumber();
  } else if (c == '\'' || c == '#') {
    token.kind = TokenKind::String;
    token.string = ScanString();
  } else {
    token.kind = TokenKind::Symbol;
    ++pos_;
  }
  token.text = text_.substr(start, pos_ - start);
  return token;
}

void Lexer::SkipBlanks() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    // Only a newline advances the line count; a '\r' is skipped like a blank.
    if (c == '\n') {
      ++line_;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return;
    }
    ++pos_;
  }
}

int Lexer::ScanNumber() {
  const std::size_t start = pos_;
  if (text_[pos_] == '-') ++pos_;
  while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  const std::string_view digits = text_.substr(start, pos_ - start);
  int value = 0;
  // from_chars fails on values outside int, so 99999999999 is reported as a bad number rather than
  // wrapped.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
    Fail(file_, line_, "bad number", digits);
  }
  return value;
}

// Quoted runs and #codes written without space between them are one string.
UnicodeString Lexer::ScanString() {
  UnicodeString text;
  // For example 'a'#13#10'b' is one string of four characters; a blank between the parts ends the
  // string.
  while (pos_ < text_.size()) {
    if (text_[pos_] == '\'') {
      ScanQuoted(text);
    } else if (text_[pos_] == '#') {
      ScanCharacterCode(text);
    } else {
      break;
    }
  }
  return text;
}

// 'it''s' is "it's"; the bytes between the quotes are UTF-8.
void Lexer::ScanQuoted(UnicodeString& text) {
  ++pos_;
  while (true) {
    const std::size_t end = text_.find_first_of("'\n", pos_);
    // A string may not run past the end of its line or of the text.
    if (end == std::string_view::npos || text_[end] == '\n') Fail(file_, line_, "unterminated string", "");
    text += Widen(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    // A quote straight after the closing one is a doubled quote: one is kept and the run goes on.
    if (pos_ == text_.size() || text_[pos_] != '\'') return;
    text += u'\'';
    ++pos_;
  }
}

// #65281 is U+FF01. Surrogates written as two codes pair up as they stand.
void Lexer::ScanCharacterCode(UnicodeString& text) {
  const std::size_t start = ++pos_;
  while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
  const std::string_view digits = text_.substr(start, pos_ - start);
  std::uint32_t code = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // A '#' with no digits, a code beyond U+10FFFF or one too long to parse fails, the message
  // showing the '#' with its digits.
  if (digits.empty() || parsed.ec != std::errc() || code > 0x10FFFF) {
    Fail(file_, line_, "bad character code", text_.substr(start - 1, pos_ - start + 1));
  }
  ansi::AppendUtf16(text, code);
}

}  // namespace vcl::layout
