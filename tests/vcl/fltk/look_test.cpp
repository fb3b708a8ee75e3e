// The FLTK backend's pure parts: labels, colours, fonts, window roles and
// the file chooser's filter. None needs a display.
#include <FL/filename.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fltk/dialogs.h"
#include "look.h"
#include "temp_dir.h"
#include "text_faces.h"
#include "window_hints.h"

namespace tarvelle::test {

using namespace vcl::fltk;
namespace {

// One model text and the FLTK label it should become, which is UTF-8 with each @ doubled.
struct LabelCase {
  std::u16string text;
  std::string label;
};

TEST(LabelText, ShowsTheTextAsItIs) {
  const std::vector<LabelCase> cases = {
      {u"Connect", "Connect"},
      {u"@home", "@@home"},           // a leading @ would draw a symbol
      {u"mail me at a@b", "mail me at a@@b"},  // a later one would too
      {u"R&D", "R&D"},                // '&' keeps its meaning for FLTK
      {u"Merge succeed\uFF01", "Merge succeed\xEF\xBC\x81"},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(LabelText(c.text), c.label) << c.label;
}

struct ColorCase {
  TColor color;
  Fl_Color expected;
};

// System colours map to FLTK's named ones. A plain colour is read as 0x00BBGGRR, so 0x00FF8000 has
// blue FF, green 80 and red 00, and gives fl_rgb_color(0, 128, 255).
TEST(ToFlColor, MapsSystemAndPlainColours) {
  const std::vector<ColorCase> cases = {
      {clBtnFace, FL_BACKGROUND_COLOR},
      {clWindowText, FL_BLACK},
      {clWindow, FL_WHITE},
      {0x000000FF, fl_rgb_color(255, 0, 0)},  // 0x00BBGGRR
      {0x00FF8000, fl_rgb_color(0, 128, 255)},
  };
  for (const ColorCase& c : cases) EXPECT_EQ(ToFlColor(c.color), c.expected) << std::hex << c.color;
}

TEST(StandInFamily, GivesConsolasAMonospacedStandIn) {
  EXPECT_EQ(StandInFamily(u"Consolas"), "DejaVu Sans Mono");
  EXPECT_EQ(StandInFamily(u"Tahoma"), "Tahoma");
}

// A negative height gives its magnitude, so -16 gives 16; a positive height is kept, so 13 gives
// 13.
TEST(FontSize, IsTheCharacterHeight) {
  EXPECT_EQ(FontSize(-16), 16);
  EXPECT_EQ(FontSize(-11), 11);
  EXPECT_EQ(FontSize(13), 13);
}

struct RoleCase {
  const char* what;
  TFormBorderStyle border;
  TBorderIcons icons;
  TFormStyle style;
  bool owned;
  WindowRole role;
};

// Designated initialisers leave the unnamed fields of WindowRole at their defaults, so each
// expected role lists only what differs; the default form expects no difference at all.
TEST(RoleOf, FollowsBorderStyleIconsAndOwner) {
  const std::vector<RoleCase> cases = {
      {"the main window", bsSingle, {biSystemMenu, biMinimize}, fsStayOnTop, false,
       {.resizable = false, .close_box = true, .minimize_box = true, .maximize_box = false, .stay_on_top = true}},
      {"a dialog form", bsSingle, {biSystemMenu}, fsNormal, true,
       {.resizable = false, .minimize_box = false, .maximize_box = false, .skip_taskbar = true}},
      {"a default form", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, fsNormal, false, {}},
      {"a dialog frame", bsDialog, {biSystemMenu, biMinimize, biMaximize}, fsNormal, false,
       {.resizable = false, .minimize_box = false, .maximize_box = false}},
      {"no system menu", bsSizeable, {biMinimize, biMaximize}, fsNormal, false,
       {.close_box = false, .minimize_box = false, .maximize_box = false}},
  };
  for (const RoleCase& c : cases) {
    // A fresh application and form for each case, so no case sees another case's properties.
    TApplication owner;
    TForm form(&owner);
    form.BorderStyle = c.border;
    form.BorderIcons = c.icons;
    form.FormStyle = c.style;
    EXPECT_EQ(RoleOf(form, c.owned), c.role) << c.what;
  }
}

struct MotifCase {
  const char* what;
  WindowRole role;
  std::array<long, 5> hints;  // flags, functions, decorations
};

// Summing the bits: the first case's functions are move 4 + minimise 8 + close 32 = 44, and its
// decorations are border 2 + title 8 + menu 16 + minimise 32 = 58. Everything adds resize and
// maximise for 62, and handles and maximise for 126. Close only gives 4 + 32 = 36 and 2 + 8 + 16 =
// 26. With no buttons, move and resize give 6, and border, title and handles give 14.
TEST(MotifHints, ListWhatTheWindowManagerMayOffer) {
  const std::vector<MotifCase> cases = {
      // move 4, minimise 8, close 32; border 2, title 8, menu 16, minimise 32
      {"fixed, close and minimise", {.resizable = false, .maximize_box = false}, {3, 44, 58, 0, 0}},
      // and resize 2, maximise 16; resize handles 4, maximise 64
      {"everything", {}, {3, 62, 126, 0, 0}},
      {"close only", {.resizable = false, .minimize_box = false, .maximize_box = false}, {3, 36, 26, 0, 0}},
      {"no title-bar buttons", {.close_box = false, .minimize_box = false, .maximize_box = false}, {3, 6, 14, 0, 0}},
  };
  for (const MotifCase& c : cases) EXPECT_EQ(MotifHints(c.role), c.hints) << c.what;
}

struct FilterCase {
  std::vector<UnicodeString> patterns;
  std::vector<const char*> shown;
  std::vector<const char*> hidden;
};

// The bare name psr lacks the dot and must not pass. The upper-case name is expected to pass, and
// an empty pattern list lets every name through.
TEST(ChooserFilter, ShowsFilesMatchingAnyPattern) {
  const std::vector<FilterCase> cases = {
      {{u"*.psr"}, {"headset.psr", "HEADSET.PSR"}, {"headset.bin", "psr"}},
      {{u"*.psr", u"*.bin"}, {"a.psr", "b.bin"}, {"c.txt"}},
      {{}, {"anything", "a.psr"}, {}},
  };
  for (const FilterCase& c : cases) {
    const std::string filter = ChooserFilter(c.patterns);
    for (const char* name : c.shown) EXPECT_TRUE(fl_filename_match(name, filter.c_str())) << name << " " << filter;
    for (const char* name : c.hidden) EXPECT_FALSE(fl_filename_match(name, filter.c_str())) << name << " " << filter;
  }
}

// An empty name starts in the current folder, an absolute file in its parent, and a relative file
// in its parent joined to the current folder.
TEST(StartDirectory, IsTheChosenFilesFolderElseTheCurrentOne) {
  namespace fs = std::filesystem;
  EXPECT_EQ(StartDirectory(u""), fs::current_path().string());
  EXPECT_EQ(StartDirectory(u"/srv/merge/headset.psr"), "/srv/merge");
  EXPECT_EQ(StartDirectory(u"examples/headset.psr"), (fs::current_path() / "examples").string());
}

}  // namespace

// Found by GoogleTest beside the type.
void PrintTo(const TypedName& name, std::ostream* out) {
  *out << (name.is_folder ? "folder " : "file ") << name.path;
}

namespace {

// What ReadTypedName should answer for one typed text: nothing, or the resolved path and whether
// it is a folder.
struct TypedNameCase {
  const char* typed;
  std::optional<TypedName> answer;
};

// A path typed key by key, absolute or relative, ends where it says: in a
// folder of the fixture, or at a file, existing or not.
TEST(ReadTypedName, TakesThePathAsTypedFromTheFolderShown) {
  namespace fs = std::filesystem;
  // The folder shown is root/shown with a subfolder sub, and demo.psr is a file one level up,
  // which the cases with .. reach.
  const TempDir folder("tarvelle-typed-");
  const fs::path& root = folder.Path();
  fs::create_directories(root / "shown" / "sub");
  std::ofstream(root / "demo.psr") << "&0108 = 0000\n";
  const std::string shown = (root / "shown").string();
  const auto at = [&root](const char* relative, bool is_folder) {
    // root / "" would add a trailing separator, so an empty relative path stands for root itself;
    // lexically_normal folds . and .. so the expected paths compare as plain strings.
    const fs::path path = *relative ? (root / relative).lexically_normal() : root;
    return std::optional<TypedName>(TypedName{is_folder, path.string()});
  };
  const std::vector<TypedNameCase> cases = {
      {"", std::nullopt},
      {"new.psr", at("shown/new.psr", false)},
      {"sub", at("shown/sub", true)},
      {"sub/", at("shown/sub", true)},
      {"../demo.psr", at("demo.psr", false)},
      {"..", at("", true)},
      {"./sub/../x.psr", at("shown/x.psr", false)},
  };
  // For example, ./sub/../x.psr folds to shown/x.psr, and a trailing slash on sub changes nothing.
  for (const TypedNameCase& c : cases) EXPECT_EQ(ReadTypedName(shown, c.typed), c.answer) << c.typed;
  // Absolute: the folder shown plays no part.
  EXPECT_EQ(ReadTypedName(shown, (root / "demo.psr").string()), at("demo.psr", false));
  // A typed folder with a trailing slash is expected without the slash, and the root folder / is
  // expected as itself.
  EXPECT_EQ(ReadTypedName(shown, root.string() + "/"), at("", true));
  EXPECT_EQ(ReadTypedName(shown, "/"), std::optional<TypedName>(TypedName{true, "/"}));
}

}  // namespace
}  // namespace tarvelle::test
