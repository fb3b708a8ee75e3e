// The fonts and brushes the forms are drawn with, made once for each
// distinct font and colour and freed with the cache.
#pragma once

#include <map>
#include <tuple>

#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

class GdiCache {
 public:
  GdiCache() = default;
  ~GdiCache();
  GdiCache(const GdiCache&) = delete;
  GdiCache& operator=(const GdiCache&) = delete;

  HFONT Font(const TFont& font);
  // The system's status bar font at this DPI.
  HFONT StatusFont(int dpi);
  // System colours give the system's own brush, which is never freed.
  HBRUSH Brush(TColor color);

 private:
  using FontKey = std::tuple<UnicodeString, int, int, int>;
  std::map<FontKey, HFONT> fonts_;
  std::map<int, HFONT> status_fonts_;
  std::map<TColor, HBRUSH> brushes_;
};

}  // namespace vcl::win32
