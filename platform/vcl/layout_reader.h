// The reader of layout descriptions, and what its class and property tables
// (layout_tables.cpp) are made of.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ansi.h"
#include "enum_set.h"
#include "forms.h"
#include "layout_lexer.h"
#include "stdctrls.h"

namespace vcl::layout {

enum class ValueKind { Number, String, Name, Set, EmptyCollection };

struct Value {
  ValueKind kind = ValueKind::Number;
  int line = 0;
  int number = 0;
  UnicodeString text;
  std::string_view name;
  std::vector<std::string_view> members;
};

template <class E>
struct Named {
  std::string_view name;
  E value;
};

class Reader;
using Setter = void (*)(Reader& reader, TComponent& target, const Value& value);

struct Property {
  std::string_view name;
  Setter set;
};

// Which objects an object may hold.
enum class Holds { Nothing, Components, MenuItems };

struct ClassInfo {
  std::string_view name;
  TComponent* (*create)(TForm& form);
  Holds holds;
  std::array<std::span<const Property>, 3> properties;
};

// The form's own properties.
const ClassInfo& FormInfo();
// The class of an object inside the form, or nullptr.
const ClassInfo* FindClass(std::string_view name);

// Builds a form in one pass over the text, each object as it comes.
class Reader {
 public:
  Reader(TForm& form, const LayoutText& layout, const LayoutBindings& bindings);

  // Builds the form; gives the class name the layout declares for it.
  std::string Read();

  // Conversions for the property setters; each fails naming the property.
  int Number(const Value& value) const;
  const UnicodeString& Text(const Value& value) const;

  template <class E, std::size_t N>
  E Enum(const Named<E> (&names)[N], const Value& value) const {
    if (value.kind != ValueKind::Name) BadValue(value);
    return Lookup(names, value.name, value.line);
  }

  // A named constant or its number.
  template <class E, std::size_t N>
  E EnumOrNumber(const Named<E> (&names)[N], const Value& value) const {
    if (value.kind == ValueKind::Number) return static_cast<E>(value.number);
    return Enum(names, value);
  }

  template <class E, std::size_t N>
  EnumSet<E> Set(const Named<E> (&names)[N], const Value& value) const {
    if (value.kind != ValueKind::Set) BadValue(value);
    EnumSet<E> members;
    for (const std::string_view member : value.members) members.insert(Lookup(names, member, value.line));
    return members;
  }

  void EmptyCollection(const Value& value) const;

  TNotifyEvent NotifyHandler(const Value& value) const;
  TCloseEvent CloseHandler(const Value& value) const;

  // Objects may come after the property that names them: resolved at the end.
  void MenuReference(const Value& value);
  void FocusReference(TLabel& label, const Value& value);

 private:
  struct Created {
    TComponent* component;
    int line;
  };
  struct Reference {
    std::string_view name;
    int line;
  };
  struct LabelReference {
    TLabel* label;
    Reference control;
  };

  std::string_view File() const { return lexer_.File(); }

  [[noreturn]] void BadValue(const Value& value) const;

  template <class E, std::size_t N>
  E Lookup(const Named<E> (&names)[N], std::string_view name, int line) const {
    for (const Named<E>& named : names) {
      if (named.name == name) return named.value;
    }
    Fail(File(), line, "unknown value", name);
  }

  template <class Slot>
  decltype(Slot::handler) Handler(const std::vector<Slot>& slots, const Value& value) const;

  Token ExpectKind(TokenKind kind, std::string_view what);
  void Expect(TokenKind kind, std::string_view text);
  void ExpectWord(std::string_view word);
  void Add(const Token& name, TComponent& component);
  const Created* FindCreated(std::string_view name) const;
  void ReadBody(TComponent& target, const ClassInfo& info, const Token& name, int depth);
  void ReadObject(TComponent& parent, const ClassInfo& parent_info, int depth);
  static std::vector<TMenuItem*>& ItemsOf(TComponent& menu);
  void SetProperty(TComponent& target, const ClassInfo& info, const Token& name, const Value& value);
  Value ReadValue();
  void ReadSetMembers(std::vector<std::string_view>& members);
  void ResolveMenus();
  void ResolveFocusControls();
  void BindComponents() const;

  TForm& form_;
  Lexer lexer_;
  const LayoutBindings& bindings_;
  std::unordered_map<std::string_view, Created> created_;
  std::vector<Reference> menu_references_;
  std::vector<LabelReference> label_references_;
  std::string_view property_;  // the one being set, for errors
};

}  // namespace vcl::layout
