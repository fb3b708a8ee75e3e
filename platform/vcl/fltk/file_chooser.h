// The open dialog: FLTK's own file chooser, the same on every machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vcl.h"

namespace vcl::fltk {

// The chooser's filter for the patterns: a file matching any of them shows.
std::string ChooserFilter(const std::vector<UnicodeString>& patterns);
// Where the chooser opens: the folder of `file_name` when set, else the
// current one; absolute, in UTF-8.
std::string StartDirectory(const UnicodeString& file_name);

// Modal: the absolute path of the accepted file, or nothing on cancel.
std::optional<UnicodeString> RunFileChooser(const TOpenDialog& dialog);

}  // namespace vcl::fltk
