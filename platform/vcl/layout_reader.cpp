// Reads a layout description in one pass over its text: the lexer hands
// out one token at a time, and the reader builds each object as it goes.
// It runs at every start-up, so there is no regex, no stream and no copy of
// the text.
#include "layout_reader.h"

#include <string>
#include <utility>

#include "menus.h"

namespace vcl::layout {

// Names the reader records are views of the lexer's text, and the form and bindings are held by
// reference, so all of them must outlive the reader.
Reader::Reader(TForm& form, const LayoutText& layout, const LayoutBindings& bindings)
    : form_(form), lexer_(layout), bindings_(bindings) {}

// Objects may be named before they appear, so menus and focus controls are resolved only after the
// whole text is read, and bindings come last, once every object exists. For 'object Form1:
// TMainForm' the result is TMainForm, as written.
std::string Reader::Read() {
  ExpectWord("object");
  const Token name = ExpectKind(TokenKind::Word, "a name");
  Expect(TokenKind::Symbol, ":");
  const Token class_name = ExpectKind(TokenKind::Word, "a class name");
  // The form is registered before its body, so no object inside may reuse the form's name.
  Add(name, form_);
  ReadBody(form_, FormInfo(), name, 0);
  const Token rest = lexer_.Next();
  if (rest.kind != TokenKind::End) Fail(File(), rest.line, "unexpected", rest.text);
  ResolveMenus();
  ResolveFocusControls();
  BindComponents();
  return std::string(class_name.text);
}

// Fail does not return, so the value is read only when its kind matches.
int Reader::Number(const Value& value) const {
  if (value.kind != ValueKind::Number) BadValue(value);
  return value.number;
}

const UnicodeString& Reader::Text(const Value& value) const {
  if (value.kind != ValueKind::String) BadValue(value);
  return value.text;
}

void Reader::EmptyCollection(const Value& value) const {
  if (value.kind != ValueKind::EmptyCollection) BadValue(value);
}

// Searches the slots in order by the name as written. If two slots share a name, the first wins,
// and no match fails as an unknown handler.
template <class Slot>
decltype(Slot::handler) Reader::Handler(const std::vector<Slot>& slots, const Value& value) const {
  if (value.kind != ValueKind::Name) BadValue(value);
  for (const Slot& slot : slots) {
    if (slot.name == value.name) return slot.handler;
  }
  Fail(File(), value.line, "unknown handler", value.name);
}

TNotifyEvent Reader::NotifyHandler(const Value& value) const { return Handler(bindings_.NotifyHandlers(), value); }

TCloseEvent Reader::CloseHandler(const Value& value) const { return Handler(bindings_.CloseHandlers(), value); }

// The name is only recorded here; ResolveMenus checks it once every object exists. FocusReference
// does the same for labels.
void Reader::MenuReference(const Value& value) {
  if (value.kind != ValueKind::Name) BadValue(value);
  menu_references_.push_back({value.name, value.line});
}

void Reader::FocusReference(TLabel& label, const Value& value) {
  if (value.kind != ValueKind::Name) BadValue(value);
  label_references_.push_back({&label, {value.name, value.line}});
}

// SetProperty sets property_ just before the setter runs, so this message names the property, e.g.
// "bad value for 'Left'".
void Reader::BadValue(const Value& value) const { Fail(File(), value.line, "bad value for", property_); }

Token Reader::ExpectKind(TokenKind kind, std::string_view what) {
  Token token = lexer_.Next();
  if (token.kind != kind) {
    // Appended, not concatenated: the concatenated form has drawn a false
    // -Wrestrict warning (overlapping copies), which -Werror makes a failed build.
    std::string expected = "expected ";
    expected += what;
    expected += " at";
    Fail(File(), token.line, expected, token.text);
  }
  return token;
}

void Reader::Expect(TokenKind kind, std::string_view text) {
  const Token token = lexer_.Next();
  if (!token.Is(kind, text)) Fail(File(), token.line, "expected", text);
}

void Reader::ExpectWord(std::string_view word) { Expect(TokenKind::Word, word); }

// try_emplace keeps an existing entry and reports false, so a repeated name fails instead of
// replacing the first; names compare case-sensitively.
void Reader::Add(const Token& name, TComponent& component) {
  if (!created_.try_emplace(name.text, Created{&component, name.line}).second) {
    Fail(File(), name.line, "duplicate name", name.text);
  }
  component.Name = Widen(name.text);
}

const Reader::Created* Reader::FindCreated(std::string_view name) const {
  const auto found = created_.find(name);
  return found != created_.end() ? &found->second : nullptr;
}

// Properties and objects up to the object's "end"; the object stands at
// `depth` inside the form's.
void Reader::ReadBody(TComponent& target, const ClassInfo& info, const Token& name, int depth) {
  // Running out of text before 'end' is reported at the line of the object's name.
  while (true) {
    const Token token = lexer_.Next();
    if (token.kind == TokenKind::End) Fail(File(), name.line, "missing end of", name.text);
    if (token.Is(TokenKind::Word, "end")) return;
    if (token.Is(TokenKind::Word, "object")) {
      ReadObject(target, info, depth + 1);
    } else if (token.kind == TokenKind::Word) {
      Expect(TokenKind::Symbol, "=");
      // The value is read before the property name is looked up, so an unknown property fails only
      // after its value is consumed.
      SetProperty(target, info, token, ReadValue());
    } else {
      Fail(File(), token.line, "unexpected", token.text);
    }
  }
}

// Each level costs stack, and the text decides how many there are.
void Reader::ReadObject(TComponent& parent, const ClassInfo& parent_info, int depth) {
  // The form's body is depth 0 and its direct children depth 1; the name is read first so the
  // message can quote it.
  const Token name = ExpectKind(TokenKind::Word, "a name");
  if (depth > kMaxLayoutDepth) {
    Fail(File(), name.line, "nested deeper than " + std::to_string(kMaxLayoutDepth) + " objects at", name.text);
  }
  Expect(TokenKind::Symbol, ":");
  const Token class_name = ExpectKind(TokenKind::Word, "a class name");
  const ClassInfo* info = FindClass(class_name.text);
  if (info == nullptr) Fail(File(), class_name.line, "unknown class", class_name.text);
  const bool is_item = info->name == "TMenuItem";
  // Menu items fit only a parent holding MenuItems (TMainMenu, TMenuItem), and other objects only
  // one holding Components, which only the form does. So a TButton inside a TButton, or a
  // TMenuItem directly in the form, fails here.
  const bool fits = parent_info.holds == (is_item ? Holds::MenuItems : Holds::Components);
  if (!fits) Fail(File(), name.line, "misplaced object", name.text);
  TComponent* component = info->create(form_);
  Add(name, *component);
  if (is_item) ItemsOf(parent).push_back(static_cast<TMenuItem*>(component));
  ReadBody(*component, *info, name, depth);
}

// Only TMainMenu and TMenuItem hold MenuItems, and ReadObject calls this only for such a parent,
// which keeps the static_cast valid.
std::vector<TMenuItem*>& Reader::ItemsOf(TComponent& menu) {
  if (auto* item = dynamic_cast<TMenuItem*>(&menu)) return item->Items;
  return static_cast<TMainMenu&>(menu).Items;
}

// Tables are searched in the order ClassInfo lists them and the first match wins, so a class's own
// table comes before the shared ones; unused slots are empty spans.
void Reader::SetProperty(TComponent& target, const ClassInfo& info, const Token& name, const Value& value) {
  for (const std::span<const Property> table : info.properties) {
    for (const Property& property : table) {
      if (property.name == name.text) {
        property_ = name.text;
        property.set(*this, target, value);
        return;
      }
    }
  }
  Fail(File(), name.line, "unknown property", name.text);
}

Value Reader::ReadValue() {
  Token token = lexer_.Next();
  Value value;
  value.line = token.line;
  switch (token.kind) {
    case TokenKind::Number:
      value.kind = ValueKind::Number;
      value.number = token.number;
      return value;
    case TokenKind::String:
      value.kind = ValueKind::String;
      value.text = std::move(token.string);
      // 'first part' + 'second part', the parts on lines of their own.
      while (lexer_.Peek().Is(TokenKind::Symbol, "+")) {
        lexer_.Next();
        value.text += ExpectKind(TokenKind::String, "a string").string;
      }
      return value;
    case TokenKind::Word:
      value.kind = ValueKind::Name;
      value.name = token.text;
      return value;
    default:
      break;
  }
  if (token.Is(TokenKind::Symbol, "[")) {
    value.kind = ValueKind::Set;
    ReadSetMembers(value.members);
    return value;
  }
  if (token.Is(TokenKind::Symbol, "<")) {
    value.kind = ValueKind::EmptyCollection;
    Expect(TokenKind::Symbol, ">");  // collection items are not supported
    return value;
  }
  Fail(File(), token.line, "unexpected", token.text);
}

// '[]' gives no members and '[fsBold, fsItalic]' gives two. A trailing comma fails, because a word
// is expected before ']'.
void Reader::ReadSetMembers(std::vector<std::string_view>& members) {
  if (lexer_.Peek().Is(TokenKind::Symbol, "]")) {
    lexer_.Next();
    return;
  }
  while (true) {
    members.push_back(ExpectKind(TokenKind::Word, "a set member").text);
    const Token token = lexer_.Next();
    if (token.Is(TokenKind::Symbol, "]")) return;
    if (!token.Is(TokenKind::Symbol, ",")) Fail(File(), token.line, "expected", "]");
  }
}

// Each reference must name a created TMainMenu; if Menu is given more than once, the last one read
// stays.
void Reader::ResolveMenus() {
  for (const Reference& reference : menu_references_) {
    const Created* created = FindCreated(reference.name);
    auto* menu = created != nullptr ? dynamic_cast<TMainMenu*>(created->component) : nullptr;
    if (menu == nullptr) Fail(File(), reference.line, "unknown menu", reference.name);
    form_.Menu = menu;
  }
}

// A label names a control of its own layout, and each control has one
// label at most: the Win32 backend stacks the label right before it.
void Reader::ResolveFocusControls() {
  // The target must be a control but not a label. Labels are set in the order their references
  // were read, so a second label naming the same control finds the first already set and fails.
  for (const auto& [label, reference] : label_references_) {
    const Created* created = FindCreated(reference.name);
    auto* control = created != nullptr ? dynamic_cast<TControl*>(created->component) : nullptr;
    if (control == nullptr || dynamic_cast<TLabel*>(control) != nullptr) {
      Fail(File(), reference.line, "unknown focus control", reference.name);
    }
    for (const TComponent* other : form_.Components()) {
      const auto* other_label = dynamic_cast<const TLabel*>(other);
      if (other_label != nullptr && other_label->FocusControl == control) {
        Fail(File(), reference.line, "second label for", reference.name);
      }
    }
    label->FocusControl = control;
  }
}

void Reader::BindComponents() const {
  for (const LayoutBindings::ComponentSlot& slot : bindings_.Components()) {
    const Created* created = FindCreated(slot.name);
    if (created == nullptr) Fail(File(), 0, "no object for binding", slot.name);
    if (!slot.assign(created->component)) Fail(File(), created->line, "wrong class for binding", slot.name);
  }
}

}  // namespace vcl::layout

// class_name_ changes only if reading succeeds; any failure leaves through Fail's exception first.
void TForm::LoadLayout(const LayoutText& layout, const LayoutBindings& bindings) {
  class_name_ = vcl::layout::Reader(*this, layout, bindings).Read();
}
