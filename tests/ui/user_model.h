// A reference model of the two windows, worked out from their steps and
// tables alone: what the main window and the Device Info dialog should show,
// which library calls they should make, and what the headset and the files
// do meanwhile. Nothing of the program is in here, so it can be held against
// the program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelle::test::model {

using Words = std::vector<std::uint16_t>;
using Keys = std::map<std::uint16_t, Words>;

inline constexpr std::uint16_t kNameKey = 0x0108;
inline constexpr std::uint16_t kAddressKey = 0x0001;
inline constexpr std::uint16_t kMicKey = 0x2263;

// Good: a new name and microphone; MicOnly: the microphone alone, so the
// name read back after the merge is the headset's own.
enum class Content { Good, MicOnly, Broken, None };

// A file the user can choose; all of them live in one folder.
struct ChoosableFile {
  const char* name;    // on disk, UTF-8
  const char* narrow;  // in the ANSI code page: what the code page cannot hold is "?"
  Content content;
};

inline constexpr ChoosableFile kFiles[] = {
    {"headset.psr", "headset.psr", Content::Good}, {"mic.psr", "mic.psr", Content::MicOnly},
    {"broken.psr", "broken.psr", Content::Broken}, {"\xF0\x9F\x8E\xA7 headset.psr", "? headset.psr", Content::Good},
    {"missing.psr", "missing.psr", Content::None},
};
inline constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

// What a file that can be merged holds.
const Keys& FileKeys(Content content);
// A headset as it is first plugged in.
const Keys& FactoryKeys();
// A name as the headset stores it: two bytes a word, low byte first, ended
// by a NUL when shorter than 40 bytes.
Words NameWords(const std::string& name);

// One call of the device library. Handles are numbered by the open that
// gave them in this run: 1 for the first, and so on; 0 is no handle.
struct Call {
  std::string function;               // "open", "close", "merge", "read"
  std::vector<std::int32_t> numbers;  // the integer arguments, in order
  std::string text;                   // open: the device path; merge: the path
  std::int32_t result = 0;

  bool operator==(const Call&) const = default;
};
std::string Describe(const Call& call);

enum class Act {
  Open,    // OPEN, and the dialog accepts kFiles[file]
  Cancel,  // OPEN, and the dialog is cancelled
  Connect,
  Merge,           // Merge start
  ReadInfo,        // Help, Read Info
  Ok,              // the dialog's OK
  DialogCloseBox,  // the dialog's close box
  Howto,           // Help, How to enter merge mode
  PostMerge,       // Help, Post-merge reset
  DeleteFile,      // the chosen file is deleted
  RestoreFile,     // the chosen file comes back
  Unplug,
  Plug,
  Take,     // another process opens the headset and keeps it
  Release,  // that process lets go
  SetKey,   // the headset's key is given these words
  RemoveKey,
  Exit,      // Help, Exit
  CloseBox,  // the main window's close box
};

struct Action {
  Act act;
  int file = 0;           // Open
  std::uint16_t key = 0;  // SetKey, RemoveKey
  Words words{};          // SetKey

  bool ByTheHands() const;  // done to the headset or the files, not in a window
};
const char* ActName(Act act);

struct Dialog {
  bool visible = false;
  std::string name, nap, uap, lap, gain;  // Edit1 to Edit5, UTF-8
  bool preamp = false;                    // CheckBox1

  bool operator==(const Dialog&) const = default;
};

// The merge outcomes, in UTF-8: "Merge succeed！" and "Merge failed！", with
// the full-width mark under every code page.
inline constexpr char kMergeSucceeded[] = "Merge succeed\xEF\xBC\x81";
inline constexpr char kMergeFailed[] = "Merge failed\xEF\xBC\x81";

// What the windows show, texts in UTF-8.
struct Screen {
  std::string status;
  std::string edit;
  bool open_enabled = true;
  bool connect_enabled = false;
  bool merge_enabled = false;
  bool connected = false;
  bool ended = false;
  Dialog dialog;

  bool operator==(const Screen&) const = default;
};

// What one action brings about besides the screen.
struct Effects {
  std::vector<std::string> messages;  // message boxes, in order
  std::vector<Call> calls;
  std::optional<bool> hands_done;  // for an action of the hands: whether it took effect
};

struct Headset {
  bool plugged = true;
  bool held_by_other = false;
  Keys keys = FactoryKeys();
};

class Model {
 public:
  // folder: where the files live, as narrow text.
  explicit Model(std::string folder);

  Effects Apply(const Action& action);

  const Screen& screen() const { return screen_; }
  const Headset& headset() const { return headset_; }
  bool FileExists(int file) const { return exists_[file]; }
  std::optional<int> chosen() const { return chosen_; }

 private:
  // The window's commands.
  void Open(int file);
  void Connect();
  void Merge();
  void ReadInfo();
  void CloseWindow();
  bool HandsDone(const Action& action);

  // The device link and, through it, the library.
  bool LinkConnect();
  void LinkDisconnect();
  bool LinkReadName();
  std::optional<Words> LinkReadKey(std::uint16_t key, std::int32_t capacity);
  std::int32_t LibraryMerge(const std::string& path);
  bool LiveHandle() const { return handle_ != 0 && handle_live_; }
  bool Free() const { return headset_.plugged && !headset_.held_by_other && !LiveHandle(); }

  void Show(const char* text) { effects_.messages.emplace_back(text); }

  std::string folder_;
  Screen screen_;
  Headset headset_;
  bool exists_[kFileCount];  // every file with contents is there at first
  std::optional<int> chosen_;
  std::string file_path_;     // FilePath, narrow
  std::string device_name_;   // the link's DeviceName, narrow
  std::int32_t handle_ = 0;   // the link's handle
  bool handle_live_ = false;  // whether the headset has stayed plugged since that open
  std::int32_t opens_ = 0;    // opens that gave a handle
  Effects effects_;
};

}  // namespace tarvelle::test::model
