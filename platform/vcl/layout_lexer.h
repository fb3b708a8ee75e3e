// The tokens of a layout description, handed out one at a time.
#pragma once

#include <string_view>

#include "ansi.h"
#include "forms.h"

namespace vcl::layout {

// Raises Exception as "Unit1.dfm:31: unknown handler 'Button1Clik'"; no line
// for line 0, no quoted name for an empty one.
[[noreturn]] void Fail(std::string_view file, int line, std::string_view what, std::string_view name);

// The UTF-8 text as UTF-16.
UnicodeString Widen(std::string_view utf8);

enum class TokenKind { End, Word, Number, String, Symbol };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // as written
  int line = 0;
  int number = 0;
  UnicodeString string;  // decoded

  bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
};

class Lexer {
 public:
  explicit Lexer(const LayoutText& layout);

  std::string_view File() const { return file_; }

  Token Next();
  const Token& Peek();

 private:
  Token Scan();
  void SkipBlanks();
  int ScanNumber();
  UnicodeString ScanString();
  void ScanQuoted(UnicodeString& text);
  void ScanCharacterCode(UnicodeString& text);

  std::string_view file_;
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token peek_;
  bool peeked_ = false;
};

}  // namespace vcl::layout
