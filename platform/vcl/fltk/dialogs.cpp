/*
 * Builds the open dialog and the message box from plain FLTK widgets. RunFileChooser turns the
 * dialog's Filter patterns and FileName into a filter and a start folder, then runs a modal
 * Chooser. Both its list and its name field go through ReadTypedName: a folder reloads the list,
 * and anything else becomes the answer and hides the window. RunMessageBox first measures the text
 * in the system face to size the window, then waits until a callback hides it.
 */
#include "dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <filesystem>
#include <string>

#include "look.h"
#include "text_faces.h"
#include "window_hints.h"

namespace vcl::fltk {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 520;
constexpr int kHeight = 380;
constexpr int kMargin = 10;
constexpr int kRowHeight = 28;
constexpr int kButtonWidth = 85;
constexpr int kLabelWidth = 80;

// A list of one folder, a name field and Open and Cancel; Return opens what
// the field names, a double click what the list shows.
class Chooser {
 public:
  // Rows from the top are the folder label, the list, the name field and the buttons; with a
  // height of 380 the list starts at 48 and is 380 - 50 - 84 = 246 pixels tall.
  Chooser(const std::string& folder, const std::string& filter)
      : window_(kWidth, kHeight, "Open"),
        folder_label_(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight),
        list_(kMargin, 2 * kMargin + kRowHeight, kWidth - 2 * kMargin, kHeight - 5 * kMargin - 3 * kRowHeight),
        name_(kMargin + kLabelWidth, kHeight - 2 * kMargin - 2 * kRowHeight, kWidth - 2 * kMargin - kLabelWidth,
              kRowHeight, "File name:"),
        open_(kWidth - 2 * kMargin - 2 * kButtonWidth, kHeight - kMargin - kRowHeight, kButtonWidth, kRowHeight,
              "Open"),
        cancel_(kWidth - kMargin - kButtonWidth, kHeight - kMargin - kRowHeight, kButtonWidth, kRowHeight,
                "Cancel") {
    // end() keeps later widgets out of the window; only the list grows when the window is resized.
    window_.end();
    window_.resizable(list_);
    // The close box only hides the window, leaving chosen_ empty, so Run reports a cancel.
    window_.callback([](Fl_Widget*, void* self) { static_cast<Chooser*>(self)->window_.hide(); }, this);
    folder_label_.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    list_.type(FL_HOLD_BROWSER);
    list_.filter(filter.c_str());
    list_.callback([](Fl_Widget*, void* self) { static_cast<Chooser*>(self)->ListClicked(); }, this);
    open_.callback([](Fl_Widget*, void* self) { static_cast<Chooser*>(self)->OpenTyped(); }, this);
    cancel_.callback([](Fl_Widget*, void* self) { static_cast<Chooser*>(self)->window_.hide(); }, this);
    Show(folder);
  }

  std::optional<std::string> Run() {
    window_.set_modal();
    CenterOnScreen(window_);
    window_.show();
    name_.take_focus();
    while (window_.shown()) Fl::wait();
    // Empty unless Answer took a file before the window was hidden.
    return chosen_;
  }

 private:
  void Show(const std::string& folder) {
    folder_ = folder;
    folder_label_.copy_label(folder.c_str());
    list_.load(folder.c_str());
    // As a desktop's dialog: no hidden files, and no entry for the folder itself.
    for (int line = list_.size(); line >= 1; --line) {
      // Entries are removed from the last to the first, so a removal never shifts an entry still
      // to be checked; "../" stays so the user can go up.
      const std::string entry = list_.text(line);
      if (entry.starts_with('.') && entry != "../") list_.remove(line);
    }
  }

  void ListClicked() {
    const int line = list_.value();
    // A value of 0 means no entry is selected.
    if (line == 0) return;
    const std::string entry = list_.text(line);
    // A double click opens the entry, folder or file; a single click copies a file's name into the
    // field and ignores a folder.
    if (Fl::event_clicks() > 0) {
      Fl::event_clicks(-1);  // a third click is no second double click
      if (std::optional<TypedName> chosen = ReadTypedName(folder_, entry)) Answer(*chosen);
    } else if (!entry.ends_with('/')) {
      name_.value(entry.c_str());
    }
  }

  void OpenTyped() {
    if (std::optional<TypedName> typed = ReadTypedName(folder_, name_.value())) Answer(*typed);
  }

  // A folder reloads the list and clears the field; a file becomes the answer and closes the
  // dialog.
  void Answer(const TypedName& answer) {
    if (answer.is_folder) {
      Show(answer.path);
      name_.value("");
      return;
    }
    chosen_ = answer.path;
    window_.hide();
  }

  Fl_Double_Window window_;
  Fl_Box folder_label_;
  Fl_File_Browser list_;
  Fl_Input name_;
  Fl_Return_Button open_;
  Fl_Button cancel_;
  std::string folder_;
  std::optional<std::string> chosen_;
};

// Proportions of a desktop message box: a long text wraps at about 400 pixels.
constexpr int kMaxTextWidth = 400;
constexpr int kMinWidth = 240;
constexpr int kTextMargin = 24;
constexpr int kStripHeight = 48;
constexpr int kOkWidth = 88;
constexpr int kOkHeight = 28;
constexpr int kOkMargin = 12;

void HideWindow(Fl_Widget* widget, void*) { (widget->window() ? widget->window() : widget)->hide(); }

struct Layout {
  // fl_measure wraps at this width, then narrows it to the widest line it produced.
  int text_width = kMaxTextWidth;  // wraps at this, then the widest line
  int text_height = 0;
  int width = 0;
  int height = 0;
};

Layout LayOut(const std::string& label, Face face) {
  Layout layout;
  fl_font(face.font, face.size);
  fl_measure(label.c_str(), layout.text_width, layout.text_height);
  // A text 150 wide gives max(198, 240) = 240; one wrapped at 400 gives 448.
  layout.width = std::max(layout.text_width + 2 * kTextMargin, kMinWidth);
  // Margins above and below the text, then the button strip: 20 pixels of text give 24 + 20 + 24 +
  // 48 = 116.
  layout.height = kTextMargin + layout.text_height + kTextMargin + kStripHeight;
  return layout;
}

}  // namespace

std::string ChooserFilter(const std::vector<UnicodeString>& patterns) {
  // With no patterns every file shows, and a single pattern passes unchanged; *.txt and *.log give
  // {*.txt,*.log}.
  if (patterns.empty()) return "*";
  if (patterns.size() == 1) return ansi::ToUtf8(patterns.front());
  // FLTK's {a,b} matches either pattern.
  std::string filter = "{";
  for (const UnicodeString& pattern : patterns) {
    // A size above 1 means a pattern is already in, so commas go only between patterns.
    if (filter.size() > 1) filter += ',';
    filter += ansi::ToUtf8(pattern);
  }
  return filter + "}";
}

std::string StartDirectory(const UnicodeString& file_name) {
  // A relative name is resolved against the current folder before its parent is taken.
  if (file_name.empty()) return fs::current_path().string();
  return fs::absolute(fs::path(ansi::ToUtf8(file_name))).parent_path().string();
}

std::optional<TypedName> ReadTypedName(const std::string& folder, const std::string& typed) {
  if (typed.empty()) return std::nullopt;
  // An absolute typed path replaces the folder when joined, and lexically_normal folds "." and
  // ".." without touching the disk.
  fs::path path = (fs::path(folder) / typed).lexically_normal();
  // "/srv/merge/" names the folder "/srv/merge".
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  // On an error, such as a path that does not exist, is_directory gives false, so the name is
  // taken as a file.
  std::error_code error;
  return TypedName{fs::is_directory(path, error), path.string()};
}

std::optional<UnicodeString> RunFileChooser(const TOpenDialog& dialog) {
  Chooser chooser(StartDirectory(dialog.FileName), ChooserFilter(dialog.Patterns()));
  if (std::optional<std::string> chosen = chooser.Run()) return ansi::FromUtf8(*chosen);
  return std::nullopt;
}

void RunMessageBox(const UnicodeString& title, const UnicodeString& text, Fl_Window* owner) {
  fl_open_display();  // the text is measured first
  const std::string label = LabelText(text);
  const Face face = SystemFaceFor(label);
  const Layout layout = LayOut(label, face);
  const std::string caption = ansi::ToUtf8(title);
  Fl_Double_Window window(layout.width, layout.height, caption.c_str());
  window.color(FL_WHITE);
  window.callback(HideWindow);  // the close box and Escape

  // The box is exactly the measured size, so its wrapping matches the measurement.
  Fl_Box message(kTextMargin, kTextMargin, layout.text_width, layout.text_height, label.c_str());
  message.align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  message.labelfont(face.font);
  message.labelsize(face.size);

  const int strip_top = layout.height - kStripHeight;
  Fl_Box strip(FL_FLAT_BOX, 0, strip_top, layout.width, kStripHeight, nullptr);
  strip.color(FL_BACKGROUND_COLOR);

  const Face button_face = SystemFaceFor("OK");
  // OK sits at the right of the strip, centered in its height: for a width of 240 its left edge is
  // 240 - 12 - 88 = 140, and it is 10 below the strip's top.
  Fl_Button ok(layout.width - kOkMargin - kOkWidth, strip_top + (kStripHeight - kOkHeight) / 2,
               kOkWidth, kOkHeight, "OK");
  ok.labelfont(button_face.font);
  ok.labelsize(button_face.size);
  // Return presses OK, as a click does.
  ok.shortcut(FL_Enter);
  ok.callback(HideWindow);
  window.end();

  window.set_modal();
  // Equal minimum and maximum fix the window's size.
  window.size_range(layout.width, layout.height, layout.width, layout.height);
  CenterOnScreen(window);
  // It has no resize, minimize or maximize boxes; the loop below returns only once a callback has
  // hidden the window.
  ShowWithRole(window, {.resizable = false, .minimize_box = false, .maximize_box = false}, owner);
  while (window.shown()) Fl::wait();
}

}  // namespace vcl::fltk
