#include "file_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include <filesystem>

namespace vcl::fltk {

std::string ChooserFilter(const std::vector<UnicodeString>& patterns) {
  if (patterns.empty()) return "*";
  if (patterns.size() == 1) return ansi::ToUtf8(patterns.front());
  // FLTK's {a,b} matches either pattern.
  std::string filter = "{";
  for (const UnicodeString& pattern : patterns) {
    if (filter.size() > 1) filter += ',';
    filter += ansi::ToUtf8(pattern);
  }
  return filter + "}";
}

std::string StartDirectory(const UnicodeString& file_name) {
  namespace fs = std::filesystem;
  if (file_name.empty()) return fs::current_path().string();
  return fs::absolute(fs::path(ansi::ToUtf8(file_name))).parent_path().string();
}

std::optional<UnicodeString> RunFileChooser(const TOpenDialog& dialog) {
  // FLTK's own chooser only: no GTK dialog and none of its warnings.
  Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
  const std::string directory = StartDirectory(dialog.FileName);
  const std::string filter = ChooserFilter(dialog.Patterns());
  // CREATE: a typed name is taken whether or not such a file exists, as the
  // Windows dialog does by default; FLTK ties its new-folder button to it.
  Fl_File_Chooser chooser(directory.c_str(), filter.c_str(), Fl_File_Chooser::SINGLE | Fl_File_Chooser::CREATE,
                          "Open");
  chooser.show();
  while (chooser.shown()) Fl::wait();
  const char* chosen = chooser.value();
  if (chooser.count() == 0 || !chosen) return std::nullopt;
  return ansi::FromUtf8(std::filesystem::absolute(chosen).lexically_normal().string());
}

}  // namespace vcl::fltk
