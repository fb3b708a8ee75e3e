// The base of the controls a form's client area holds.
#pragma once

#include "ansi.h"
#include "classes.h"
#include "graphics.h"

class TForm;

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
