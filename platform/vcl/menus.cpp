// The access keys menus get without the layout giving them, as the window
// library gives them by default: each caption without an '&' of its own has
// one put before its first character that no sibling's key has taken yet.
#include "menus.h"

#include <optional>
#include <string>
#include <string_view>

namespace vcl {
namespace {

// The characters the window library takes as menu keys by default.
bool CanBeKey(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Keys are the same in either case.
char16_t KeyOf(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Where the key that the caption marks itself stands; "&&" shows an '&'.
std::optional<std::size_t> MarkedKey(const UnicodeString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return i + 1;
    ++i;
  }
  return std::nullopt;
}

// The first character of a caption without a marked key that can be a key
// no sibling has taken.
std::optional<std::size_t> FreeKey(const UnicodeString& caption, std::u16string_view taken) {
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      ++i;  // the second of "&&"
      continue;
    }
    if (CanBeKey(caption[i]) && taken.find(KeyOf(caption[i])) == std::u16string_view::npos) return i;
  }
  return std::nullopt;
}

}  // namespace

std::vector<UnicodeString> WithAccessKeys(std::vector<UnicodeString> captions) {
  // A handful of keys: a string searched is cheaper than a tree.
  std::u16string taken;
  // Keys the captions mark themselves come first, wherever they stand.
  for (const UnicodeString& caption : captions) {
    if (const std::optional<std::size_t> at = MarkedKey(caption)) taken.push_back(KeyOf(caption[*at]));
  }
  for (UnicodeString& caption : captions) {
    if (MarkedKey(caption)) continue;
    const std::optional<std::size_t> at = FreeKey(caption, taken);
    if (!at) continue;
    taken.push_back(KeyOf(caption[*at]));
    caption.insert(*at, 1, u'&');
  }
  return captions;
}

std::vector<UnicodeString> ShownCaptions(const std::vector<TMenuItem*>& siblings) {
  std::vector<UnicodeString> captions;
  captions.reserve(siblings.size());
  for (const TMenuItem* item : siblings) captions.push_back(item->Caption);
  return WithAccessKeys(std::move(captions));
}

}  // namespace vcl
