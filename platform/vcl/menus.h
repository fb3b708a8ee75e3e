// A form's main menu and its items, and the access keys menus show.
#pragma once

#include <string_view>
#include <vector>

#include "ansi.h"
#include "classes.h"

class TMenuItem : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TMenuItem"; }

  UnicodeString Caption;
  bool Enabled = true;
  TNotifyEvent OnClick;
  std::vector<TMenuItem*> Items;  // sub-items, in order; owned as components
};

class TMainMenu : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TMainMenu"; }

  std::vector<TMenuItem*> Items;  // the menus of the bar, in order
};

namespace vcl {

// Sibling menu captions as a menu shows them, each with an access key ('&'
// before it) that is unique among them, in either case, when one is left: a
// caption's own '&' stays, and a caption without one takes its first letter
// or digit that no sibling's key has taken. "&&" shows an '&' and is no key.
// The model keeps the layout's captions; only what is shown has the keys.
std::vector<UnicodeString> WithAccessKeys(std::vector<UnicodeString> captions);
// The same for the captions of these items.
std::vector<UnicodeString> ShownCaptions(const std::vector<TMenuItem*>& siblings);

}  // namespace vcl
