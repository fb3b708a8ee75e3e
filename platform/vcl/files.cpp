#include <sys/stat.h>

#include <string>

#include "vcl.h"

UnicodeString ExtractFileName(const UnicodeString& FileName) {
#ifdef _WIN32
  const std::size_t separator = FileName.find_last_of(u"\\:");
#else
  const std::size_t separator = FileName.find_last_of(u'/');
#endif
  return separator == UnicodeString::npos ? FileName : FileName.substr(separator + 1);
}

bool FileExists(const UnicodeString& FileName) {
  const std::string path = ansi::ToUtf8(FileName);
  // A NUL would cut the name short and test another file.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}
