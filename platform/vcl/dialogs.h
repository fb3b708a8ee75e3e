// The modal boxes, shared by ShowMessage, ShowException and the open dialog.
#pragma once

#include "vcl.h"

namespace vcl {

// Mirrors the model, then shows the box titled Application->Title until the
// user dismisses it; the automation file tells that it is open meanwhile.
void RunMessageBox(const UnicodeString& text);

}  // namespace vcl
