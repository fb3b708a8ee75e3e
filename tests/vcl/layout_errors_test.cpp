// What the layout reader refuses, and how it decodes strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vcl.h"

namespace {

// A form that loads any layout text, with fixed bindings.
class LayoutHost : public TForm {
 public:
  // A null owner: each host is a stack local that lives only as long as the test or helper that
  // made it.
  LayoutHost() : TForm(nullptr) {}

  // Reads text as a file named Probe.dfm, which is why every expected error begins with that name.
  // The bindings fill Button1 and Edit1 and accept only the two handlers below, so a layout must
  // hold objects of those names and classes or loading fails, as BindingWithoutObject and
  // BindingOfAnotherClass show.
  void Load(std::string_view text) {
    LoadLayout({"Probe.dfm", text}, LayoutBindings()
                                        .Component("Button1", Button1)
                                        .Component("Edit1", Edit1)
                                        .Handler("Button1Click", this, &LayoutHost::Button1Click)
                                        .Handler("FormClose", this, &LayoutHost::FormClose));
  }

  // The two handlers have different signatures. The reader matches a handler by name and kind, so
  // OnClose = Button1Click is refused as unknown even though that name is bound.
  void Button1Click(TObject*) {}
  void FormClose(TObject*, TCloseAction&) {}

  // Null until a load succeeds; BoundObjectsAloneLoad checks that the reader sets both.
  TButton* Button1 = nullptr;
  TEdit* Edit1 = nullptr;
};

// The two bound objects, for layouts that must get as far as the bindings.
constexpr std::string_view kBoundObjects =
    "  object Button1: TButton\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "  end\n";

std::string WithBoundObjects(std::string_view body) {
  return "object Form1: TForm1\n" + std::string(kBoundObjects) + std::string(body) + "end\n";
}

// A main menu at depth 1 and items within it, each within the one before,
// down to `depth`; the object at depth d is on line 5 + d.
std::string NestedMenus(int depth) {
  std::string objects = "  object Menu: TMainMenu\n";
  for (int level = 2; level <= depth; ++level) objects += "object M" + std::to_string(level) + ": TMenuItem\n";
  for (int level = 1; level <= depth; ++level) objects += "end\n";
  return WithBoundObjects(objects);
}

// Returns the reader's error in UTF-8, to compare with the narrow expected strings. A layout that
// loads returns (loaded), so a case that wrongly succeeds fails with a readable difference.
std::string MessageOf(std::string_view text) {
  LayoutHost host;
  try {
    host.Load(text);
  } catch (const Exception& error) {
    return ansi::ToUtf8(error.Message);
  }
  return "(loaded)";
}

// The smallest layout that loads. The class name comes from the layout header, not from
// LayoutHost, and the bound Button1 takes its object's name.
TEST(LayoutTest, BoundObjectsAloneLoad) {
  LayoutHost host;
  host.Load(WithBoundObjects(""));
  EXPECT_EQ(host.ClassName(), "TForm1");
  ASSERT_NE(host.Button1, nullptr);
  ASSERT_NE(host.Edit1, nullptr);
  EXPECT_EQ(host.Button1->Name, u"Button1");
}

// The three leading bytes are the UTF-8 byte order mark. The form's Name still reads Form1, so
// they do not become part of the first word.
TEST(LayoutTest, ByteOrderMarkIsSkipped) {
  LayoutHost host;
  host.Load("\xEF\xBB\xBF" + WithBoundObjects(""));
  EXPECT_EQ(host.Name, u"Form1");
}

// At exactly kMaxLayoutDepth levels the load succeeds, and even the deepest item is listed among
// the form's own Components.
TEST(LayoutTest, ObjectsNestedToTheLimitLoad) {
  LayoutHost host;
  host.Load(NestedMenus(kMaxLayoutDepth));
  const auto deepest = "M" + std::to_string(kMaxLayoutDepth);
  const auto& components = host.Components();
  EXPECT_TRUE(std::any_of(components.begin(), components.end(), [&](const TComponent* component) {
    return component->Name == UnicodeString(deepest.begin(), deepest.end());
  }));
}

// The control may come after the label that names it.
TEST(LayoutTest, LabelNamesTheControlItsFocusControlNames) {
  // L comes before Edit1 in the text, so FocusControl can only be resolved once the later objects
  // are read. The label is the first component because Components keeps layout order.
  LayoutHost host;
  host.Load("object Form1: TForm1\n  object L: TLabel\n    FocusControl = Edit1\n  end\n" +
            std::string(kBoundObjects) + "end\n");
  const auto* label = dynamic_cast<const TLabel*>(host.Components().front());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->FocusControl, host.Edit1);
}

// One refused layout: name becomes the test's suffix, text is the layout, and message is the exact
// error expected.
struct ErrorCase {
  const char* name;
  std::string text;
  const char* message;
};

// Prints only the case name, so a failure does not dump the whole layout text.
void PrintTo(const ErrorCase& error, std::ostream* out) { *out << error.name; }

class LayoutErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every case must fail with exactly this message; a case that loads yields (loaded) and fails the
// comparison.
TEST_P(LayoutErrorTest, FailsNamingFileAndLine) { EXPECT_EQ(MessageOf(GetParam().text), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutErrorTest,
    ::testing::Values(
        ErrorCase{"MisspeltHandler",
                  WithBoundObjects("  OnClose = FormClose\n  object B: TButton\n    OnClick = Button1Clik\n  end\n"),
                  "Probe.dfm:8: unknown handler 'Button1Clik'"},
        ErrorCase{"HandlerOfTheWrongKind", WithBoundObjects("  OnClose = Button1Click\n"),
                  "Probe.dfm:6: unknown handler 'Button1Click'"},
        ErrorCase{"UnknownClass", WithBoundObjects("  object B: TButon\n  end\n"),
                  "Probe.dfm:6: unknown class 'TButon'"},
        ErrorCase{"UnknownProperty", WithBoundObjects("  Captoin = 'x'\n"), "Probe.dfm:6: unknown property 'Captoin'"},
        ErrorCase{"PropertyOfAnotherClass", WithBoundObjects("  object D: TOpenDialog\n    Width = 3\n  end\n"),
                  "Probe.dfm:7: unknown property 'Width'"},
        ErrorCase{"UnknownIdentifier", WithBoundObjects("  BorderStyle = bsSingel\n"),
                  "Probe.dfm:6: unknown value 'bsSingel'"},
        ErrorCase{"UnknownSetMember", WithBoundObjects("  Font.Style = [fsBold, fsBlod]\n"),
                  "Probe.dfm:6: unknown value 'fsBlod'"},
        ErrorCase{"StringForNumber", WithBoundObjects("  Left = '8'\n"), "Probe.dfm:6: bad value for 'Left'"},
        ErrorCase{"NumberForBoolean", WithBoundObjects("  Visible = 1\n"), "Probe.dfm:6: bad value for 'Visible'"},
        ErrorCase{"NumberTooLarge", WithBoundObjects("  Left = 99999999999\n"),
                  "Probe.dfm:6: bad number '99999999999'"},
        ErrorCase{"UnterminatedString", WithBoundObjects("  Caption = 'abc\n"), "Probe.dfm:6: unterminated string"},
        ErrorCase{"CharacterCodeWithoutDigits", WithBoundObjects("  Caption = 'a'#\n"),
                  "Probe.dfm:6: bad character code '#'"},
        ErrorCase{"CharacterCodeBeyondUnicode", WithBoundObjects("  Caption = #1114112\n"),
                  "Probe.dfm:6: bad character code '#1114112'"},
        ErrorCase{"MissingEnd", "object Form1: TForm1\n" + std::string(kBoundObjects),
                  "Probe.dfm:1: missing end of 'Form1'"},
        ErrorCase{"TextAfterTheLastEnd", WithBoundObjects("") + "Caption = 'x'\n", "Probe.dfm:7: unexpected 'Caption'"},
        ErrorCase{"ItemsInACollection",
                  WithBoundObjects("  object S: TStatusBar\n    Panels = <\n      item\n    >\n  end\n"),
                  "Probe.dfm:8: expected '>'"},
        ErrorCase{"MenuNamingNoMenu", WithBoundObjects("  Menu = Button1\n"), "Probe.dfm:6: unknown menu 'Button1'"},
        ErrorCase{"FocusControlNamingNothing", WithBoundObjects("  object L: TLabel\n    FocusControl = Edit2\n  end\n"),
                  "Probe.dfm:7: unknown focus control 'Edit2'"},
        ErrorCase{"FocusControlNamingAMenu",
                  WithBoundObjects("  object L: TLabel\n    FocusControl = M\n  end\n  object M: TMainMenu\n  end\n"),
                  "Probe.dfm:7: unknown focus control 'M'"},
        ErrorCase{"FocusControlNamingALabel",
                  WithBoundObjects("  object L: TLabel\n    FocusControl = M\n  end\n  object M: TLabel\n  end\n"),
                  "Probe.dfm:7: unknown focus control 'M'"},
        ErrorCase{"FocusControlAsText", WithBoundObjects("  object L: TLabel\n    FocusControl = 'Edit1'\n  end\n"),
                  "Probe.dfm:7: bad value for 'FocusControl'"},
        ErrorCase{"TwoLabelsForOneControl",
                  WithBoundObjects("  object L: TLabel\n    FocusControl = Edit1\n  end\n"
                                   "  object M: TLabel\n    FocusControl = Edit1\n  end\n"),
                  "Probe.dfm:10: second label for 'Edit1'"},
        ErrorCase{"MenuItemOutsideAMenu", WithBoundObjects("  object M: TMenuItem\n  end\n"),
                  "Probe.dfm:6: misplaced object 'M'"},
        ErrorCase{"ControlInsideAControl", "object Form1: TForm1\n  object Button1: TButton\n    object Edit1: TEdit\n",
                  "Probe.dfm:3: misplaced object 'Edit1'"},
        ErrorCase{"DuplicateName", WithBoundObjects("  object Edit1: TEdit\n  end\n"),
                  "Probe.dfm:6: duplicate name 'Edit1'"},
        ErrorCase{"BindingWithoutObject", "object Form1: TForm1\n  object Button1: TButton\n  end\nend\n",
                  "Probe.dfm: no object for binding 'Edit1'"},
        ErrorCase{"NestedOneTooDeep", NestedMenus(kMaxLayoutDepth + 1),
                  "Probe.dfm:38: nested deeper than 32 objects at 'M33'"},
        // Deep enough to run out of stack if each level took some.
        ErrorCase{"NestedFarTooDeep", NestedMenus(100000), "Probe.dfm:38: nested deeper than 32 objects at 'M33'"},
        ErrorCase{"BindingOfAnotherClass",
                  "object Form1: TForm1\n  object Button1: TButton\n  end\n  object Edit1: TLabel\n  end\nend\n",
                  "Probe.dfm:4: wrong class for binding 'Edit1'"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// One string as written after Caption =, and the UTF-16 text the form's Caption must hold after
// loading.
struct StringCase {
  const char* name;
  const char* written;
  std::u16string decoded;
};

// Prints the written form, so a failure shows the source text.
void PrintTo(const StringCase& string, std::ostream* out) { *out << string.written; }

class LayoutStringTest : public ::testing::TestWithParam<StringCase> {};

// Loads the string as the form's own Caption, on the line after the bound objects, and compares
// the decoded UTF-16.
TEST_P(LayoutStringTest, DecodesToUtf16) {
  LayoutHost host;
  host.Load(WithBoundObjects("  Caption = " + std::string(GetParam().written) + "\n"));
  EXPECT_EQ(host.Caption, GetParam().decoded);
}

// Quotes are doubled inside a run, # codes are decimal code points that join adjacent runs, and +
// continues a string onto the next line. #65281 is U+FF01. #55357#56832 are the surrogates 0xD83D
// and 0xDE00, and #128512 is 0x1F600, so both give the same character. Utf8Text splits its literal
// because a C++ hex escape takes every following hex digit, so \x9F followed by e would be read as
// one escape.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutStringTest,
    ::testing::Values(StringCase{"Empty", "''", u""}, StringCase{"DoubledQuote", "'it''s'", u"it's"},
                      StringCase{"OnlyAQuote", "''''", u"'"}, StringCase{"CharacterCode", "#65281", u"\uFF01"},
                      StringCase{"CodesBetweenRuns", "'abc'#13#10'def'", u"abc\r\ndef"},
                      StringCase{"PlusAcrossLines", "'first ' +\n    'second' +\n    #33", u"first second!"},
                      StringCase{"Utf8Text",
                                 "'Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x9C\x93'",
                                 u"Grüße ✓"},
                      StringCase{"SurrogatePairAsTwoCodes", "#55357#56832", u"\U0001F600"},
                      StringCase{"CodeBeyondTheBmp", "#128512", u"\U0001F600"}),
    [](const ::testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

}  // namespace
