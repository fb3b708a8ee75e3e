#include "text_faces.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vcl::fltk {
namespace {

// The desktop's sans font, through fontconfig's alias.
constexpr std::string_view kSystemFamily = "sans";

struct Style {
  bool bold = false;
  bool italic = false;
};

Style StyleOf(const TFontStyles& styles) { return {styles.contains(fsBold), styles.contains(fsItalic)}; }

// FLTK reads the style from the first character of an Xft font name.
char StylePrefix(Style style) {
  if (style.bold && style.italic) return 'P';
  if (style.bold) return 'B';
  if (style.italic) return 'I';
  return ' ';
}

// One FLTK font number per family and style, given out on first use, in
// order. FLTK keeps the name pointer, so each name has a block of its own.
// A program uses a few, so they are searched in a row.
Fl_Font RegisteredFont(const std::string& family, Style style) {
  static std::vector<std::unique_ptr<const std::string>> names;
  const std::string name = StylePrefix(style) + family;
  const auto found = std::find_if(names.begin(), names.end(), [&name](const auto& known) { return *known == name; });
  const Fl_Font font = static_cast<Fl_Font>(FL_FREE_FONT + (found - names.begin()));
  if (found != names.end()) return font;
  names.push_back(std::make_unique<const std::string>(name));
  Fl::set_font(font, names.back()->c_str());
  return font;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The characters of the text; the caller destroys the set.
FcCharSet* CharSetOf(std::string_view utf8_text) {
  FcCharSet* chars = FcCharSetCreate();
  const auto* bytes = reinterpret_cast<const FcChar8*>(utf8_text.data());
  int left = static_cast<int>(utf8_text.size());
  while (left > 0) {
    FcChar32 c = 0;
    const int used = FcUtf8ToUcs4(bytes, &c, left);
    if (used <= 0) break;
    FcCharSetAddChar(chars, c);
    bytes += used;
    left -= used;
  }
  return chars;
}

// fontconfig ranks how many of the wanted characters a font has above its
// family, so the match is the asked family when it has them all, else the
// closest font that does.
std::string FamilyCovering(const std::string& family, Style style, std::string_view utf8_text) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcCharSet* chars = CharSetOf(utf8_text);
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars);  // adds a reference
  FcCharSetDestroy(chars);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* matched = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch) return family;
  return reinterpret_cast<const char*>(matched);
}

// Texts repeat (every refresh asks again), and asking fontconfig takes a while.
const std::string& CachedFamilyCovering(const std::string& family, Style style, std::string_view utf8_text) {
  static std::unordered_map<std::string, std::string> cache;
  std::string key = StylePrefix(style) + family;
  key += '\0';
  key += utf8_text;
  auto found = cache.find(key);
  if (found == cache.end()) found = cache.emplace(key, FamilyCovering(family, style, utf8_text)).first;
  return found->second;
}

Face FaceIn(const std::string& family, Style style, Fl_Fontsize size, std::string_view utf8_text) {
  // Every font has ASCII: no need to ask.
  const std::string& drawn = IsAscii(utf8_text) ? family : CachedFamilyCovering(family, style, utf8_text);
  return {RegisteredFont(drawn, style), size};
}

}  // namespace

std::string StandInFamily(std::u16string_view name) {
  // Consolas is a Windows font. This one is monospaced too, has a true bold
  // (an emboldened one is wider) and, at 16 pixels, the same 19-pixel line.
  if (name == u"Consolas") return "DejaVu Sans Mono";
  // Other names go to fontconfig as they are: it finds them or its default.
  return ansi::ToUtf8(name);
}

Fl_Fontsize FontSize(int height) { return height < 0 ? -height : height; }

Face FaceFor(const TFont& font, std::string_view utf8_text) {
  return FaceIn(StandInFamily(font.Name), StyleOf(font.Style), FontSize(font.Height), utf8_text);
}

Face SystemFaceFor(std::string_view utf8_text) {
  return FaceIn(std::string(kSystemFamily), Style{}, kSystemFontSize, utf8_text);
}

}  // namespace vcl::fltk
