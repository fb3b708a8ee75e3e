#include "stdctrls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <stdexcept>
#include <string>

#include "backend.h"
#include "look.h"
#include "text_faces.h"

namespace vcl::fltk {
namespace {

// The status bar's text starts a little way in from its frame, as on Windows.
constexpr int kStatusPadding = 4;

void OnClick(Fl_Widget*, void* control) { vcl::DispatchClick(*static_cast<TControl*>(control)); }

void OnEdited(Fl_Widget* widget, void* edit) {
  vcl::UserEdited(*static_cast<TEdit*>(edit), ansi::FromUtf8(static_cast<Fl_Input*>(widget)->value()));
}

void SyncState(const TControl& control, Fl_Widget& widget) {
  if (control.Visible && !widget.visible()) widget.show();
  if (!control.Visible && widget.visible()) widget.hide();
  if (control.Enabled && !widget.active()) widget.activate();
  if (!control.Enabled && widget.active()) widget.deactivate();
}

void SyncBounds(Fl_Widget& widget, int x, int y, int width, int height) {
  if (widget.x() == x && widget.y() == y && widget.w() == width && widget.h() == height) return;
  widget.resize(x, y, width, height);
  // The place it left needs painting too.
  if (widget.window()) widget.window()->redraw();
}

void SyncLabel(Fl_Widget& widget, const std::string& label) {
  if (label == (widget.label() ? widget.label() : "")) return;
  widget.copy_label(label.c_str());
  widget.redraw_label();
}

void SyncLabelFace(Fl_Widget& widget, Face face, Fl_Color color) {
  if (widget.labelfont() == face.font && widget.labelsize() == face.size && widget.labelcolor() == color) return;
  widget.labelfont(face.font);
  widget.labelsize(face.size);
  widget.labelcolor(color);
  widget.redraw_label();
}

// Caption, font and colour of a control that shows its caption as a label.
void SyncCaption(const TControl& control, Fl_Widget& widget, const UnicodeString& caption) {
  const std::string label = LabelText(caption);
  SyncLabel(widget, label);
  const TFont& font = control.EffectiveFont();
  SyncLabelFace(widget, FaceFor(font, label), ToFlColor(font.Color));
}

template <class Control, class FlWidget>
class View : public ControlView {
 public:
  View(Control& control, FlWidget* widget) : control_(control), widget_(widget) {}
  Fl_Widget& Widget() const override { return *widget_; }

 protected:
  void SyncDesignedBounds(int top) {
    SyncBounds(*widget_, control_.Left, control_.Top + top, control_.Width, control_.Height);
  }

  Control& control_;
  FlWidget* const widget_;  // owned by the window
};

// Return presses the button that has the focus, as Space does, as on Windows.
class PushButton final : public Fl_Button {
 public:
  PushButton() : Fl_Button(0, 0, 0, 0) {}

  int handle(int event) override {
    const int key = Fl::event_key();
    if (event == FL_KEYBOARD && Fl::focus() == this && (key == FL_Enter || key == FL_KP_Enter) &&
        (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) == 0) {
      simulate_key_action();  // drawn pressed for a moment
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

class ButtonView final : public View<TButton, PushButton> {
 public:
  explicit ButtonView(TButton& button) : View(button, new PushButton) {
    widget_->callback(OnClick, &control_);
  }
  void Refresh(int top) override {
    SyncState(control_, *widget_);
    SyncDesignedBounds(top);
    SyncCaption(control_, *widget_, control_.Caption);
  }
};

// A label reads '&' as the access-key mark, as a button does, and its text
// starts at its left edge: FLTK would indent it by 3 pixels.
class LabelBox final : public Fl_Box {
 public:
  LabelBox() : Fl_Box(0, 0, 0, 0) { set_flag(SHORTCUT_LABEL); }

 protected:
  void draw() override { draw_label(x(), y(), w(), h()); }
};

class LabelView final : public View<TLabel, LabelBox> {
 public:
  explicit LabelView(TLabel& label) : View(label, new LabelBox) {
    widget_->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  }
  void Refresh(int top) override {
    SyncState(control_, *widget_);
    SyncCaption(control_, *widget_, control_.Caption);
    // Measured once its window is up: the first font loaded reads the whole
    // font configuration, which the window manager need not wait for.
    if (!control_.AutoSize || !widget_->window()->shown()) {
      SyncDesignedBounds(top);
      return;
    }
    // Sized to the caption in the font it is drawn with here.
    int width = 0;
    int height = 0;
    widget_->measure_label(width, height);
    SyncBounds(*widget_, control_.Left, control_.Top + top, width, height);
  }
};

class EditView final : public View<TEdit, Fl_Input> {
 public:
  explicit EditView(TEdit& edit) : View(edit, new Fl_Input(0, 0, 0, 0)) {
    widget_->color(ToFlColor(clWindow));
    widget_->when(FL_WHEN_CHANGED);
    widget_->callback(OnEdited, &control_);
  }
  void Refresh(int top) override {
    SyncState(control_, *widget_);
    SyncDesignedBounds(top);
    const std::string text = ansi::ToUtf8(control_.Text);
    // Setting the same text again would move the cursor of someone typing.
    if (text != widget_->value()) widget_->value(text.c_str());
    const TFont& font = control_.EffectiveFont();
    const Face face = FaceFor(font, text);
    const Fl_Color color = ToFlColor(font.Color);
    if (widget_->textfont() == face.font && widget_->textsize() == face.size && widget_->textcolor() == color) {
      return;
    }
    widget_->textfont(face.font);
    widget_->textsize(face.size);
    widget_->textcolor(color);
    widget_->redraw();
  }
};

class CheckBoxView final : public View<TCheckBox, Fl_Check_Button> {
 public:
  explicit CheckBoxView(TCheckBox& box) : View(box, new Fl_Check_Button(0, 0, 0, 0)) {
    // FLTK has toggled the button when this runs; the model decides, and
    // the refresh after the click puts its state back on the button.
    widget_->callback(OnClick, &control_);
  }
  void Refresh(int top) override {
    SyncState(control_, *widget_);
    SyncDesignedBounds(top);
    SyncCaption(control_, *widget_, control_.Caption);
    if ((widget_->value() != 0) != control_.Checked) widget_->value(control_.Checked ? 1 : 0);
  }
};

// A sunken strip with its text a little way in from the left.
class StatusBox final : public Fl_Box {
 public:
  StatusBox() : Fl_Box(FL_THIN_DOWN_BOX, 0, 0, 0, 0, nullptr) {
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  }

 protected:
  void draw() override {
    draw_box();
    draw_label(x() + kStatusPadding, y(), w() - 2 * kStatusPadding, h());
  }
};

class StatusBarView final : public View<TStatusBar, StatusBox> {
 public:
  explicit StatusBarView(TStatusBar& bar) : View(bar, new StatusBox) {}
  void Refresh(int top) override {
    SyncState(control_, *widget_);
    // Along the bottom edge, the whole width of the client area.
    const TForm* form = control_.ParentForm();
    SyncBounds(*widget_, 0, control_.Top + top, form ? form->ClientWidth : control_.Width, control_.Height);
    // Status texts are plain: an '&' shows itself.
    const std::string label = LabelText(control_.SimpleText);
    SyncLabel(*widget_, label);
    SyncLabelFace(*widget_, SystemFaceFor(label), FL_BLACK);
  }
};

}  // namespace

std::unique_ptr<ControlView> MakeControlView(TControl& control) {
  if (auto* button = dynamic_cast<TButton*>(&control)) return std::make_unique<ButtonView>(*button);
  if (auto* label = dynamic_cast<TLabel*>(&control)) return std::make_unique<LabelView>(*label);
  if (auto* edit = dynamic_cast<TEdit*>(&control)) return std::make_unique<EditView>(*edit);
  if (auto* box = dynamic_cast<TCheckBox*>(&control)) return std::make_unique<CheckBoxView>(*box);
  if (auto* bar = dynamic_cast<TStatusBar*>(&control)) return std::make_unique<StatusBarView>(*bar);
  throw std::logic_error("the FLTK window layer cannot show a " + std::string(control.ClassName()));
}

}  // namespace vcl::fltk
