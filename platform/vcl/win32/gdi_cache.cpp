/*
 * Creates each font and brush on first request, returns the same handle for the same key
 * afterwards, and deletes all cached handles in the destructor.
 */
#include "gdi_cache.h"

#include "dpi.h"
#include "frame.h"

namespace vcl::win32 {

GdiCache::~GdiCache() {
  for (const auto& [key, font] : fonts_) ::DeleteObject(font);
  for (const auto& [dpi, font] : status_fonts_) ::DeleteObject(font);
  for (const auto& [color, brush] : brushes_) ::DeleteObject(brush);
}

HFONT GdiCache::Font(const TFont& font) {
  // Colour is not in the key, so fonts differing only in colour share one handle; the colour is
  // set on the DC instead.
  const FontKey key{font.Name, font.Height, font.Charset, static_cast<int>(font.Style.bits())};
  auto [entry, created] = fonts_.try_emplace(key, nullptr);
  if (created) {
    const LOGFONTW log = LogFontOf(font);
    entry->second = ::CreateFontIndirectW(&log);
  }
  return entry->second;
}

HFONT GdiCache::StatusFont(int dpi) {
  auto [entry, created] = status_fonts_.try_emplace(dpi, nullptr);
  if (created) {
    const LOGFONTW log = StatusFontAt(dpi);
    entry->second = ::CreateFontIndirectW(&log);
  }
  return entry->second;
}

HBRUSH GdiCache::Brush(TColor color) {
  constexpr TColor kSystem = 0xFF000000;
  // System colours bypass the map: for example, 0xFF000005 gives GetSysColorBrush(5).
  if ((color & kSystem) == kSystem) return ::GetSysColorBrush(static_cast<int>(color & 0xFF));
  auto [entry, created] = brushes_.try_emplace(color, nullptr);
  if (created) entry->second = ::CreateSolidBrush(ColorOf(color));
  return entry->second;
}

}  // namespace vcl::win32
