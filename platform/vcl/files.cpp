/*
 * Splits a file name from its path and tests whether a path names an existing file that is not a
 * folder, using Win32 on Windows and stat elsewhere.
 */
#ifdef _WIN32
#include "windows_api.h"
#else
#include <sys/stat.h>
#endif

#include <string>

#include "vcl.h"

UnicodeString ExtractFileName(const UnicodeString& FileName) {
#ifdef _WIN32
  // On Windows a drive colon also ends the folder part, so "C:a.txt" gives "a.txt"; with no
  // separator the whole name is returned.
  const std::size_t separator = FileName.find_last_of(u"\\:");
#else
  const std::size_t separator = FileName.find_last_of(u'/');
#endif
  return separator == UnicodeString::npos ? FileName : FileName.substr(separator + 1);
}

bool FileExists(const UnicodeString& FileName) {
  // A NUL would cut the name short and test another file.
  if (FileName.empty() || FileName.find(u'\0') != UnicodeString::npos) return false;
#ifdef _WIN32
  const std::wstring path(FileName.begin(), FileName.end());
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
  const std::string path = ansi::ToUtf8(FileName);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
#endif
}
