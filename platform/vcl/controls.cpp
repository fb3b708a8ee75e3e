/*
 * Resolves a control's form and font, and orders controls for tab traversal.
 */
#include "controls.h"

#include <algorithm>
#include <climits>

#include "backend.h"
#include "forms.h"

TForm* TControl::ParentForm() const { return dynamic_cast<TForm*>(Owner); }

const TFont& TControl::EffectiveFont() const {
  const TForm* form = ParentForm();
  return ParentFont && form != nullptr ? form->Font : Font;
}

std::vector<TControl*> vcl::InTabOrder(std::vector<TControl*> controls) {
  std::stable_sort(controls.begin(), controls.end(), [](const TControl* a, const TControl* b) {
    // A negative TabOrder sorts as INT_MAX, so non-stops go last, and stable_sort keeps ties in
    // input order: orders 2, -1, 0 give 0, 2, -1.
    return (a->TabOrder < 0 ? INT_MAX : a->TabOrder) < (b->TabOrder < 0 ? INT_MAX : b->TabOrder);
  });
  return controls;
}
