/*
 * Works out, without the program, what each user or headset action should bring about. Apply
 * clears the pending effects, runs one window command or act of the hands, then sets whether the
 * link holds a handle and hands the effects back. The window commands reach the headset only
 * through the Link helpers and LibraryMerge, which log the library calls they stand for and read
 * or overwrite the modelled headset's keys. Headset, file presence, chosen file and handle carry
 * over between calls, so actions must be applied in the order the program sees them.
 */
#include "user_model.h"

#include <cstdio>
#include <utility>

namespace tarvelle::test::model {
namespace {

constexpr char kDevicePath[] = "\\\\.\\usbbt0";
constexpr std::int32_t kNameCapacity = 20;
constexpr std::int32_t kAddressCapacity = 20;
constexpr std::int32_t kMicCapacity = 32;
// MicWords builds exactly this many words, and ReadInfo takes preamp and gain only from a mic
// value of this length.
constexpr std::size_t kMicWords = 31;
constexpr std::size_t kMaxNameBytes = 40;
// The library refuses paths with these, so a substitute never names another file.
constexpr char kForbidden[] = "?*\"<>|";

// The gain of each code from 0xC0 on, as the dialog writes it.
const char* const kGainTexts[] = {"-27",  "-23.5", "-21",  "-17.5", "-15",  "-11.5", "-9",  "-5.5",
                                  "-3",   "0",     "3",    "6",     "9",    "12",    "15",  "18",
                                  "21.5", "24",    "27.5", "30",    "33.5", "36",    "39.5"};
// Code 0xC0 maps to kGainTexts[0] ("-27"), and 0xD6 maps to index 22, the last entry ("39.5").
constexpr unsigned kFirstGainCode = 0xC0;

Words MicWords(std::uint16_t setting) {
  Words words(kMicWords, 0);
  words[6] = setting;
  return words;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  // %0*X zero-pads upper-case hex to the given width: Hex(0x78, 2) gives "78", and Hex(0x9ABC, 4)
  // gives "9ABC".
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string GainText(unsigned code) {
  const unsigned index = code - kFirstGainCode;
  // Example: 0xCC gives index 12, which is "9". A code below 0xC0 fails the first test, and one
  // above 0xD6 fails the bound; either way the result is "".
  return code >= kFirstGainCode && index < std::size(kGainTexts) ? kGainTexts[index] : "";
}

// The name's bytes up to the first NUL, or all of them.
std::string NameOf(const Words& words) {
  std::string bytes;
  for (std::uint16_t word : words) {
    // Low byte first, then high, undoing NameWords.
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>(word >> 8));
  }
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

const Keys& FileKeys(Content content) {
  // The good file renames the headset and sets mic 0x00CC (top bit clear, so no preamp). The
  // mic-only file sets 0x80D0 and leaves the name alone.
  static const Keys good = {{kNameKey, NameWords("Tarvelle Demo")}, {kMicKey, MicWords(0x00CC)}};
  static const Keys mic = {{kMicKey, MicWords(0x80D0)}};
  static const Keys none;
  return content == Content::Good ? good : content == Content::MicOnly ? mic : none;
}

const Keys& FactoryKeys() {
  static const Keys keys = {{kNameKey, NameWords("Tarvelle BT")},
                            {kAddressKey, {0x0078, 0x9ABC, 0x0056, 0x1234}},
                            {kMicKey, MicWords(0x80C9)}};
  return keys;
}

Words NameWords(const std::string& name) {
  Words words;
  // Each pair of bytes becomes one word, low byte first. "Tarvelle BT" (11 bytes) gives 6 words,
  // and the last of them has a zero high byte.
  for (std::size_t i = 0; i < name.size(); i += 2) {
    const auto low = static_cast<unsigned char>(name[i]);
    const unsigned high = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
    words.push_back(static_cast<std::uint16_t>(low | high << 8));
  }
  // Only an even length needs a zero word appended, because an odd length already ends in a zero
  // byte. Nothing is added at 40 bytes or more, and an empty name gives {0}.
  if (name.size() % 2 == 0 && name.size() < kMaxNameBytes) words.push_back(0);
  return words;
}

std::string Describe(const Call& call) {
  // Example: "close(1) = 1"; an open also lists its path in quotes after the numbers.
  std::string text = call.function + "(";
  for (std::size_t i = 0; i < call.numbers.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(call.numbers[i]);
  }
  if (!call.text.empty()) text += ", \"" + call.text + "\"";
  return text + ") = " + std::to_string(call.result);
}

bool Action::ByTheHands() const {
  switch (act) {
    case Act::DeleteFile:
    case Act::RestoreFile:
    case Act::Unplug:
    case Act::Plug:
    case Act::Take:
    case Act::Release:
    case Act::SetKey:
    case Act::RemoveKey: return true;
    default: return false;
  }
}

const char* ActName(Act act) {
  switch (act) {
    case Act::Open: return "Open";
    case Act::Cancel: return "Cancel";
    case Act::Connect: return "Connect";
    case Act::Merge: return "Merge";
    case Act::ReadInfo: return "ReadInfo";
    case Act::Ok: return "Ok";
    case Act::DialogCloseBox: return "DialogCloseBox";
    case Act::Howto: return "Howto";
    case Act::PostMerge: return "PostMerge";
    case Act::DeleteFile: return "DeleteFile";
    case Act::RestoreFile: return "RestoreFile";
    case Act::Unplug: return "Unplug";
    case Act::Plug: return "Plug";
    case Act::Take: return "Take";
    case Act::Release: return "Release";
    case Act::SetKey: return "SetKey";
    case Act::RemoveKey: return "RemoveKey";
    case Act::Exit: return "Exit";
    case Act::CloseBox: return "CloseBox";
  }
  return "?";
}

Model::Model(std::string folder) : folder_(std::move(folder)) {
  // A file is present at the start exactly when it has contents, so missing.psr never exists until
  // restored.
  for (int file = 0; file < kFileCount; ++file) exists_[file] = kFiles[file].content != Content::None;
}

Effects Model::Apply(const Action& action) {
  // Clearing first keeps an earlier action's effects out; the exchange at the end hands them out
  // and empties the member.
  effects_ = {};
  switch (action.act) {
    case Act::Open: Open(action.file); break;
    case Act::Cancel: break;
    case Act::Connect: Connect(); break;
    case Act::Merge: Merge(); break;
    case Act::ReadInfo: ReadInfo(); break;
    case Act::Ok:
    case Act::DialogCloseBox: screen_.dialog.visible = false; break;
    case Act::Howto:
      Show(
          "To enter DFU mode, plug in USB cable to the device, press PTT and answer key at the same time and hold "
          "for 2 seconds until red LED turns off.");
      break;
    case Act::PostMerge:
      Show(
          "After merge is succeed, please unplug and plug the USB cable to the device to make the change take "
          "effect. ");
      break;
    // Both act on the chosen file, so an Open must come first. Restoring a file whose content is
    // None leaves it absent.
    case Act::DeleteFile: exists_[*chosen_] = false; break;
    case Act::RestoreFile: exists_[*chosen_] = kFiles[*chosen_].content != Content::None; break;
    case Act::Exit:
    case Act::CloseBox: CloseWindow(); break;
    default: effects_.hands_done = HandsDone(action); break;
  }
  // Unplug clears only handle_live_, not handle_, so after an unplug the link still counts as
  // connected until something closes it.
  screen_.connected = handle_ != 0;
  return std::exchange(effects_, {});
}

// OPEN, the dialog accepted: the edit box shows the file-name part of the
// narrow path, read back through the code page.
void Model::Open(int file) {
  chosen_ = file;
  file_path_ = folder_ + "/" + kFiles[file].narrow;
  // Open always enables Connect, even for a missing file; a missing file matters only at merge
  // time.
  screen_.edit = kFiles[file].narrow;
  screen_.connect_enabled = true;
}

void Model::Connect() {
  if (!screen_.connect_enabled) return;  // a disabled button takes no click
  if (screen_.edit.empty()) {
    Show("Please select a file");
    return;
  }
  if (LinkConnect()) {
    screen_.status = " Device connected";
    screen_.merge_enabled = true;
    screen_.connect_enabled = false;
  } else {
    screen_.status = "No Connection error: ";
  }
}

void Model::Merge() {
  if (!screen_.merge_enabled) return;
  // After a failed merge, Merge start stays enabled while the handle is already closed, so the
  // next click ends here.
  if (handle_ == 0) {
    screen_.status = "Device not connected";
    return;
  }
  if (chosen_ && exists_[*chosen_]) {
    // A nonzero return means success; the name is then read back on the same handle before it is
    // closed.
    if (LibraryMerge(file_path_) != 0) {
      screen_.status = kMergeSucceeded;
      screen_.merge_enabled = false;
      if (!LinkReadName()) Show("Read name Failed..");
    } else {
      screen_.status = kMergeFailed;
    }
  }
  // Whether or not a merge call was made, the link closes and Connect is enabled again, so every
  // merge needs a fresh Connect.
  LinkDisconnect();
  screen_.connect_enabled = true;
}

void Model::ReadInfo() {
  bool ok = true;
  LinkConnect();  // the command goes on whatever the open gave
  screen_.status = handle_ != 0 ? " Device connected" : "No Connection error: ";
  // A failed read only clears ok, so all three reads are made and logged even when the open gave
  // handle 0.
  if (!LinkReadName()) ok = false;
  const std::optional<Words> address = LinkReadKey(kAddressKey, kAddressCapacity);
  if (!address) ok = false;
  Dialog& dialog = screen_.dialog;
  // If the name read fails, the last name read is kept.
  dialog.name = device_name_;
  // Without four address words there is no address to show.
  const bool whole = address && address->size() >= 4;
  // With the factory address {0x0078, 0x9ABC, 0x0056, 0x1234}, NAP is "1234", UAP "56", and LAP
  // "78" followed by "9ABC". The high bytes of the first and third words are dropped.
  dialog.nap = whole ? Hex((*address)[3], 4) : "";
  dialog.uap = whole ? Hex((*address)[2] & 0xFF, 2) : "";
  dialog.lap = whole ? Hex((*address)[0] & 0xFF, 2) + Hex((*address)[1], 4) : "";
  const std::optional<Words> mic = LinkReadKey(kMicKey, kMicCapacity);
  if (!mic) {
    ok = false;
  } else if (mic->size() == kMicWords) {
    dialog.preamp = ((*mic)[6] & 0x8000) != 0;
    dialog.gain = GainText((*mic)[6] & 0xFF);
  }
  LinkDisconnect();
  // Failed or not, the fields have been updated; the dialog only turns visible when every read
  // succeeded.
  if (ok) {
    dialog.visible = true;
  } else {
    Show("Read device Failed..");
  }
}

void Model::CloseWindow() {
  if (handle_ != 0) LinkDisconnect();
  screen_.ended = true;
}

// The hands and the other process go through the library too: they change
// the headset only while nobody has it open.
bool Model::HandsDone(const Action& action) {
  Headset& headset = headset_;
  // Free is judged before the change, so Take, SetKey and RemoveKey are refused when unplugged,
  // held by the other process, or under a live handle of the program's.
  const bool free = Free();
  switch (action.act) {
    case Act::Unplug:
      if (!headset.plugged) return false;
      headset.plugged = false;
      headset.held_by_other = false;  // every open connection dies with the plug
      handle_live_ = false;
      return true;
    case Act::Plug: headset.plugged = true; return true;
    case Act::Take:
      if (free) headset.held_by_other = true;
      return free;
    case Act::Release: headset.held_by_other = false; return true;
    case Act::SetKey:
      if (free) headset.keys[action.key] = action.words;
      return free;
    // Also refused when the key is absent.
    case Act::RemoveKey: return free && headset.keys.erase(action.key) == 1;
    default: return false;
  }
}

// Connect() closes a handle it still holds before it opens anew: the device
// is exclusive, so the old handle would block the new open.
bool Model::LinkConnect() {
  if (handle_ != 0) LinkDisconnect();
  // A failed open gives 0 and does not advance opens_, so handle numbers count only the successful
  // opens. The open is logged either way.
  const std::int32_t handle = Free() ? ++opens_ : 0;
  effects_.calls.push_back({"open", {2, 0, 500, 1000}, kDevicePath, handle});
  handle_ = handle;
  handle_live_ = handle != 0;
  return handle != 0;
}

void Model::LinkDisconnect() {
  // The close is logged with the current handle, even 0, and always with result 1.
  effects_.calls.push_back({"close", {handle_}, "", 1});
  handle_ = 0;
  handle_live_ = false;
}

bool Model::LinkReadName() {
  const std::optional<Words> words = LinkReadKey(kNameKey, kNameCapacity);
  if (!words) return false;
  device_name_ = NameOf(*words);
  return true;
}

std::optional<Words> Model::LinkReadKey(std::uint16_t key, std::int32_t capacity) {
  enum : std::int32_t { kFailed = 0, kRead = 1, kAbsent = 2, kTooLong = 3 };
  const auto found = headset_.keys.find(key);
  std::int32_t result = kRead;
  // Checks are made in order: no live handle, then absent key, then more words than the capacity.
  // Only a read that passes all three returns its words.
  if (!LiveHandle()) {
    result = kFailed;
  } else if (found == headset_.keys.end()) {
    result = kAbsent;
  } else if (found->second.size() > static_cast<std::size_t>(capacity)) {
    result = kTooLong;
  }
  effects_.calls.push_back({"read", {handle_, key, 1, capacity}, "", result});
  if (result != kRead) return std::nullopt;
  return found->second;
}

std::int32_t Model::LibraryMerge(const std::string& path) {
  const Content content = kFiles[*chosen_].content;
  // The narrow path "? headset.psr" contains '?', so that file never merges even though its
  // content is Good.
  const bool merged = LiveHandle() && path.find_first_of(kForbidden) == std::string::npos &&
                      (content == Content::Good || content == Content::MicOnly);
  if (merged) {
    // The file's keys overwrite the headset's own, and keys not in the file stay as they were.
    for (const auto& [key, words] : FileKeys(content)) headset_.keys[key] = words;
  }
  effects_.calls.push_back({"merge", {handle_}, path, merged ? 1 : 0});
  return merged ? 1 : 0;
}

}  // namespace tarvelle::test::model
