// The window library's system utilities: its exception base, file names and
// the user's number format.
#pragma once

#include <exception>
#include <string>

#include "ansi.h"

// The base of the window library's exceptions.
class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message);
  const char* what() const noexcept override;

  UnicodeString Message;

 private:
  std::string utf8_;
};

// The part after the last path separator of this platform (and drive colon on Windows).
UnicodeString ExtractFileName(const UnicodeString& FileName);
// True for an existing entry that is not a directory.
bool FileExists(const UnicodeString& FileName);
// The first character of the user's decimal symbol, or a full stop when the
// locale gives none.
char16_t UserDecimalSeparator();
