// Forms and the application object that creates and runs them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ansi.h"
#include "classes.h"
#include "controls.h"
#include "enum_set.h"
#include "graphics.h"
#include "menus.h"
#include "model_observer.h"
#include "sysutils.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = EnumSet<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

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

