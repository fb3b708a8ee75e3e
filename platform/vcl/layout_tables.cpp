// The classes a layout may hold, the properties each takes and the names of
// their values: add a class or a property here.
#include "layout_reader.h"

#include "comctrls.h"
#include "dialogs.h"
#include "forms.h"
#include "menus.h"
#include "stdctrls.h"

namespace vcl::layout {
namespace {

// Lookup matches names exactly as written, so 'true' or 'TRUE' fails as an unknown value; only
// these two are booleans.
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
// Only these three colors have names. Any other color must be given as a number, which
// EnumOrNumber takes unchanged, e.g. Color = 255 becomes the TColor 255.
constexpr Named<TColor> kColors[] = {{"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWindow", clWindow}};
// As with colors, a charset is either one of these names or a number taken as is.
constexpr Named<int> kCharsets[] = {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}};

// The cast is unchecked. It is correct only because each table below is listed in kClasses only
// for classes of its type or derived from it, and kFormProperties only in FormInfo.
template <class T>
T& As(TComponent& component) {
  return static_cast<T&>(component);
}

// The font tables serve the form and the five control classes. The form has its own Font, and
// every other holder is reached as a TControl.
TFont& FontOf(TComponent& component) {
  if (auto* form = dynamic_cast<TForm*>(&component)) return form->Font;
  return As<TControl>(component).Font;
}

// Each class is built with the form as its constructor argument, whatever object encloses it in
// the text.
template <class T>
TComponent* Create(TForm& form) {
  return new T(&form);
}

// Where a non-visual component sat on the design surface: checked, not kept.
void DesignPosition(Reader& r, TComponent&, const Value& v) { r.Number(v); }

// This table is listed last in every ClassInfo that has it, so a class's own property of the same
// name would be found first. Font.Style takes a set, e.g. [fsBold, fsItalic].
constexpr Property kFontProperties[] = {
    {"Font.Charset",
     [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Charset = r.EnumOrNumber(kCharsets, v); }},
    {"Font.Color", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Color = r.EnumOrNumber(kColors, v); }},
    {"Font.Height", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Height = r.Number(v); }},
    {"Font.Name", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Name = r.Text(v); }},
    {"Font.Style", [](Reader& r, TComponent& c, const Value& v) { FontOf(c).Style = r.Set(kFontStyles, v); }},
};

// Menu is only recorded here and set on the form after the whole text is read, since the menu
// object may come later. BorderStyle, FormStyle and Position accept names only, unlike Color.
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

// Shared by all five control classes and searched after each one's own table. Left and Top here
// set the control, while dialogs and menus take them only as design positions.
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

// A button's Caption comes from this table, ahead of the control table.
constexpr Property kButtonProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TButton>(c).Caption = r.Text(v); }},
};

// FocusControl is deferred like Menu: the named control may come after the label, and it must not
// be another label.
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

// Panels accepts only the empty collection '<>' and stores nothing.
constexpr Property kStatusBarProperties[] = {
    {"SimplePanel",
     [](Reader& r, TComponent& c, const Value& v) { As<TStatusBar>(c).SimplePanel = r.Enum(kBooleans, v); }},
    {"SimpleText", [](Reader& r, TComponent& c, const Value& v) { As<TStatusBar>(c).SimpleText = r.Text(v); }},
    {"Panels", [](Reader& r, TComponent&, const Value& v) { r.EmptyCollection(v); }},
};

// No control or font tables follow, so Width or Font.Name on a TOpenDialog fails as an unknown
// property.
constexpr Property kOpenDialogProperties[] = {
    {"Filter", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).Filter = r.Text(v); }},
    {"FileName", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).FileName = r.Text(v); }},
    {"Title", [](Reader& r, TComponent& c, const Value& v) { As<TOpenDialog>(c).Title = r.Text(v); }},
    {"Left", DesignPosition},
    {"Top", DesignPosition},
};

// A main menu takes only its design position; its items come as nested TMenuItem objects.
constexpr Property kMainMenuProperties[] = {
    {"Left", DesignPosition},
    {"Top", DesignPosition},
};

// Menu items have their own Enabled and OnClick, since they are not controls; OnClick names a
// handler from the bindings' notify handlers.
constexpr Property kMenuItemProperties[] = {
    {"Caption", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).Caption = r.Text(v); }},
    {"Enabled", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).Enabled = r.Enum(kBooleans, v); }},
    {"OnClick", [](Reader& r, TComponent& c, const Value& v) { As<TMenuItem>(c).OnClick = r.NotifyHandler(v); }},
};

// Names are matched as they follow ':' in the text. Holds decides nesting: only menus and menu
// items take children, and only TMenuItem ones, while the rest take none. A new class needs a row
// here with a creator and at most three property tables.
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

}  // namespace

// Built once on first use. create is null because the form already exists: Read passes this to
// ReadBody directly and never creates it. FindClass cannot find it, so a nested TForm is an
// unknown class.
const ClassInfo& FormInfo() {
  static const ClassInfo form{"TForm", nullptr, Holds::Components, {kFormProperties, kFontProperties}};
  return form;
}

// The search is linear, exact and case-sensitive; the first row with the name wins.
const ClassInfo* FindClass(std::string_view name) {
  for (const ClassInfo& info : kClasses) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

}  // namespace vcl::layout
