// The message box and the open dialog, made of FLTK widgets, the same on
// every machine. FLTK's own Fl_File_Chooser is not used: its name field
// changes folder at every "/" typed and rewrites itself, which mangles a
// path typed key by key, and it keeps its settings under ~/.fltk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vcl.h"

class Fl_Window;

namespace vcl::fltk {

// The chooser's filter for the patterns: a file matching any of them shows.
std::string ChooserFilter(const std::vector<UnicodeString>& patterns);
// Where the chooser opens: the folder of `file_name` when set, else the
// current one; absolute, in UTF-8.
std::string StartDirectory(const UnicodeString& file_name);

// What Return does with the text of the name field.
struct TypedName {
  bool is_folder = false;  // the chooser goes there; else the file is taken
  std::string path;        // absolute and normal, in UTF-8

  bool operator==(const TypedName&) const = default;
};
// `typed` is a path, absolute or relative to the folder shown; a name no
// file has yet is taken as a file. Nothing for an empty field.
std::optional<TypedName> ReadTypedName(const std::string& folder, const std::string& typed);

// The modal message box: the text, wrapped, above a strip with one OK
// button. Returns when the user dismisses it: OK, Return, Escape or the
// close box. It belongs to `owner` when set.
void RunMessageBox(const UnicodeString& title, const UnicodeString& text, Fl_Window* owner);

// Modal: the absolute path of the accepted file, or nothing on cancel.
std::optional<UnicodeString> RunFileChooser(const TOpenDialog& dialog);

}  // namespace vcl::fltk
