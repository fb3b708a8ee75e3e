// Where the automation file is and how it is written, one source for each
// platform: readers see the old file or the new one, never a part.
#pragma once

#include <string>

namespace vcl::automation {

// The path VCL_STATE_FILE names, in UTF-8; empty when it is unset or empty.
std::string StateFilePath();

// Writes the text to a new file of this process's own and moves it over the
// path; false when either fails, and no temporary file is left.
bool ReplaceStateFile(const std::string& path, const std::string& text);

}  // namespace vcl::automation
