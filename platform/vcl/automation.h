// The automation file: what the windows show, as JSON, for end-to-end tests
// that drive the real windows and cannot look into the process. It reads the
// model; the model knows of it only this much, to set it up.
#pragma once

#include <memory>
#include <string>

#include "model_observer.h"

namespace vcl::automation {

// The state file's text for the model as it is now.
std::string StateJson();

// Rewrites the file VCL_STATE_FILE names, atomically, at every change of the
// model; nothing when the variable is unset or empty.
std::unique_ptr<ModelObserver> StateFileObserver();

}  // namespace vcl::automation
