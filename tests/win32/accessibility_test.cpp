// What a screen reader gets from the program's two forms on the Win32
// backend: each control's name as oleacc gives it, the z-order that the
// names of edit boxes come from, and the states it reads. The names are
// asked of the system, never of the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backend.h"
#include "device_link.h"
#include "fake_engine.h"
#include "utf8.h"
#include "win32_program.h"
// The accessibility interfaces; after the Win32 headers.
#include <ole2.h>
#include <oleacc.h>

namespace {

using tarvelle::test::CreateProgramForms;
using tarvelle::test::EndWin32ProgramForms;
using tarvelle::test::ShowProgramForms;
using tarvelle::test::Utf8;
using vcl::win32::ControlHandle;
using vcl::win32::FormHandle;


// A screen reader speaks no white space at either end.
std::wstring Trimmed(std::wstring text) {
  const auto first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::string HexOf(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// The window's client object, as a screen reader gets it, or nullptr.
IAccessible* ClientObjectOf(HWND window, HRESULT& result) {
  IAccessible* object = nullptr;
  result = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object));
  return SUCCEEDED(result) ? object : nullptr;
}

VARIANT Self() {
  VARIANT self;
  ::VariantInit(&self);
  V_VT(&self) = VT_I4;
  V_I4(&self) = CHILDID_SELF;
  return self;
}

// The name oleacc gives the window, in UTF-8: empty when it has none, and
// the failure when it cannot tell.
std::string AccessibleName(HWND window) {
  HRESULT result = S_OK;
  IAccessible* object = ClientObjectOf(window, result);
  if (object == nullptr) return "(no accessible object: " + HexOf(result) + ")";
  BSTR name = nullptr;
  result = object->get_accName(Self(), &name);
  object->Release();
  if (FAILED(result)) return "(get_accName failed: " + HexOf(result) + ")";
  if (name == nullptr) return "";
  const std::wstring text(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return Utf8(Trimmed(text));
}

// The state bits oleacc gives the window, or -1 when it cannot tell.
long AccessibleState(HWND window) {
  HRESULT result = S_OK;
  IAccessible* object = ClientObjectOf(window, result);
  if (object == nullptr) return -1;
  VARIANT state;
  ::VariantInit(&state);
  result = object->get_accState(Self(), &state);
  object->Release();
  return SUCCEEDED(result) && V_VT(&state) == VT_I4 ? V_I4(&state) : -1;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)); }

TControl* ControlNamed(const TForm& form, const std::string& name) {
  for (TControl* control : form.Controls()) {
    if (Utf8(control->Name) == name) return control;
  }
  return nullptr;
}

// "Form3.Edit3".
std::string PathOf(const TControl& control) {
  return Utf8(control.ParentForm()->Name) + "." + Utf8(control.Name);
}

// The form's child windows in z-order, by the model's names.
std::vector<std::string> Stacked(const TForm& form) {
  std::map<HWND, std::string> names;
  for (const TControl* control : form.Controls()) names[ControlHandle(*control)] = Utf8(control->Name);
  std::vector<std::string> stacked;
  for (HWND child = ::GetWindow(FormHandle(form), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    stacked.push_back(names.contains(child) ? names[child] : "(a window of no control)");
  }
  return stacked;
}

std::vector<std::string> TabStops(const TForm& form) {
  std::vector<std::string> stops;
  for (const std::string& name : Stacked(form)) {
    const TControl* control = ControlNamed(form, name);
    if (control != nullptr && (StyleOf(ControlHandle(*control)) & WS_TABSTOP) != 0) stops.push_back(name);
  }
  return stops;
}

struct Name {
  const char* form;
  const char* control;
  const char* name;  // as spoken; empty: none
};

// Every control of both forms. The status line's name is its text, which
// Connect sets.
std::vector<Name> Names(const char* status) {
  return {{"Form1", "Label1", "Please select the file to merge(psr only)"},
          {"Form1", "Edit1", "Please select the file to merge(psr only)"},
          {"Form1", "Button1", "Connect"},
          {"Form1", "Button2", "OPEN"},
          {"Form1", "Button3", "Merge start"},
          {"Form1", "StatusBar1", status},
          {"Form3", "Label1", "Device Name"},
          {"Form3", "Edit1", "Device Name"},
          {"Form3", "Label2", "BD Addr"},
          {"Form3", "Edit2", "BD Addr"},
          {"Form3", "Label4", "BD Addr UAP"},
          {"Form3", "Edit3", "BD Addr UAP"},
          {"Form3", "Label5", "BD Addr LAP"},
          {"Form3", "Edit4", "BD Addr LAP"},
          {"Form3", "Label3", "Mic GAIN"},
          {"Form3", "Edit5", "Mic GAIN"},
          {"Form3", "Button1", "OK"},
          {"Form3", "CheckBox1", "Pre-AMP"}};
}

// A microphone key of 31 words; word 6's top bit is the pre-amplifier.
std::vector<std::uint16_t> MicWords(bool preamp) {
  std::vector<std::uint16_t> words(31, 0);
  words[6] = preamp ? 0x80C9 : 0x00C9;
  return words;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    forms_ = CreateProgramForms();
    ShowProgramForms(forms_);
  }
  void TearDown() override {
    EndWin32ProgramForms();
    ::CoUninitialize();
  }

  static TForm& FormNamed(const std::string& name) {
    return name == "Form1" ? static_cast<TForm&>(*Form1) : static_cast<TForm&>(*Form3);
  }

  // As the user does: a file chosen with OPEN, which enables Connect, and a
  // click on Connect, which the device answers.
  void Connect() {
    fake_.open_results = {1};
    ::SendMessageW(ControlHandle(*Form1->Edit1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"headset.psr"));
    Form1->Button1->Enabled = true;
    vcl::CurrentBackend().Refresh();
    ::SendMessageW(ControlHandle(*Form1->Button1), BM_CLICK, 0, 0);
    vcl::win32::ProcessMessages();
  }

  // Help > Read Info on a headset with this pre-amplifier setting.
  void ReadInfo(bool preamp) {
    fake_.open_results = {2};
    fake_.keys[device::KEY_DEVICE_NAME] = FakeKey{1, NameWords("Bench 7")};
    fake_.keys[device::KEY_BDADDR] = FakeKey{1, {0x5A, 0x0007, 0xAB, 0x0012}};
    fake_.keys[device::KEY_MIC_SETTINGS] = FakeKey{1, MicWords(preamp)};
    vcl::DispatchMenu(*Form1->ReadInfo1);
    vcl::win32::ProcessMessages();
  }

  // "Form3.Edit3: \"\", not \"BD Addr UAP\"" for each control named otherwise,
  // and each control without a row.
  std::vector<std::string> Misnamed(const std::vector<Name>& names) const {
    std::vector<std::string> wrong;
    std::map<const TControl*, bool> listed;
    for (const Name& expected : names) {
      const TControl* control = ControlNamed(FormNamed(expected.form), expected.control);
      if (control == nullptr) {
        wrong.push_back(std::string(expected.form) + "." + expected.control + ": no such control");
        continue;
      }
      listed[control] = true;
      const std::string name = AccessibleName(ControlHandle(*control));
      std::cout << "  " << PathOf(*control) << " (" << Utf8(ClassOf(ControlHandle(*control))) << "): \"" << name
                << "\"\n";
      if (name != expected.name) wrong.push_back(PathOf(*control) + ": \"" + name + "\", not \"" + expected.name + "\"");
    }
    for (const TForm* form : forms_) {
      for (const TControl* control : form->Controls()) {
        if (!listed.contains(control)) wrong.push_back(PathOf(*control) + ": no name expected of it");
      }
    }
    return wrong;
  }

  // Each control whose window shows another enabled state, check state or
  // accessible state than the model holds.
  std::vector<std::string> StatesUnlikeTheModel() const {
    std::vector<std::string> wrong;
    for (const TForm* form : forms_) {
      for (const TControl* control : form->Controls()) {
        const HWND window = ControlHandle(*control);
        if ((::IsWindowEnabled(window) != 0) != control->Enabled) {
          wrong.push_back(PathOf(*control) + ": IsWindowEnabled " + (control->Enabled ? "false" : "true"));
        }
        const long state = AccessibleState(window);
        if (state == -1) {
          wrong.push_back(PathOf(*control) + ": no accessible state");
        } else if (((state & STATE_SYSTEM_UNAVAILABLE) != 0) == control->Enabled) {
          wrong.push_back(PathOf(*control) + ": oleacc says " + (control->Enabled ? "unavailable" : "available"));
        }
        if (const auto* box = dynamic_cast<const TCheckBox*>(control)) {
          const LRESULT check = ::SendMessageW(window, BM_GETCHECK, 0, 0);
          if (check != (box->Checked ? BST_CHECKED : BST_UNCHECKED)) {
            wrong.push_back(PathOf(*control) + ": BM_GETCHECK " + std::to_string(check));
          }
        }
      }
    }
    return wrong;
  }

  FakeEngine fake_;
  std::vector<TForm*> forms_;
};

TEST_F(AccessibilityTest, EveryControlHasItsNameAtStart) {
  EXPECT_EQ(Misnamed(Names("")), std::vector<std::string>{});
}

TEST_F(AccessibilityTest, TheStatusLineIsNamedByTheTextItShows) {
  Connect();
  ASSERT_EQ(Form1->StatusBar1->SimpleText, u" Device connected");
  EXPECT_EQ(AccessibleName(ControlHandle(*Form1->StatusBar1)), "Device connected");
}

// The edit boxes then hold what was read; their names stay their labels'.
TEST_F(AccessibilityTest, EveryControlKeepsItsNameWhenTheBoxesAreFilled) {
  Connect();
  ReadInfo(true);
  ASSERT_EQ(Form3->Edit1->Text, u"Bench 7");
  ASSERT_EQ(Form1->Edit1->Text, u"headset.psr");
  EXPECT_EQ(Misnamed(Names("Device connected")), std::vector<std::string>{});
}

struct Labelled {
  const char* form;
  const char* label;
  const char* control;
};

// Any static text before an edit box names it under Wine; the system's rule
// is the one right before, with no tab stop between.
TEST_F(AccessibilityTest, EachLabelIsTheWindowRightBeforeTheControlItNames) {
  const Labelled pairs[] = {{"Form1", "Label1", "Edit1"}, {"Form3", "Label1", "Edit1"},
                            {"Form3", "Label2", "Edit2"}, {"Form3", "Label4", "Edit3"},
                            {"Form3", "Label5", "Edit4"}, {"Form3", "Label3", "Edit5"}};
  for (const Labelled& pair : pairs) {
    SCOPED_TRACE(std::string(pair.form) + "." + pair.control);
    const TForm& form = FormNamed(pair.form);
    const TControl* label = ControlNamed(form, pair.label);
    const TControl* control = ControlNamed(form, pair.control);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(control, nullptr);
    const HWND before = ::GetWindow(ControlHandle(*control), GW_HWNDPREV);
    EXPECT_EQ(before, ControlHandle(*label)) << "stacked: " << ::testing::PrintToString(Stacked(form));
    EXPECT_EQ(ClassOf(ControlHandle(*label)), L"Static");
    EXPECT_EQ(StyleOf(ControlHandle(*label)) & (WS_TABSTOP | WS_GROUP), 0u);
  }
}

// The address's second and third boxes have no label on the screen.
TEST_F(AccessibilityTest, TheAddressPartsLabelsAreNeverShown) {
  for (const TLabel* label : {Form3->Label4, Form3->Label5}) {
    EXPECT_FALSE(::IsWindowVisible(ControlHandle(*label))) << Utf8(label->Name);
  }
  ASSERT_TRUE(::IsWindowVisible(FormHandle(*Form3)));
}

// The keyboard focus moves in z-order among the tab stops.
TEST_F(AccessibilityTest, TabStopsAreStackedInTabOrder) {
  EXPECT_EQ(TabStops(*Form1), (std::vector<std::string>{"Button1", "Button2", "Edit1", "Button3"}));
  EXPECT_EQ(TabStops(*Form3),
            (std::vector<std::string>{"Edit1", "Edit2", "Button1", "Edit3", "Edit4", "Edit5", "CheckBox1"}));
}

struct Moment {
  const char* name;
  bool connect;
  std::vector<bool> reads;  // Read Info, one for each pre-amplifier setting, in turn
  bool checked;             // what the model then holds
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class AccessibleStateTest : public AccessibilityTest, public ::testing::WithParamInterface<Moment> {};

TEST_P(AccessibleStateTest, WindowsShowTheModelsStates) {
  const Moment& moment = GetParam();
  if (moment.connect) Connect();
  for (const bool preamp : moment.reads) ReadInfo(preamp);
  ASSERT_EQ(Form3->CheckBox1->Checked, moment.checked);
  EXPECT_EQ(StatesUnlikeTheModel(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Road, AccessibleStateTest,
                         ::testing::Values(Moment{"AtStart", false, {}, false}, Moment{"Connected", true, {}, false},
                                           Moment{"ReadWithPreAmpOn", true, {true}, true},
                                           Moment{"ReadWithPreAmpOnThenOff", false, {true, false}, false}),
                         [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

}  // namespace
