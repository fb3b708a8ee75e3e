// The window layer: the application object, forms, controls, menus, dialogs
// and message boxes, in the window library's own names, with a header for
// each of its units, and the layer's scaling and embedded resources. The
// model holds all state; a backend (FLTK, headless, Win32) mirrors it onto
// the screen.
//
// Properties are plain fields. Code that changes them runs inside an event
// handler or before Run(); the layer mirrors the model after each event it
// dispatches and whenever a form is shown or hidden or a modal box opens.
#pragma once

#include "classes.h"
#include "comctrls.h"
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "graphics.h"
#include "menus.h"
#include "resources.h"
#include "scaling.h"
#include "stdctrls.h"
#include "sysutils.h"
