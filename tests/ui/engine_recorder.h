// The real simulated device library, with a record of every call the program
// makes: the test program defines the library's four functions itself, and
// each passes its call on to libtestengine.so, loaded beside them.
#pragma once

#include <vector>

#include "user_model.h"

namespace tarvelle::test::recorder {

// Forgets the calls and the handles seen: the next handle an open gives is #1.
void Reset();
// Closes, unrecorded, every handle an open gave since Reset(): a run that
// ends with a connection open leaves the next nothing to trip over.
void CloseAll();
// The calls since the last TakeCalls() or Reset(), handles numbered as
// model::Call numbers them; a handle no open gave is -1.
std::vector<model::Call> TakeCalls();

}  // namespace tarvelle::test::recorder
