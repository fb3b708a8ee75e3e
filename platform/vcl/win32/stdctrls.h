// The native control that shows each control of the model, and the copy of
// the model onto it.
#pragma once

#include <memory>

#include "gdi_cache.h"
#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

class ControlView {
 public:
  ControlView(TControl& control, HWND window) : control_(control), window_(window) {}
  virtual ~ControlView() = default;  // the window goes with its form's
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  HWND Handle() const { return window_; }
  TControl& Control() const { return control_; }

  // Copies the model onto the control where the two differ; setting what is
  // already shown would flicker or move an edit box's cursor.
  virtual void Refresh(GdiCache& gdi) = 0;
  // A notification from WM_COMMAND. It may free the form and this view.
  virtual void Command(WORD) {}
  // The brush for a WM_CTLCOLOR* message, with the colours set on `dc`;
  // nullptr leaves it to the system.
  virtual HBRUSH Colors(UINT, HDC, GdiCache&) { return nullptr; }
  // Whether Return on the focused control clicks it.
  virtual bool TakesReturn() const { return false; }

 protected:
  void SyncState() const;
  void SyncBounds(int x, int y, int width, int height) const;
  void SyncDesignedBounds() const;
  void SyncText(const UnicodeString& text) const;
  void SyncFont(HFONT font) const;

  TControl& control_;
  const HWND window_;
};

// Creates the control's window on `parent`, hidden until the first Refresh.
std::unique_ptr<ControlView> MakeControlView(TControl& control, HWND parent, int id);

}  // namespace vcl::win32
