// testengine-sim: the hands that plug a simulated headset in and out, and a
// look into its store.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi.h"
#include "device.h"
#include "file_io.h"
#include "headset.h"
#include "psr.h"
#include "store.h"

namespace {

using testengine::Address;
using testengine::Device;
using testengine::DeviceLock;
using testengine::DevicePaths;
using testengine::PsrKeys;

using Args = std::span<const std::string_view>;

// Exit codes: 0 for success, 1 when a command fails or check finds a bad file, 2 for a usage
// error. Main turns a thrown CommandError into one of these.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Used when no --device is given. Run checks only names given with --device, so this one must
// itself pass IsValidDeviceName.
constexpr std::string_view kDefaultDevice = "usbbt0";

// Printed to stderr with exit 2 when there are no arguments, and to stdout with exit 0 for a help
// request. Its last sentence is chosen at compile time to match where DeviceDirectory looks on
// each platform.
constexpr std::string_view kUsage =
    R"(usage: testengine-sim [--device NAME] COMMAND [ARGS]
       testengine-sim --help | -h | /? | -?

Plays the hands that plug in a simulated headset. NAME is 1 to 32 of a-z
and 0-9, not one Windows keeps for a device (con, nul, aux, prn, com1 to
com9, lpt1 to lpt9); it defaults to usbbt0.
KEY, WORD and CODE are hex, with or without 0x.

  plug [--name TEXT] [--bdaddr NAP:UAP:LAP] [--gain CODE] [--preamp on|off]
                     plug the device in: as it was unplugged, or else
                     factory-fresh; the options change those values
  unplug             unplug it; its store is kept aside
  show               its name, address, gain, pre-amplifier and every key
  get KEY            print a key's words
  set KEY [WORD...]  give a key a new value
  remove KEY         delete a key
  check FILE...      report the first error of each bad .psr file

get, set and remove are refused while the device is open.
)"
#ifdef _WIN32
    "Devices live in %TESTENGINE_HOME%, else %LOCALAPPDATA%\\testengine.\n";
#else
    "Devices live in $TESTENGINE_HOME, else $XDG_STATE_HOME/testengine,\n"
    "else ~/.local/state/testengine.\n";
#endif

// Ends the command: its message goes to stderr as one line.
struct CommandError {
  int exit_code;
  std::string message;
};

// Both throw rather than return, so a parser deep inside a command can end the whole command. Main
// catches the error, prints the message and returns its exit_code.
[[noreturn]] void Fail(std::string message) { throw CommandError{kExitFailed, std::move(message)}; }

[[noreturn]] void UsageError(std::string message) {
  throw CommandError{kExitUsage, std::move(message)};
}

// Nothing inside is escaped, so callers pass text that may hold control characters through
// Printable first.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

// A key is printed in the same hex form as a one-word value, so messages name keys the way show
// prints them.
std::string KeyName(uint16_t key) { return testengine::FormatWords(std::span(&key, 1)); }

// 1 to `max_digits` hex digits, with or without 0x.
unsigned ParseHex(std::string_view what, std::string_view text, std::size_t max_digits) {
  // The prefix is stripped before parsing, so "0x1F" parses as "1F", which is 31. "0x" alone
  // leaves no digits and is refused by the empty check below.
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  unsigned value = 0;
  // from_chars into an unsigned takes no sign, so "-1" or "+1" fails here. With at most 4 digits
  // the value fits 16 bits, so the callers' casts to uint16_t lose nothing.
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // Each test is needed. An end short of the string catches trailing text such as "12g", and the
  // length test refuses "12345" for a key even though it would fit an unsigned.
  if (digits.empty() || digits.size() > max_digits || error != std::errc() ||
      end != digits.data() + digits.size()) {
    UsageError("bad " + std::string(what) + " " + Quoted(text) + ": expected 1 to " +
               std::to_string(max_digits) + " hex digits");
  }
  return value;
}

uint16_t ParseKey(std::string_view text) { return static_cast<uint16_t>(ParseHex("key", text, 4)); }

std::vector<uint16_t> ParseWords(Args texts) {
  // Checked before any word is parsed, so an overlong list is refused without converting it.
  if (texts.size() > testengine::kMaxWordsPerKey) UsageError("more than 4096 words");
  std::vector<uint16_t> words;
  for (std::string_view text : texts) {
    words.push_back(static_cast<uint16_t>(ParseHex("word", text, 4)));
  }
  return words;
}

void ExpectArgCount(Args args, std::size_t count, std::string_view usage) {
  if (args.size() != count) UsageError("usage: " + std::string(usage));
}

// Ends the command with the text MakeDirectories gives when a directory cannot be made.
void CreateDirectories(const std::string& dir) {
  if (auto error = testengine::MakeDirectories(dir)) Fail(*error);
}

// Names reaching here have already passed IsValidDeviceName, either as the default or through
// Run's check of --device. A failure here therefore means no device directory was found, and the
// message lists the variables that platform reads.
DevicePaths PathsOf(std::string_view device) {
  auto paths = DevicePaths::For(device);
#ifdef _WIN32
  if (!paths) Fail("no device directory: set TESTENGINE_HOME or LOCALAPPDATA");
#else
  if (!paths) Fail("no device directory: set TESTENGINE_HOME, XDG_STATE_HOME or HOME");
#endif
  return *paths;
}

// The unplugged store lives in a dot-folder inside the device directory, away from the store's own
// path, so the device counts as unplugged while it is there.
std::string AsideDir(const DevicePaths& paths) {
  return paths.dir + testengine::kPathSeparator + ".unplugged";
}
std::string AsidePath(const DevicePaths& paths) {
  return AsideDir(paths) + testengine::kPathSeparator + paths.name + ".psr";
}

// Whether the device is plugged in. A store that a dead merge left aside and
// that cannot be put back ends the command: it is the device's only store.
bool PluggedIn(const DevicePaths& paths) {
  // PresenceOf may itself move a store that a dead merge set aside back into place before
  // answering.
  testengine::Presence presence = testengine::PresenceOf(paths);
  if (!presence.stuck.empty()) Fail(std::move(presence.stuck));
  return presence.plugged;
}

// A read error and a parse error both end the command. `what` names the file in either message.
PsrKeys ParseKeys(const testengine::FileText& file, const std::string& what) {
  if (!file.ok()) Fail(what + ": " + file.error);
  testengine::ParseResult parsed = testengine::ParsePsr(file.text);
  if (parsed.error) Fail(what + " is malformed: " + testengine::FormatError(*parsed.error));
  return std::move(parsed.keys);
}

PsrKeys ReadKeys(const std::string& path, const std::string& what) {
  return ParseKeys(testengine::ReadRegularFile(path, testengine::kMaxFileBytes), what);
}

// The device stays open for as long as the returned pointer lives, so each command holds it until
// it ends.
std::unique_ptr<Device> OpenDevice(const DevicePaths& paths) {
  Device::OpenResult opened = Device::Open(paths);
  if (!opened.device) Fail(opened.error);
  return std::move(opened.device);
}

void Replace(Device& device, const DevicePaths& paths, PsrKeys keys) {
  if (!device.Replace(std::move(keys))) Fail("cannot write the store of device " + paths.name);
}

// Each field is set only when its option was given; the keys it does not cover are left as they
// were.
struct PlugOptions {
  std::optional<std::string> name;  // in the ANSI code page, as the device holds it
  std::optional<Address> address;
  std::optional<uint8_t> gain;
  std::optional<bool> preamp;

  bool Any() const { return name || address || gain || preamp; }

  // Applies only the options given, over the keys being written, so plugging in with --gain alone
  // keeps the name and address the device had.
  void ApplyTo(PsrKeys& keys) const {
    if (name) keys.Set(testengine::kNameKey, testengine::EncodeName(*name));
    if (address) keys.Set(testengine::kAddressKey, testengine::EncodeAddress(*address));
    if (gain) testengine::SetGainCode(keys, *gain);
    if (preamp) testengine::SetPreamp(keys, *preamp);
  }
};

// Covers C0 controls below 0x20, DEL at 0x7F, and the C1 range 0x80 to 0x9F.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Control characters as \xHH (\u00HH for the C1 ones), and the backslash
// doubled where `backslash_doubled`, so a text cannot drive the terminal and
// still reads unambiguously.
std::string Escaped(const UnicodeString& text, bool backslash_doubled) {
  UnicodeString shown;
  for (const char16_t c : text) {
    if (c == u'\\' && backslash_doubled) {
      shown += u"\\\\";
    } else if (IsControl(c)) {
      char escape[sizeof "\\u0000"];
      const unsigned code = c;
      std::snprintf(escape, sizeof escape, code < 0x80 ? "\\x%02x" : "\\u%04x", code);
      shown.append(escape, escape + std::strlen(escape));
    } else {
      shown += c;
    }
  }
  return ansi::ToUtf8(shown);
}

// Text held by the device always has its backslash doubled. A literal \x1b typed into a name
// therefore shows as \\x1b and cannot be mistaken for an escaped ESC.
std::string Printable(const UnicodeString& text) { return Escaped(text, true); }

// A path as given. On Windows the backslash separates folders and stays as
// it is: no file name there can hold a control character, so an escape
// never reads as a real file's name.
std::string PrintablePath(std::string_view utf8) {
  return Escaped(ansi::FromUtf8(utf8), testengine::kPathSeparator != '\\');
}

// A name the code page cannot hold would be stored with '?' in place of what
// it lacks, so it is refused.
std::string ParseName(std::string_view utf8) {
  // The name is converted to the code page and back, and the result must match the original. If
  // any character comes back different it would be stored altered, so the name is refused and the
  // message shows what would have been stored.
  const UnicodeString name = ansi::FromUtf8(utf8);
  std::string bytes = ansi::ToAnsi(name);
  if (ansi::ToUnicode(bytes) != name) {
    UsageError("name " + Quoted(Printable(name)) + " has characters that code page " +
               std::to_string(ansi::SystemCodePage()) + " cannot hold (it would be stored as " +
               Quoted(Printable(ansi::ToUnicode(bytes))) + ")");
  }
  // The limit applies to the encoded bytes, so in a multi-byte code page fewer characters fit.
  if (bytes.size() > testengine::kMaxNameBytes) UsageError("name is longer than 40 bytes");
  return bytes;
}

Address ParseAddressOption(std::string_view text) {
  auto address = testengine::ParseAddress(text);
  if (!address) {
    UsageError("bad address " + Quoted(text) + ": expected NAP:UAP:LAP, 4:2:6 hex digits");
  }
  return *address;
}

bool ParseOnOff(std::string_view text) {
  if (text != "on" && text != "off") {
    UsageError("bad --preamp " + Quoted(text) + ": expected on or off");
  }
  return text == "on";
}

PlugOptions ParsePlugOptions(Args args) {
  PlugOptions options;
  // Options come in option-value pairs. A repeated option overwrites the earlier one, so "--gain
  // 0a --gain 0b" sets 0x0B.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string_view option = args[i];
    if (i + 1 == args.size()) UsageError("plug " + std::string(option) + " needs a value");
    const std::string_view value = args[i + 1];
    if (option == "--name") {
      options.name = ParseName(value);
    } else if (option == "--bdaddr") {
      options.address = ParseAddressOption(value);
    } else if (option == "--gain") {
      // At most two hex digits, so the value is at most 0xFF and fits the byte.
      options.gain = static_cast<uint8_t>(ParseHex("gain code", value, 2));
    } else if (option == "--preamp") {
      options.preamp = ParseOnOff(value);
    } else {
      UsageError("unknown plug option " + Quoted(option));
    }
  }
  return options;
}

// Plugging in again a device that is already in only makes sense to change it.
int ChangePlugged(const DevicePaths& paths, const PlugOptions& options) {
  if (!options.Any()) {
    // Opening clears what a crashed writer left beside the store. A device in
    // use keeps it: its holder may be writing. Any other failure is a store
    // no one could open.
    const Device::OpenResult opened = Device::Open(paths);
    if (!opened.device && !opened.in_use) Fail(opened.error);
    std::cout << "device " << paths.name << " is already plugged in\n";
    return 0;
  }
  // With options, the device is opened, ending the command if that fails. Its current keys are
  // edited and then written back whole under the lock Plug holds.
  auto device = OpenDevice(paths);
  PsrKeys keys = device->keys();
  options.ApplyTo(keys);
  Replace(*device, paths, std::move(keys));
  std::cout << "device " << paths.name << " is plugged in\n";
  return 0;
}

// The device's lock, held until the command ends.
void TakeLock(const DeviceLock& lock, const DevicePaths& paths) {
  // A missing device folder means nothing was ever plugged in there, so it is reported that way
  // rather than as a lock error.
  if (lock.no_folder()) Fail("device " + paths.name + " is not plugged in");
  if (!lock.held()) Fail(lock.error());
}

// The store is written anew rather than renamed back, so a handle still open
// from before the unplug stays dead, as it would on real hardware.
int Plug(std::string_view device, Args args) {
  const PlugOptions options = ParsePlugOptions(args);
  const DevicePaths paths = PathsOf(device);
  // The folder must exist before the lock is taken, because the lock file lives in it; without it
  // the lock would only report no_folder.
  CreateDirectories(paths.dir);
  const DeviceLock lock(paths);
  TakeLock(lock, paths);
  // Checked under the lock, so no other plug or unplug can change the answer before the store is
  // written.
  if (PluggedIn(paths)) return ChangePlugged(paths, options);

  const std::string aside = AsidePath(paths);
  // If an unplugged store exists, its keys come back; otherwise the factory keys are used. The
  // options are applied in either case.
  const bool comes_back = testengine::PathExists(aside);
  PsrKeys keys = comes_back ? ReadKeys(aside, "the unplugged store of device " + paths.name)
                            : testengine::FactoryKeys();
  options.ApplyTo(keys);
  // Checked before writing, so a folder where merges could not later replace the store is refused
  // up front.
  if (auto fault = testengine::StoreFolderFault(paths)) Fail(*fault);
  // Allowed here because the lock is held and the device is unplugged, so no one can be writing
  // its store.
  testengine::RemoveLeftoverTemps(paths);
  // kCreate, because no store exists at this point. The unplugged copy is left untouched until
  // this write has succeeded.
  if (!testengine::WriteStore(paths, testengine::WritePsr(keys), testengine::StoreWrite::kCreate)) {
    Fail("cannot write the store of device " + paths.name);
  }
  // The unplugged store is removed only once the new store is in place, so a failed write still
  // leaves it to plug in from. If the removal fails both files remain, and the device counts as
  // plugged in.
  if (comes_back && !testengine::RemoveDurably(aside)) {
    Fail("device " + paths.name + " is plugged in, but its unplugged store " + aside +
         " is still there: " + testengine::LastErrorText());
  }
  std::cout << "device " << paths.name << " is plugged in\n";
  return 0;
}

int Unplug(std::string_view device, Args args) {
  ExpectArgCount(args, 0, "unplug");
  const DevicePaths paths = PathsOf(device);
  // No folder is made here: a missing folder means the device was never plugged in, and TakeLock
  // reports it that way.
  const DeviceLock lock(paths);
  TakeLock(lock, paths);
  if (!PluggedIn(paths)) Fail("device " + paths.name + " is not plugged in");
  CreateDirectories(AsideDir(paths));
  // The store keeps its keys in the aside folder, where Plug reads them back on the next plug.
  if (!testengine::RenameDurably(paths.store, AsidePath(paths))) {
    Fail("cannot unplug device " + paths.name + ": " + testengine::LastErrorText());
  }
  std::cout << "device " << paths.name << " is unplugged\n";
  return 0;
}

std::string DescribeName(const PsrKeys& keys) {
  const auto words = keys.Find(testengine::kNameKey);
  if (!words) return "(no key " + KeyName(testengine::kNameKey) + ")";
  return Printable(ansi::ToUnicode(testengine::DecodeName(*words)));
}

std::string DescribeAddress(const PsrKeys& keys) {
  const auto words = keys.Find(testengine::kAddressKey);
  // A missing key and words that DecodeAddress rejects both produce the same text.
  auto address = words ? testengine::DecodeAddress(*words) : std::nullopt;
  if (!address) return "(no 4-word key " + KeyName(testengine::kAddressKey) + ")";
  return testengine::FormatAddress(*address);
}

std::string DescribeGain(uint8_t code) {
  // Room for two hex digits and a terminator, since "%02X" of a byte is never longer than two.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(code));
  auto decibels = testengine::GainDecibels(code);
  return std::string(hex) + (decibels ? " (" + std::string(*decibels) + " dB)" : " (no dB value)");
}

// Reads without the lock: the store is only ever replaced whole, so this
// works, and is useful, while the device is open.
int Show(std::string_view device, Args args) {
  ExpectArgCount(args, 0, "show");
  const DevicePaths paths = PathsOf(device);
  // Without the lock, the device can be unplugged after this check and before the read; the check
  // after ReadStore handles that case.
  if (!PluggedIn(paths)) Fail("device " + paths.name + " is not plugged in");
  const testengine::FileText store = testengine::ReadStore(paths);
  // Unplugged between the look and the read.
  if (!store.ok() && !testengine::PathExists(paths.store)) {
    Fail("device " + paths.name + " is not plugged in");
  }
  const PsrKeys keys = ParseKeys(store, "the store of device " + paths.name);
  // When the microphone key is absent, the gain and pre-amp lines both say so instead of ending
  // the command.
  const auto setting = testengine::MicrophoneSetting(keys);
  const std::string no_microphone = "(no key " + KeyName(testengine::kMicrophoneKey) + ")";
  std::cout << "name:    " << DescribeName(keys) << "\n"
            << "address: " << DescribeAddress(keys) << "\n"
            << "gain:    "
            << (setting ? DescribeGain(testengine::GainCode(*setting)) : no_microphone) << "\n"
            << "pre-amp: "
            << (setting ? (testengine::PreampOn(*setting) ? "on" : "off") : no_microphone) << "\n"
            << testengine::WritePsr(keys);
  return 0;
}

int Get(std::string_view device, Args args) {
  ExpectArgCount(args, 1, "get KEY");
  const uint16_t key = ParseKey(args[0]);
  const DevicePaths paths = PathsOf(device);
  // Reads only, so no device lock is taken; a device that cannot be opened ends the command.
  auto opened = OpenDevice(paths);
  const auto words = opened->keys().Find(key);
  if (!words) Fail("device " + paths.name + " has no key " + KeyName(key));
  std::cout << testengine::FormatWords(*words) << "\n";
  return 0;
}

int Set(std::string_view device, Args args) {
  // "set KEY" with no words is accepted and gives the key an empty value.
  if (args.empty()) UsageError("usage: set KEY [WORD...]");
  const uint16_t key = ParseKey(args[0]);
  std::vector<uint16_t> words = ParseWords(args.subspan(1));
  const DevicePaths paths = PathsOf(device);
  // The lock is taken before the device is opened and held past Replace, so no plug, unplug or
  // other change can come between reading the keys and writing them.
  const DeviceLock lock(paths);
  TakeLock(lock, paths);
  auto opened = OpenDevice(paths);
  PsrKeys keys = opened->keys();
  keys.Set(key, words);
  Replace(*opened, paths, std::move(keys));
  return 0;
}

int Remove(std::string_view device, Args args) {
  ExpectArgCount(args, 1, "remove KEY");
  const uint16_t key = ParseKey(args[0]);
  const DevicePaths paths = PathsOf(device);
  const DeviceLock lock(paths);
  TakeLock(lock, paths);
  auto opened = OpenDevice(paths);
  PsrKeys keys = opened->keys();
  // Erase reports whether the key was there, and a missing key ends the command before anything is
  // written.
  if (!keys.Erase(key)) Fail("device " + paths.name + " has no key " + KeyName(key));
  Replace(*opened, paths, std::move(keys));
  return 0;
}

// The first fault of a .psr file, as "FILE:LINE:COL: message", the name
// escaped as `show` escapes a device's; nothing for a good file.
std::optional<std::string> FaultOf(const std::string& path) {
  const std::string shown = PrintablePath(path);
  testengine::FileText text = testengine::ReadRegularFile(path, testengine::kMaxFileBytes);
  // A file that cannot be read gives "FILE: error". A parse fault is appended after a colon as
  // LINE:COL: message.
  if (!text.ok()) return shown + ": " + text.error;
  testengine::ParseResult parsed = testengine::ParsePsr(text.text);
  if (parsed.error) return shown + ":" + testengine::FormatError(*parsed.error);
  return std::nullopt;
}

// Good files pass in silence.
int Check(std::string_view /*device*/, Args files) {
  // Every file is checked even after a bad one, and each fault goes to stdout. The device name is
  // not used.
  if (files.empty()) UsageError("usage: check FILE...");
  bool any_bad = false;
  for (std::string_view file : files) {
    if (auto fault = FaultOf(std::string(file))) {
      std::cout << *fault << "\n";
      any_bad = true;
    }
  }
  return any_bad ? kExitFailed : 0;
}

struct Command {
  std::string_view name;
  int (*run)(std::string_view device, Args args);
};

// Searched in order for an exact match on the name. The match runs with the arguments that follow
// the command.
constexpr Command kCommands[] = {
    {"plug", Plug}, {"unplug", Unplug}, {"show", Show},   {"get", Get},
    {"set", Set},   {"remove", Remove}, {"check", Check},
};

int Run(Args args) {
  if (args.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  // Options before the command are read in pairs, and a later --device overrides an earlier one.
  std::string_view device = kDefaultDevice;
  std::size_t i = 0;
  // /? and -? are how Windows programs are asked for help.
  for (; i < args.size() && (args[i].starts_with("-") || args[i] == "/?"); i += 2) {
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "/?" || args[i] == "-?") {
      std::cout << kUsage;
      return 0;
    }
    if (args[i] != "--device") UsageError("unknown option " + Quoted(args[i]) + " (try --help)");
    if (i + 1 == args.size()) UsageError("--device needs a NAME");
    if (!testengine::IsValidDeviceName(args[i + 1])) {
      UsageError("bad device name " + Quoted(args[i + 1]) +
                 ": expected 1 to 32 of a-z and 0-9, not a Windows device name such as com1");
    }
    device = args[i + 1];
  }
  // Reached when only options were given, such as "--device x1" with nothing after it.
  if (i == args.size()) UsageError("no command (try --help)");
  for (const Command& command : kCommands) {
    if (command.name == args[i]) return command.run(device, args.subspan(i + 1));
  }
  // UsageError never returns, so Run needs no return statement after it.
  UsageError("unknown command " + Quoted(args[i]) + " (try --help)");
}

int Main(const std::vector<std::string_view>& args) {
  try {
    return Run(args);
  } catch (const CommandError& error) {
    std::cerr << "testengine-sim: " << error.message << "\n";
    return error.exit_code;
  } catch (const std::exception& error) {
    std::cerr << "testengine-sim: " << error.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace

#ifdef _WIN32
// Arguments as UTF-8, as elsewhere, whatever the ANSI code page can hold; and
// the same bytes out as elsewhere, with no CR before each LF.
int wmain(int argc, wchar_t** argv) {
  // Binary mode stops the C runtime from turning each "\n" into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view arg = argv[i];
    // wchar_t is 16 bits on Windows, so its array is read directly as UTF-16.
    utf8.push_back(ansi::ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(arg.data()), arg.size())));
  }
  // The string_views point into `utf8`, which lives until Main returns.
  return Main(std::vector<std::string_view>(utf8.begin(), utf8.end()));
}
#else
int main(int argc, char** argv) {
  // argv + 1 skips the program name. The arguments are passed on as the bytes given, with no
  // conversion.
  return Main(std::vector<std::string_view>(argv + 1, argv + argc));
}
#endif
