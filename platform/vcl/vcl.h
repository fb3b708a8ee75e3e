// The window layer: the application object, forms, controls, menus, dialogs
// and message boxes, in the window library's own names. The model holds all
// state; a backend (FLTK, headless, Win32) mirrors it onto the screen.
//
// Properties are plain fields. Code that changes them runs inside an event
// handler or before Run(); the layer mirrors the model after each event it
// dispatches and whenever a form is shown or hidden or a modal box opens.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ansi.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

// The base of the window library's exceptions.
class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message);
  const char* what() const noexcept override;

  UnicodeString Message;

 private:
  std::string utf8_;
};

using TColor = std::uint32_t;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clWindow = 0xFF000005;

inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;

struct TFont {
  UnicodeString Name = u"Tahoma";
  int Height = -11;  // negative: character height in pixels
  TColor Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
  TFontStyles Style;

  bool operator==(const TFont&) const = default;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Owns the components created with it as owner; frees them with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual std::string_view ClassName() const = 0;
  const std::vector<TComponent*>& Components() const { return components_; }

  UnicodeString Name;
  TComponent* const Owner;

 protected:
  // Frees the owned components, last created first.
  void DestroyComponents();

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  std::vector<TComponent*> components_;
};

// A visual control placed on a form's client area.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;

  TForm* ParentForm() const;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Enabled = true;
  bool Visible = true;
  int TabOrder = -1;  // -1: not a tab stop
  TFont Font;
  bool ParentFont = true;
  TNotifyEvent OnClick;

  // What the control shows as its text, for backends and automation.
  virtual UnicodeString ShownText() const = 0;
  // The font it is drawn with: its form's when ParentFont.
  const TFont& EffectiveFont() const;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TButton"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TLabel"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
  bool AutoSize = true;  // the backend sizes the label to its caption
  // The control this label names; screen readers speak the caption as that
  // control's name. Not a label; at most one label names a control.
  TControl* FocusControl = nullptr;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TEdit"; }
  UnicodeString ShownText() const override { return Text; }

  UnicodeString Text;  // the user may type into it
  bool AutoSize = true;
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TCheckBox"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
  bool Checked = false;  // the user toggles it only while it is enabled
};

// Sits along the bottom edge of the client area, the whole width.
class TStatusBar : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TStatusBar"; }
  UnicodeString ShownText() const override { return SimpleText; }

  bool SimplePanel = false;
  UnicodeString SimpleText;
};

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

class TOpenDialog : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TOpenDialog"; }

  // Modal. True when the user accepted a file; FileName then holds its full path.
  bool Execute();
  // The patterns of the first entry of Filter ("description|pattern;pattern|...").
  std::vector<UnicodeString> Patterns() const;

  UnicodeString Filter;
  UnicodeString FileName;
  UnicodeString Title;  // empty: the system's own title
};

// The embedded text of one layout description, with its file name for errors.
struct LayoutText {
  std::string_view FileName;
  std::string_view Text;
};

// How deep objects may stand inside the form's object (its own objects are
// at depth 1): menus within menus, far beyond what any window shows.
inline constexpr int kMaxLayoutDepth = 32;

// Binds the names in a layout description to a form's fields and handlers.
class LayoutBindings {
 public:
  template <class T>
  LayoutBindings& Component(std::string_view name, T*& field) {
    components_.push_back({std::string(name), [&field](TComponent* c) {
                             field = dynamic_cast<T*>(c);
                             return field != nullptr;
                           }});
    return *this;
  }
  template <class F>
  LayoutBindings& Handler(std::string_view name, F* form, void (F::*method)(TObject*)) {
    notify_.push_back({std::string(name), [form, method](TObject* s) { (form->*method)(s); }});
    return *this;
  }
  template <class F>
  LayoutBindings& Handler(std::string_view name, F* form, void (F::*method)(TObject*, TCloseAction&)) {
    close_.push_back({std::string(name), [form, method](TObject* s, TCloseAction& a) { (form->*method)(s, a); }});
    return *this;
  }

  struct ComponentSlot {
    std::string name;
    // Stores the component in the field; false when its class does not fit.
    std::function<bool(TComponent*)> assign;
  };
  struct NotifySlot {
    std::string name;
    TNotifyEvent handler;
  };
  struct CloseSlot {
    std::string name;
    TCloseEvent handler;
  };
  const std::vector<ComponentSlot>& Components() const { return components_; }
  const std::vector<NotifySlot>& NotifyHandlers() const { return notify_; }
  const std::vector<CloseSlot>& CloseHandlers() const { return close_; }

 private:
  std::vector<ComponentSlot> components_;
  std::vector<NotifySlot> notify_;
  std::vector<CloseSlot> close_;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  std::string_view ClassName() const override { return class_name_; }

  // Modeless: maps the form, or only brings it to the front when visible.
  void Show();
  void Hide();
  // Runs OnClose; the main form's close ends the application, another's hides it.
  void Close();

  UnicodeString Caption;
  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition Position = poDefaultPosOnly;
  TFormStyle FormStyle = fsNormal;
  TColor Color = clBtnFace;
  TFont Font;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  // The display scale its geometry and font heights are in now, in pixels per
  // inch. The layout gives them at 96; a backend on a scaled display scales them.
  int CurrentPPI = 96;
  bool Enabled = true;  // a disabled form takes no clicks
  bool Visible = false;
  TMainMenu* Menu = nullptr;
  TCloseEvent OnClose;

  // Its controls in layout order.
  std::vector<TControl*> Controls() const;
  // Scales the client area, every control's place and size, and every font
  // height to NewPPI, as the Win32 MulDiv rounds. Each scale starts from the
  // sizes the form had before its first, the layout's, so rounding never adds
  // up over moves between monitors; sizes are not changed after the layout.
  void ScaleForPPI(int NewPPI);
  // Whether it has been shown before: poScreenCenter applies to the first showing only.
  bool HasBeenShown() const { return shown_before_; }

 protected:
  // Builds the form and its components from a layout description, binding
  // component names to fields and handler names to methods. Raises
  // Exception naming the file and line for an unknown class, property or
  // handler, objects nested deeper than kMaxLayoutDepth, or a label's
  // FocusControl that names no control or one another label names.
  void LoadLayout(const LayoutText& layout, const LayoutBindings& bindings);

 private:
  // A place, size or font height as the layout gave it, and where it is now.
  struct LayoutValue {
    int* now;
    int designed;
  };
  // The sizes every scale starts from, at the scale the layout gave them in.
  struct LayoutSizes {
    int ppi;
    std::vector<LayoutValue> values;
  };

  std::string class_name_ = "TForm";
  bool shown_before_ = false;
  std::optional<LayoutSizes> layout_sizes_;  // taken at the first scale
};

namespace vcl {

// Told of every change to what the windows show: an event handled, a form
// shown, hidden or moved, a modal box opened or closed.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void ModelChanged() = 0;
};

}  // namespace vcl

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  std::string_view ClassName() const override { return "TApplication"; }

  // Takes the title from the executable, and sets up the automation file's
  // writer when VCL_STATE_FILE names one.
  void Initialize();
  // The first form created becomes the main form. The reference is set
  // before the form's constructor runs, so the constructor can use it.
  template <class F>
  void CreateForm(F*& reference) {
    void* memory = ::operator new(sizeof(F));
    reference = static_cast<F*>(memory);
    try {
      new (memory) F(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    FormCreated(reference);
  }
  // Shows the main form and runs the message loop until it closes.
  void Run();
  void ShowException(const Exception* E);
  void Terminate();
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return main_form_; }
  const std::vector<TForm*>& Forms() const { return forms_; }
  // Observers are told of each change in the order they were added, and live
  // as long as the application.
  void AddObserver(std::unique_ptr<vcl::ModelObserver> observer);
  const std::vector<std::unique_ptr<vcl::ModelObserver>>& Observers() const { return observers_; }

  bool MainFormOnTaskBar = false;
  UnicodeString Title;  // the executable's name

 private:
  friend class TForm;
  void FormCreated(TForm* form);
  void FormDestroyed(TForm* form);

  TForm* main_form_ = nullptr;
  std::vector<TForm*> forms_;
  std::vector<std::unique_ptr<vcl::ModelObserver>> observers_;
  bool terminated_ = false;
};

extern TApplication* Application;

// Modal message box with the text and one OK button, titled Application->Title.
void ShowMessage(const UnicodeString& Msg);
// The part after the last path separator of this platform (and drive colon on Windows).
UnicodeString ExtractFileName(const UnicodeString& FileName);
// True for an existing entry that is not a directory.
bool FileExists(const UnicodeString& FileName);
// The first character of the user's decimal symbol, or a full stop when the
// locale gives none.
char16_t UserDecimalSeparator();

namespace vcl {

// number * numerator / denominator, rounded half away from zero as the Win32
// function of that name rounds; -1 when the denominator is 0 or the result
// does not fit.
int MulDiv(int number, int numerator, int denominator);

// The bytes embedded under this name with vcl_embed_resource, or nothing.
std::optional<std::string_view> FindResource(std::string_view name);

// The source that vcl_embed_resource generates registers its bytes with one
// static instance of this, before main runs.
struct ResourceRegistrar {
  ResourceRegistrar(std::string_view name, std::string_view bytes);
};

}  // namespace vcl
