// Reads a layout description in one pass over its text: a lexer that hands
// out one token at a time, and a reader that builds each object as it goes.
// It runs at every start-up, so there is no regex, no stream and no copy of
// the text.
#include <array>
#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vcl.h"

namespace {

// "Unit1.dfm:31: unknown handler 'Button1Clik'".
[[noreturn]] void Fail(std::string_view file, int line, std::string_view what, std::string_view name) {
  std::string message(file);
  if (line > 0) message += ':' + std::to_string(line);
  message += ": ";
  message += what;
  if (!name.empty()) {
    message += " '";
    message += name;
    message += '\'';
  }
  throw Exception(ansi::FromUtf8(message));
}

// Most texts are ASCII; they need no conversion.
UnicodeString Widen(std::string_view utf8) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) return ansi::FromUtf8(utf8);
  }
  return UnicodeString(utf8.begin(), utf8.end());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c) || c == '.'; }  // '.' for "Font.Name"

enum class TokenKind { End, Word, Number, String, Symbol };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // as written
  int line = 0;
  int number = 0;
  UnicodeString string;  // decoded

  bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
};

class Lexer {
 public:
  explicit Lexer(const LayoutText& layout) : file_(layout.FileName), text_(layout.Text) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // some editors begin UTF-8 files with a byte order mark
  }

  std::string_view File() const { return file_; }

  Token Next() {
    if (peeked_) {
      peeked_ = false;
      return std::move(peek_);
    }
    return Scan();
  }

  const Token& Peek() {
    if (!peeked_) {
      peek_ = Scan();
      peeked_ = true;
    }
    return peek_;
  }

 private:
  Token Scan() {
    SkipBlanks();
    Token token;
    token.line = line_;
    if (pos_ == text_.size()) {
      token.text = "end of file";  // for messages only
      return token;
    }
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (IsWordStart(c)) {
      token.kind = TokenKind::Word;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      token.kind = TokenKind::Number;
      token.number = ScanNumber();
    } else if (c == '\'' || c == '#') {
      token.kind = TokenKind::String;
      token.string = ScanString();
    } else {
      token.kind = TokenKind::Symbol;
      ++pos_;
    }
    token.text = text_.substr(start, pos_ - start);
    return token;
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  int ScanNumber() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    const std::string_view digits = text_.substr(start, pos_ - start);
    int value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
      Fail(file_, line_, "bad number", digits);
    }
    return value;
  }

  // Quoted runs and #codes written without space between them are one string.
  UnicodeString ScanString() {
    UnicodeString text;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '\'') {
        ScanQuoted(text);
      } else if (text_[pos_] == '#') {
        ScanCharacterCode(text);
      } else {
        break;
      }
    }
    return text;
  }

  // 'it''s' is "it's"; the bytes between the quotes are UTF-8.
  void ScanQuoted(UnicodeString& text) {
    ++pos_;
    while (true) {
      const std::size_t end = text_.find_first_of("'\n", pos_);
      if (end == std::string_view::npos || text_[end] == '\n') Fail(file_, line_, "unterminated string", "");
      text += Widen(text_.substr(pos_, end - pos_));
      pos_ = end + 1;
      if (pos_ == text_.size() || text_[pos_] != '\'') return;
      text += u'\'';
      ++pos_;
    }
  }

  // #65281 is U+FF01. Surrogates written as two codes pair up as they stand.
  void ScanCharacterCode(UnicodeString& text) {
    const std::size_t start = ++pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    const std::string_view digits = text_.substr(start, pos_ - start);
    std::uint32_t code = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (digits.empty() || parsed.ec != std::errc() || code > 0x10FFFF) {
      Fail(file_, line_, "bad character code", text_.substr(start - 1, pos_ - start + 1));
    }
    ansi::AppendUtf16(text, code);
  }

  std::string_view file_;
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token peek_;
  bool peeked_ = false;
};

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

constexpr Named<bool> kBooleans[] = {{"False", false}, {"True", true}};
constexpr Named<TFormBorderStyle> kBorderStyles[] = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
constexpr Named<TBorderIcon> kBorderIcons[] = {
    {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}};
constexpr Named<TPosition> kPositions[] = {{"poDesigned", poDesigned},
                                           {"poDefault", poDefault},
                                           {"poDefaultPosOnly", poDefaultPosOnly},
                                           {"poDefaultSizeOnly", poDefaultSizeOnly},
                                           {"poScreenCenter", poScreenCenter},
                                           {"poDesktopCenter", poDesktopCenter},
                                           {"poMainFormCenter", poMainFormCenter},
                                           {"poOwnerFormCenter", poOwnerFormCenter}};
constexpr Named<TFormStyle> kFormStyles[] = {
    {"fsNormal", fsNormal}, {"fsMDIChild", fsMDIChild}, {"fsMDIForm", fsMDIForm}, {"fsStayOnTop", fsStayOnTop}};
constexpr Named<TFontStyle> kFontStyles[] = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
constexpr Named<TColor> kColors[] = {{"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow}};
constexpr Named<int> kCharsets[] = {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}};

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

const ClassInfo& FormInfo();
const ClassInfo* FindClass(std::string_view name);

class Reader {
 public:
  Reader(TForm& form, const LayoutText& layout, const LayoutBindings& bindings)
      : form_(form), lexer_(layout), bindings_(bindings) {}

  // Builds the form; gives the class name the layout declares for it.
  std::string Read() {
    ExpectWord("object");
    const Token name = ExpectKind(TokenKind::Word, "a name");
    Expect(TokenKind::Symbol, ":");
    const Token class_name = ExpectKind(TokenKind::Word, "a class name");
    Add(name, form_);
    ReadBody(form_, FormInfo(), name, 0);
    const Token rest = lexer_.Next();
    if (rest.kind != TokenKind::End) Fail(File(), rest.line, "unexpected", rest.text);
    ResolveMenus();
    ResolveFocusControls();
    BindComponents();
    return std::string(class_name.text);
  }

  // Conversions for the property setters; each fails naming the property.
  int Number(const Value& value) const {
    if (value.kind != ValueKind::Number) BadValue(value);
    return value.number;
  }

  const UnicodeString& Text(const Value& value) const {
    if (value.kind != ValueKind::String) BadValue(value);
    return value.text;
  }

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
  std::set<E> Set(const Named<E> (&names)[N], const Value& value) const {
    if (value.kind != ValueKind::Set) BadValue(value);
    std::set<E> members;
    for (const std::string_view member : value.members) members.insert(Lookup(names, member, value.line));
    return members;
  }

  void EmptyCollection(const Value& value) const {
    if (value.kind != ValueKind::EmptyCollection) BadValue(value);
  }

  TNotifyEvent NotifyHandler(const Value& value) const { return Handler(bindings_.NotifyHandlers(), value); }
  TCloseEvent CloseHandler(const Value& value) const { return Handler(bindings_.CloseHandlers(), value); }

  // Objects may come after the property that names them: resolved at the end.
  void MenuReference(const Value& value) {
    if (value.kind != ValueKind::Name) BadValue(value);
    menu_references_.push_back({value.name, value.line});
  }

  void FocusReference(TLabel& label, const Value& value) {
    if (value.kind != ValueKind::Name) BadValue(value);
    label_references_.push_back({&label, {value.name, value.line}});
  }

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

  [[noreturn]] void BadValue(const Value& value) const { Fail(File(), value.line, "bad value for", property_); }

  template <class E, std::size_t N>
  E Lookup(const Named<E> (&names)[N], std::string_view name, int line) const {
    for (const Named<E>& named : names) {
      if (named.name == name) return named.value;
    }
    Fail(File(), line, "unknown value", name);
  }

  template <class Slot>
  decltype(Slot::handler) Handler(const std::vector<Slot>& slots, const Value& value) const {
    if (value.kind != ValueKind::Name) BadValue(value);
    for (const Slot& slot : slots) {
      if (slot.name == value.name) return slot.handler;
    }
    Fail(File(), value.line, "unknown handler", value.name);
  }

  Token ExpectKind(TokenKind kind, std::string_view what) {
    Token token = lexer_.Next();
    if (token.kind != kind) {
      // Appended, not concatenated: GCC 12 warns falsely about the latter (-Wrestrict).
      std::string expected = "expected ";
      expected += what;
      expected += " at";
      Fail(File(), token.line, expected, token.text);
    }
    return token;
  }

  void Expect(TokenKind kind, std::string_view text) {
    const Token token = lexer_.Next();
    if (!token.Is(kind, text)) Fail(File(), token.line, "expected", text);
  }

  void ExpectWord(std::string_view word) { Expect(TokenKind::Word, word); }

  void Add(const Token& name, TComponent& component) {
    if (!created_.try_emplace(name.text, Created{&component, name.line}).second) {
      Fail(File(), name.line, "duplicate name", name.text);
    }
    component.Name = Widen(name.text);
  }

  const Created* FindCreated(std::string_view name) const {
    const auto found = created_.find(name);
    return found != created_.end() ? &found->second : nullptr;
  }

  // Properties and objects up to the object's "end"; the object stands at
  // `depth` inside the form's.
  void ReadBody(TComponent& target, const ClassInfo& info, const Token& name, int depth) {
    while (true) {
      const Token token = lexer_.Next();
      if (token.kind == TokenKind::End) Fail(File(), name.line, "missing end of", name.text);
      if (token.Is(TokenKind::Word, "end")) return;
      if (token.Is(TokenKind::Word, "object")) {
        ReadObject(target, info, depth + 1);
      } else if (token.kind == TokenKind::Word) {
        Expect(TokenKind::Symbol, "=");
        SetProperty(target, info, token, ReadValue());
      } else {
        Fail(File(), token.line, "unexpected", token.text);
      }
    }
  }

  // Each level costs stack, and the text decides how many there are.
  void ReadObject(TComponent& parent, const ClassInfo& parent_info, int depth) {
    const Token name = ExpectKind(TokenKind::Word, "a name");
    if (depth > kMaxLayoutDepth) {
      Fail(File(), name.line, "nested deeper than " + std::to_string(kMaxLayoutDepth) + " objects at", name.text);
    }
    Expect(TokenKind::Symbol, ":");
    const Token class_name = ExpectKind(TokenKind::Word, "a class name");
    const ClassInfo* info = FindClass(class_name.text);
    if (info == nullptr) Fail(File(), class_name.line, "unknown class", class_name.text);
    const bool is_item = info->name == "TMenuItem";
    const bool fits = parent_info.holds == (is_item ? Holds::MenuItems : Holds::Components);
    if (!fits) Fail(File(), name.line, "misplaced object", name.text);
    TComponent* component = info->create(form_);
    Add(name, *component);
    if (is_item) ItemsOf(parent).push_back(static_cast<TMenuItem*>(component));
    ReadBody(*component, *info, name, depth);
  }

  static std::vector<TMenuItem*>& ItemsOf(TComponent& menu) {
    if (auto* item = dynamic_cast<TMenuItem*>(&menu)) return item->Items;
    return static_cast<TMainMenu&>(menu).Items;
  }

  void SetProperty(TComponent& target, const ClassInfo& info, const Token& name, const Value& value) {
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

  Value ReadValue() {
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

  void ReadSetMembers(std::vector<std::string_view>& members) {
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

  void ResolveMenus() {
    for (const Reference& reference : menu_references_) {
      const Created* created = FindCreated(reference.name);
      auto* menu = created != nullptr ? dynamic_cast<TMainMenu*>(created->component) : nullptr;
      if (menu == nullptr) Fail(File(), reference.line, "unknown menu", reference.name);
      form_.Menu = menu;
    }
  }

  // A label names a control of its own layout, and each control has one
  // label at most: the Win32 backend stacks the label right before it.
  void ResolveFocusControls() {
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

  void BindComponents() const {
    for (const LayoutBindings::ComponentSlot& slot : bindings_.Components()) {
      const Created* created = FindCreated(slot.name);
      if (created == nullptr) Fail(File(), 0, "no object for binding", slot.name);
      if (!slot.assign(created->component)) Fail(File(), created->line, "wrong class for binding", slot.name);
    }
  }

  TForm& form_;
  Lexer lexer_;
  const LayoutBindings& bindings_;
  std::unordered_map<std::string_view, Created> created_;
  std::vector<Reference> menu_references_;
  std::vector<LabelReference> label_references_;
  std::string_view property_;  // the one being set, for errors
};

template <class T>
T& As(TComponent& component) {
  return static_cast<T&>(component);
}

TFont& FontOf(TComponent& component) {
  if (auto* form = dynamic_cast<TForm*>(&component)) return form->Font;
  return As<TControl>(component).Font;
}

template <class T>
TComponent* Create(TForm& form) {
  return new T(&form);
}

// Where a non-visual component sat on the design surface: checked, not kept.
void DesignPosition(Reader& r, TComponent&, const Value& v) { r.Number(v); }

constexpr Property kFontProperties[] = {
    {"Font.Charset",
     [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Charset = r.EnumOrNumber(kCharsets, v); }},
    {"Font.Color", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Color = r.EnumOrNumber(kColors, v); }},
    {"Font.Height", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Height = r.Number(v); }},
    {"Font.Name", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Name = r.Text(v); }},
    {"Font.Style", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Style = r.Set(kFontStyles, v); }},
};

constexpr Property kFormProperties[] = {
    {"Left", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Left = r.Number(v); }},
    {"Top", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Top = r.Number(v); }},
    {"ClientWidth", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).ClientWidth = r.Number(v); }},
    {"ClientHeight", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).ClientHeight = r.Number(v); }},
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Caption = r.Text(v); }},
    {"BorderIcons",
     [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).BorderIcons = r.Set(kBorderIcons, v); }},
    {"BorderStyle",
     [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).BorderStyle = r.Enum(kBorderStyles, v); }},
    {"Color", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Color = r.EnumOrNumber(kColors, v); }},
    {"FormStyle", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).FormStyle = r.Enum(kFormStyles, v); }},
    {"Position", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Position = r.Enum(kPositions, v); }},
    {"PixelsPerInch", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).PixelsPerInch = r.Number(v); }},
    {"TextHeight", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).TextHeight = r.Number(v); }},
    {"Enabled", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Enabled = r.Enum(kBooleans, v); }},
    {"Visible", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).Visible = r.Enum(kBooleans, v); }},
    {"Menu", [](Reader& r, TComponent&, const Value& v) { r.MenuReference(v); }},
    {"OnClose", [](Reader& r, TComponent& c, const Value& v) { As<TForm>(c).OnClose = r.CloseHandler(v); }},
};

constexpr Property kControlProperties[] = {
    {"Left", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Left = r.Number(v); }},
    {"Top", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Top = r.Number(v); }},
    {"Width", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Width = r.Number(v); }},
    {"Height", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Height = r.Number(v); }},
    {"Enabled", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Enabled = r.Enum(kBooleans, v); }},
    {"Visible", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).Visible = r.Enum(kBooleans, v); }},
    {"TabOrder", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).TabOrder = r.Number(v); }},
    {"ParentFont", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).ParentFont = r.Enum(kBooleans, v); }},
    {"OnClick", [](Reader& r, TComponent& c, const Value& v) { As<TControl>(c).OnClick = r.NotifyHandler(v); }},
};

constexpr Property kButtonProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TButton>(c).Caption = r.Text(v); }},
};

constexpr Property kLabelProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TLabel>(c).Caption = r.Text(v); }},
    {"AutoSize", [](Reader& r, TComponent& c, const Value& v) { As<TLabel>(c).AutoSize = r.Enum(kBooleans, v); }},
    {"FocusControl", [](Reader& r, TComponent& c, const Value& v) { r.FocusReference(As<TLabel>(c), v); }},
};

constexpr Property kEditProperties[] = {
    {"Text", [](Reader& r, TComponent& c, const Value& v) { As<TEdit>(c).Text = r.Text(v); }},
    {"AutoSize", [](Reader& r, TComponent& c, const Value& v) { As<TEdit>(c).AutoSize = r.Enum(kBooleans, v); }},
};

constexpr Property kCheckBoxProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TCheckBox>(c).Caption = r.Text(v); }},
    {"Checked", [](Reader& r, TComponent& c, const Value& v) { As<TCheckBox>(c).Checked = r.Enum(kBooleans, v); }},
};

constexpr Property kStatusBarProperties[] = {
    {"SimplePanel",
     [](Reader& r, TComponent& c, const Value& v) { As<TStatusBar>(c).SimplePanel = r.Enum(kBooleans, v); }},
    {"SimpleText", [](Reader& r, TComponent& c, const Value& v) { As<TStatusBar>(c).SimpleText = r.Text(v); }},
    {"Panels", [](Reader& r, TComponent&, const Value& v) { r.EmptyCollection(v); }},
};

constexpr Property kOpenDialogProperties[] = {
    {"Filter", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).Filter = r.Text(v); }},
    {"FileName", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).FileName = r.Text(v); }},
    {"Title", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).Title = r.Text(v); }},
    {"Left", DesignPosition},
    {"Top", DesignPosition},
};

constexpr Property kMainMenuProperties[] = {
    {"Left", DesignPosition},
    {"Top", DesignPosition},
};

constexpr Property kMenuItemProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).Caption = r.Text(v); }},
    {"Enabled", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).Enabled = r.Enum(kBooleans, v); }},
    {"OnClick", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).OnClick = r.NotifyHandler(v); }},
};

const ClassInfo kClasses[] = {
    {"TButton", Create<TButton>, Holds::Nothing, {kButtonProperties, kControlProperties, kFontProperties}},
    {"TLabel", Create<TLabel>, Holds::Nothing, {kLabelProperties, kControlProperties, kFontProperties}},
    {"TEdit", Create<TEdit>, Holds::Nothing, {kEditProperties, kControlProperties, kFontProperties}},
    {"TCheckBox", Create<TCheckBox>, Holds::Nothing, {kCheckBoxProperties, kControlProperties, kFontProperties}},
    {"TStatusBar", Create<TStatusBar>, Holds::Nothing, {kStatusBarProperties, kControlProperties, kFontProperties}},
    {"TOpenDialog", Create<TOpenDialog>, Holds::Nothing, {kOpenDialogProperties}},
    {"TMainMenu", Create<TMainMenu>, Holds::MenuItems, {kMainMenuProperties}},
    {"TMenuItem", Create<TMenuItem>, Holds::MenuItems, {kMenuItemProperties}},
};

const ClassInfo& FormInfo() {
  static const ClassInfo form{"TForm", nullptr, Holds::Components, {kFormProperties, kFontProperties}};
  return form;
}

const ClassInfo* FindClass(std::string_view name) {
  for (const ClassInfo& info : kClasses) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

}  // namespace

void TForm::LoadLayout(const LayoutText& layout, const LayoutBindings& bindings) {
  class_name_ = Reader(*this, layout, bindings).Read();
}
