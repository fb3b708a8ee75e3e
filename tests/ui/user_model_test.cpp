// Random sequences of what a user, the headset and the files can do, played
// on the two forms over the real simulated library, with the reference model
// beside them: after every action what the windows show, the message boxes
// and the library calls must be what the model says. A divergence is shrunk
// and printed as a row for the state table in main_window_test.cpp.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "ansi.h"
#include "device_hands.h"
#include "engine_recorder.h"
#include "headless.h"
#include "headless_program.h"
#include "model_row.h"
#include "temp_dir.h"
#include "user_model.h"
#include "utf8.h"

namespace {

namespace headless = vcl::headless;
namespace model = tarvelle::test::model;
namespace recorder = tarvelle::test::recorder;
using model::Act;
using model::Action;
using model::Hex4;
using model::Literal;
using model::Words;

using tarvelle::test::Utf8;

// Writes one line per key, in the map's key order: "&", the key, " =", then a space and each word,
// all through Hex4, after a leading comment line.
std::string PsrText(const model::Keys& keys) {
  std::string text = "// a headset's name and microphone\n";
  for (const auto& [key, words] : keys) {
    text.append("&").append(Hex4(key)).append(" =");
    for (std::uint16_t word : words) text.append(" ").append(Hex4(word));
    text.append("\n");
  }
  return text;
}

std::string FileText(model::Content content) {
  // Broken: the entry lacks its "=".
  return content == model::Content::Broken ? "// broken\n&0108 6154 0000\n" : PsrText(model::FileKeys(content));
}

// A single DeviceHands serves the whole test binary, shared by every Session.
DeviceHands& Hands() {
  static DeviceHands hands;
  return hands;
}

// Counts the actions of all runs together; the test prints the difference from its own starting
// count.
std::uint64_t actions_run = 0;

// ---- The program, the library and the hands ---------------------------------

class Session {
 public:
  // The files are written and the headset plugged before the recorder is reset and the program
  // started, so each run begins with a plugged headset and its files in place.
  Session() {
    // The model writes the merge path from it as it stands.
    for (const char c : Folder()) {
      if (static_cast<unsigned char>(c) >= 0x80) throw std::runtime_error("a temporary folder of ASCII is needed");
    }
    std::filesystem::create_directories(Home());
    // Files whose content is None are not written, so they start out absent, as the model assumes.
    for (int file = 0; file < model::kFileCount; ++file) Restore(file);
    // Stops the run at once if the hands report a nonzero result for either command.
    if (Hands().Run("home " + Home().string()) != 0 || Hands().Run("plug") != 0) {
      throw std::runtime_error("the hands cannot plug in a headset");
    }
    recorder::Reset();
    tarvelle::test::StartHeadlessProgram();
  }

  ~Session() {
    // Lets go of any Take before the recorder and program are wound down.
    Hands().Run("release");
    recorder::CloseAll();
    tarvelle::test::EndHeadlessProgram();
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string Folder() const { return folder_.Path().string(); }

  // Does the action as the user or as the hands; for the hands, whether it
  // took effect.
  std::optional<bool> Do(const Action& action) {
    ++actions_run;
    switch (action.act) {
      case Act::Open:
        // The chosen file is remembered even if it is missing, because DeleteFile and RestoreFile
        // act on it later. The path reaches the dialog converted to the ANSI code page.
        chosen_ = action.file;
        headless::AnswerOpenDialog(ansi::FromUtf8(Path(action.file).string()));
        headless::Click(*Form1->Button2);
        break;
      case Act::Cancel:
        headless::CancelOpenDialog();
        headless::Click(*Form1->Button2);
        break;
      case Act::Connect: headless::Click(*Form1->Button1); break;
      case Act::Merge: headless::Click(*Form1->Button3); break;
      case Act::ReadInfo: headless::Pick(*Form1->ReadInfo1); break;
      case Act::Ok: headless::Click(*Form3->Button1); break;
      case Act::DialogCloseBox: headless::CloseBox(*Form3); break;
      case Act::Howto: headless::Pick(*Form1->Howto1); break;
      case Act::PostMerge: headless::Pick(*Form1->Postmergereset1); break;
      case Act::Exit: headless::Pick(*Form1->Exit1); break;
      case Act::CloseBox: headless::CloseBox(*Form1); break;
      // Removing a file that is already gone leaves it gone without throwing.
      case Act::DeleteFile: std::filesystem::remove(Path(chosen_)); break;
      case Act::RestoreFile: Restore(chosen_); break;
      // The hands report success as 0.
      case Act::Unplug: return Hands().Run("unplug") == 0;
      case Act::Plug: return Hands().Run("plug") == 0;
      case Act::Take: return Hands().Run("take") == 0;
      case Act::Release: return Hands().Run("release") == 0;
      case Act::SetKey: {
        std::string command = "set " + Hex4(action.key);
        for (std::uint16_t word : action.words) command += " " + Hex4(word);
        return Hands().Run(command) == 0;
      }
      case Act::RemoveKey: return Hands().Run("remove " + Hex4(action.key)) == 0;
    }
    // Window actions give no hands outcome, which matches the model's empty hands_done for them.
    return std::nullopt;
  }

  static model::Screen Shown() {
    // The braces fill model::Screen member by member, so this order must follow the struct's:
    // status, edit, the three button states, connected, ended, then the dialog in the order of its
    // own members.
    return {Utf8(Form1->StatusBar1->SimpleText),
            Utf8(Form1->Edit1->Text),
            Form1->Button2->Enabled,
            Form1->Button1->Enabled,
            Form1->Button3->Enabled,
            Form1->Link.IsConnected(),
            Application->Terminated(),
            {Form3->Visible, Utf8(Form3->Edit1->Text), Utf8(Form3->Edit2->Text), Utf8(Form3->Edit3->Text),
             Utf8(Form3->Edit4->Text), Utf8(Form3->Edit5->Text), Form3->CheckBox1->Checked}};
  }

  static std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& message : headless::TakeMessages()) texts.push_back(Utf8(message.text));
    return texts;
  }

  // What the model said so far, for the row.
  model::Expected expected;

 private:
  std::filesystem::path Home() const { return folder_.Path() / "home"; }
  // The on-disk UTF-8 name is used here, not the narrow one the model puts into its merge path.
  std::filesystem::path Path(int file) const { return folder_.Path() / model::kFiles[file].name; }

  void Restore(int file) const {
    if (model::kFiles[file].content != model::Content::None) {
      // Binary mode writes the text's newlines exactly as given.
      std::ofstream(Path(file), std::ios::binary) << FileText(model::kFiles[file].content);
    }
  }

  tarvelle::test::TempDir folder_{"tarvelle-model-"};
  // Declared after folder_ because members initialize in declaration order and Home() reads
  // folder_.
  tarvelle::test::ScopedEnv home_{"TESTENGINE_HOME", Home()};
  int chosen_ = 0;
};

// ---- Holding the two side by side ---------------------------------------------

// How often each action came to each outcome, to show what the runs reached.
std::map<std::string, std::uint64_t> outcomes;

// Builds a key for tallying outcomes: a hands action counts as done or refused; Connect, Merge and
// ReadInfo add their status; each box adds its first 20 bytes; a ReadInfo with no box counts as
// showing the dialog.
std::string Outcome(const Action& action, const model::Effects& effects, const model::Screen& screen) {
  std::string outcome = model::ActName(action.act);
  if (effects.hands_done) return outcome + (*effects.hands_done ? ": done" : ": refused");
  if (action.act == Act::Connect || action.act == Act::Merge || action.act == Act::ReadInfo) {
    outcome += ": " + Literal(screen.status);
  }
  for (const std::string& message : effects.messages) outcome += ", box " + Literal(message.substr(0, 20));
  if (action.act == Act::ReadInfo && effects.messages.empty()) outcome += ", dialog";
  return outcome;
}

void Differ(std::vector<std::string>& out, const char* what, const std::string& model, const std::string& shown) {
  if (model != shown) {
    out.push_back(std::string(what) + ": the model says " + Literal(model) + ", the program " + Literal(shown));
  }
}

void Differ(std::vector<std::string>& out, const char* what, bool model, bool shown) {
  if (model != shown) {
    out.push_back(std::string(what) + ": the model says " + (model ? "true" : "false") + ", the program " +
                  (shown ? "true" : "false"));
  }
}

// Gives one line for each displayed field where the model and the program differ, labelled with
// the control it came from.
std::vector<std::string> Divergences(const model::Screen& want, const model::Screen& got) {
  std::vector<std::string> out;
  Differ(out, "status line", want.status, got.status);
  Differ(out, "Edit1", want.edit, got.edit);
  Differ(out, "OPEN enabled", want.open_enabled, got.open_enabled);
  Differ(out, "Connect enabled", want.connect_enabled, got.connect_enabled);
  Differ(out, "Merge start enabled", want.merge_enabled, got.merge_enabled);
  Differ(out, "link connected", want.connected, got.connected);
  Differ(out, "application ended", want.ended, got.ended);
  Differ(out, "Device Info visible", want.dialog.visible, got.dialog.visible);
  Differ(out, "Device Info Edit1", want.dialog.name, got.dialog.name);
  Differ(out, "Device Info Edit2", want.dialog.nap, got.dialog.nap);
  Differ(out, "Device Info Edit3", want.dialog.uap, got.dialog.uap);
  Differ(out, "Device Info Edit4", want.dialog.lap, got.dialog.lap);
  Differ(out, "Device Info Edit5", want.dialog.gain, got.dialog.gain);
  Differ(out, "Device Info CheckBox1", want.dialog.preamp, got.dialog.preamp);
  return out;
}

template <typename T, typename Show>
std::string Lines(const std::vector<T>& items, Show show) {
  std::string text;
  for (const T& item : items) text += "\n      " + show(item);
  // An empty list prints as " none", and any other list puts each item on its own indented line.
  return items.empty() ? " none" : text;
}

template <typename T, typename Show>
void DifferLists(std::vector<std::string>& out, const char* what, const std::vector<T>& model,
                 const std::vector<T>& shown, Show show) {
  if (model != shown) {
    out.push_back(std::string(what) + ": the model says" + Lines(model, show) + "\n    the program" +
                  Lines(shown, show));
  }
}

// One generated action, checked against the model and the program together by rapidcheck's state
// machine.
struct Step final : rc::state::Command<model::Model, Session> {
  explicit Step(Action a) : action(std::move(a)) {}
  Action action;

  void checkPreconditions(const model::Model& m) const override {
    // RC_PRE drops the step: once the window has ended only hands actions remain, OK and the
    // dialog's close box need the dialog to be shown, and DeleteFile and RestoreFile need a chosen
    // file.
    if (m.screen().ended) RC_PRE(action.ByTheHands());
    if (action.act == Act::Ok || action.act == Act::DialogCloseBox) RC_PRE(m.screen().dialog.visible);
    if (action.act == Act::DeleteFile || action.act == Act::RestoreFile) RC_PRE(m.chosen().has_value());
  }

  void apply(model::Model& m) const override { m.Apply(action); }

  void run(const model::Model& before, Session& session) const override {
    // Works on a copy of the model as it was before the action, because rapidcheck advances its
    // own model separately through apply.
    model::Model after = before;
    const model::Effects effects = after.Apply(action);
    // Only an Open records whether its file existed; every other action records true.
    const bool file_exists = action.act != Act::Open || after.FileExists(action.file);
    const std::optional<bool> hands_done = session.Do(action);

    model::Expected& expected = session.expected;
    // Everything the model has expected so far is kept, so a failure can print the whole history
    // as one row.
    expected.played.push_back({action, file_exists});
    expected.messages.insert(expected.messages.end(), effects.messages.begin(), effects.messages.end());
    expected.calls.insert(expected.calls.end(), effects.calls.begin(), effects.calls.end());

    // The outcome is counted before comparing, so a step that diverges is counted too.
    ++outcomes[Outcome(action, effects, after.screen())];
    std::vector<std::string> found = Divergences(after.screen(), Session::Shown());
    DifferLists(found, "message boxes", effects.messages, Session::TakeMessages(), Literal);
    DifferLists(found, "library calls", effects.calls, recorder::TakeCalls(), model::Describe);
    // For a window action both sides are empty and compare equal.
    if (hands_done != effects.hands_done) {
      found.push_back(std::string("the hands' ") + model::ActName(action.act) + ": the model says " +
                      (effects.hands_done.value_or(false) ? "done" : "refused") + ", the hands " +
                      (hands_done.value_or(false) ? "done" : "refused"));
    }
    if (!found.empty()) {
      std::string report = "after " + Describe() + ":\n";
      for (const std::string& line : found) report += "  " + line + "\n";
      report += "As a row for the state table in tests/ui/main_window_test.cpp:\n";
      RC_FAIL(report + model::RowText(expected, after.screen()));
    }
  }

  std::string Describe() const {
    std::ostringstream out;
    show(out);
    return out.str();
  }

  void show(std::ostream& out) const override {
    out << model::ActName(action.act);
    if (action.act == Act::Open) out << " " << model::kFiles[action.file].name;
    if (action.act == Act::SetKey || action.act == Act::RemoveKey) out << " " << Hex4(action.key);
    // Words are printed for any act, but only SetKey actions are built with any.
    for (std::uint16_t word : action.words) out << " " << Hex4(word);
  }
};

// ---- What can happen, and how often -----------------------------------------

const std::vector<std::uint16_t> kMicSettings = {0x80C9, 0x80D6, 0x00C0, 0x00CC, 0x80BF, 0x7FD0};

Words Sized(std::size_t count, std::uint16_t setting) {
  Words words(count, 0);
  // Index 6 must exist, so the count has to be at least 7.
  words[6] = setting;
  return words;
}

rc::Gen<Words> TypicalWords(std::uint16_t key) {
  if (key == model::kNameKey) {
    // The long name gives 21 words, one more than the name capacity of 20, so reading it back
    // reports too long. The empty name gives the single word {0}.
    return rc::gen::element(model::NameWords("Bench 7"), model::NameWords(""),
                            model::NameWords("Forty bytes of a name, with no NUL at end"));
  }
  if (key == model::kAddressKey) {
    // The second address has high bytes set, which the dialog drops, and the third has only three
    // words, which leaves every address field blank.
    return rc::gen::element(Words{0x5A, 0x0007, 0xAB, 0x0012}, Words{0xFF5A, 0x0007, 0xFFAB, 0x0012},
                            Words{0x5A, 0x0007, 0xAB});
  }
  // Any other key gets a 31-word mic value. The settings include 0x80BF, whose gain code lies
  // below the table, and 0x7FD0, which has no preamp and gain "21.5".
  return rc::gen::map(rc::gen::elementOf(kMicSettings), [](std::uint16_t s) { return Sized(31, s); });
}

// Given 30, 31 or 32 words, the seventh a microphone setting.
rc::Gen<Words> SizedWords() {
  // 30 and 32 words both fit the mic capacity of 32 but are not 31, so the dialog keeps its
  // previous preamp and gain.
  return rc::gen::apply(Sized, rc::gen::element(std::size_t{30}, std::size_t{31}, std::size_t{32}),
                        rc::gen::elementOf(kMicSettings));
}

rc::Gen<Action> SetKey(std::uint16_t key, rc::Gen<Words> words) {
  return rc::gen::map(words, [key](Words w) { return Action{Act::SetKey, 0, key, std::move(w)}; });
}

rc::Gen<Action> KeyAction() {
  // A key is picked first, then typical words, sized words and removal in the ratio 3:2:1.
  return rc::gen::mapcat(rc::gen::element(model::kNameKey, model::kAddressKey, model::kMicKey), [](std::uint16_t key) {
    return rc::gen::weightedOneOf<Action>({{3, SetKey(key, TypicalWords(key))},
                                           {2, SetKey(key, SizedWords())},
                                           {1, rc::gen::just(Action{Act::RemoveKey, 0, key})}});
  });
}

rc::Gen<Action> Just(Act act) { return rc::gen::just(Action{act}); }

Action OpenFile(int file) { return Action{Act::Open, file}; }

// Closing the window ends what the user can do, so it comes seldom: most
// runs keep the window open to their end.
rc::Gen<Action> AnyAction() {
  // The weights sum to 181, so Exit or the close box comes about once in 181 actions.
  return rc::gen::weightedOneOf<Action>({
      {32, rc::gen::map(rc::gen::inRange(0, model::kFileCount), OpenFile)},
      {4, Just(Act::Cancel)},
      {28, Just(Act::Connect)},
      {28, Just(Act::Merge)},
      {16, Just(Act::ReadInfo)},
      {8, Just(Act::Ok)},
      {4, Just(Act::DialogCloseBox)},
      {4, Just(Act::Howto)},
      {4, Just(Act::PostMerge)},
      {4, Just(Act::DeleteFile)},
      {4, Just(Act::RestoreFile)},
      {8, Just(Act::Unplug)},
      {8, Just(Act::Plug)},
      {4, Just(Act::Take)},
      {4, Just(Act::Release)},
      {20, KeyAction()},
      {1, rc::gen::element(Action{Act::Exit}, Action{Act::CloseBox})},
  });
}

TEST(UserModel, EveryActionShowsWhatTheModelSays) {
  if (ansi::SystemCodePage() == ansi::kUtf8CodePage) {
    GTEST_SKIP() << "the model's files name a character that only UTF-8 of the code pages holds";
  }
  const std::uint64_t before = actions_run;
  rc::detail::checkGTest([&] {
    // Each rapidcheck case gets a new Session, and the initial model is built on that session's
    // folder.
    Session session;
    const model::Model initial(session.Folder());
    // The generator ignores the model's state; Step's preconditions discard actions that cannot
    // happen in it.
    rc::state::check(initial, session, [](const model::Model&) {
      return rc::gen::map(AnyAction(), [](Action a) {
        return std::shared_ptr<const rc::state::Command<model::Model, Session>>(std::make_shared<Step>(std::move(a)));
      });
    });
  });
  std::cout << "user model: " << actions_run - before << " actions run; outcomes:\n";
  for (const auto& [outcome, count] : outcomes) std::cout << "  " << count << "\t" << outcome << "\n";
}

}  // namespace
