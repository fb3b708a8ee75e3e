// Colours and fonts, as the window library names them.
#pragma once

#include <cstdint>

#include "ansi.h"
#include "enum_set.h"

using TColor = std::uint32_t;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clWindow = 0xFF000005;

inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = EnumSet<TFontStyle>;

struct TFont {
  UnicodeString Name = u"Tahoma";
  int Height = -11;  // negative: character height in pixels
  TColor Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
  TFontStyles Style;

  bool operator==(const TFont&) const = default;
};
