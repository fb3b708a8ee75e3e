#include "automation.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend.h"

namespace vcl::automation {
namespace {

void AppendEscaped(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;  // UTF-8 passes through, characters beyond the BMP too
        }
    }
  }
  out += '"';
}

void AppendKey(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\": ";
}

void AppendText(std::string& out, std::string_view key, std::u16string_view text) {
  AppendKey(out, key);
  AppendEscaped(out, ansi::ToUtf8(text));
}

void AppendName(std::string& out, std::string_view key, std::string_view ascii) {
  AppendKey(out, key);
  AppendEscaped(out, ascii);
}

void AppendBool(std::string& out, std::string_view key, bool value) {
  AppendKey(out, key);
  out += value ? "true" : "false";
}

void AppendNumber(std::string& out, std::string_view key, int value) {
  AppendKey(out, key);
  out += std::to_string(value);
}

void AppendRect(std::string& out, const ScreenRect& rect) {
  AppendNumber(out, "x", rect.x);
  out += ", ";
  AppendNumber(out, "y", rect.y);
  out += ", ";
  AppendNumber(out, "width", rect.width);
  out += ", ";
  AppendNumber(out, "height", rect.height);
}

// "[a, b, c]", each item written by append_item.
template <class Items, class AppendItem>
void AppendList(std::string& out, const Items& items, AppendItem append_item) {
  out += '[';
  const char* separator = "";
  for (const auto* item : items) {
    out += separator;
    append_item(*item);
    separator = ", ";
  }
  out += ']';
}

void AppendControl(std::string& out, const TControl& control, const ScreenRect& client) {
  const auto* box = dynamic_cast<const TCheckBox*>(&control);
  out += '{';
  AppendText(out, "name", control.Name);
  out += ", ";
  AppendName(out, "class", control.ClassName());
  out += ", ";
  AppendText(out, "text", control.ShownText());
  out += ", ";
  AppendBool(out, "enabled", control.Enabled);
  out += ", ";
  AppendBool(out, "visible", control.Visible);
  out += ", ";
  AppendBool(out, "checked", box != nullptr && box->Checked);
  out += ", ";
  AppendRect(out, {client.x + control.Left, client.y + control.Top, control.Width, control.Height});
  out += '}';
}

void AppendMenu(std::string& out, const TMenuItem& menu, const Backend& backend) {
  out += '{';
  AppendText(out, "name", menu.Name);
  out += ", ";
  AppendText(out, "caption", menu.Caption);
  out += ", ";
  AppendRect(out, backend.MenuRect(menu).value_or(ScreenRect{}));
  out += ", \"items\": ";
  AppendList(out, menu.Items, [&out](const TMenuItem& item) {
    out += '{';
    AppendText(out, "name", item.Name);
    out += ", ";
    AppendText(out, "caption", item.Caption);
    out += ", ";
    AppendBool(out, "enabled", item.Enabled);
    out += '}';
  });
  out += '}';
}

void AppendForm(std::string& out, const TForm& form, const Backend& backend) {
  const ScreenRect client = backend.ClientRect(form);
  out += '{';
  AppendText(out, "name", form.Name);
  out += ", ";
  AppendName(out, "class", form.ClassName());
  out += ", ";
  AppendText(out, "caption", form.Caption);
  out += ", ";
  AppendBool(out, "visible", form.Visible);
  out += ", ";
  // The scale the form's places and sizes, physical pixels, are drawn at.
  AppendNumber(out, "dpi", form.CurrentPPI);
  out += ", ";
  AppendRect(out, {client.x, client.y, form.ClientWidth, form.ClientHeight});
  out += ", \"controls\": ";
  AppendList(out, form.Controls(), [&](const TControl& control) { AppendControl(out, control, client); });
  out += ", \"menu\": ";
  const std::vector<TMenuItem*> no_menus;
  AppendList(out, form.Menu != nullptr ? form.Menu->Items : no_menus,
             [&](const TMenuItem& menu) { AppendMenu(out, menu, backend); });
  out += '}';
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
  const UnicodeString text = ansi::FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

// Two programs may share one state file: each writes a file of its own.
std::wstring NewTempPath(const std::wstring& target) {
  static unsigned long count = 0;
  return target + L".tmp." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++count);
}

// The longest pause between tries, in milliseconds: about a second in all.
constexpr DWORD kLongestPause = 512;

bool Move(const std::wstring& from, const std::wstring& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// What a file's replacement meets: a reader that holds it open without
// delete sharing, which lets go in moments; no hold now (the reader let go
// since, or what refused is no hold: one more try tells); or what lasts,
// such as a folder at the path.
enum class Hold { kHeld, kFree, kRefused };

Hold HoldOn(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION ? Hold::kHeld : Hold::kRefused;
  ::CloseHandle(file);
  return Hold::kFree;
}

// A reader's hold passes in moments, so the move is tried again, and only
// then: anything else that refuses it lasts, and a window that waited on it
// would stand still at every change. Windows refuses a move over a held
// file with a sharing violation or with access denied, its answer for a
// folder at the path too; the file itself tells them apart.
bool MoveIntoPlace(const std::wstring& temp, const std::wstring& target) {
  for (DWORD pause = 1;; pause *= 2) {
    if (Move(temp, target)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const Hold hold = HoldOn(target);
      if (hold == Hold::kRefused) return false;
      if (hold == Hold::kFree) return Move(temp, target);
    } else if (error != ERROR_SHARING_VIOLATION) {
      return false;
    }
    if (pause > kLongestPause) return false;
    ::Sleep(pause);
  }
}

// Readers see the old file or the new one, never a part: the replacing
// move is atomic on one volume. The temporary file is always a new one, and
// a write that fails removes it.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::wstring target = Wide(path);
  const std::wstring temp = NewTempPath(target);
  const HANDLE file =
      ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete =
      ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  const bool closed = ::CloseHandle(file) != 0;
  if (complete && closed && MoveIntoPlace(temp, target)) return true;
  ::DeleteFileW(temp.c_str());
  return false;
}

// UTF-8, whatever the ANSI code page: the wide environment has the whole name.
std::string StateFilePath() {
  const wchar_t* path = ::_wgetenv(L"VCL_STATE_FILE");
  if (path == nullptr) return std::string();
  return ansi::ToUtf8(UnicodeString(path, path + std::wcslen(path)));
}
#else
bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Two programs may share one state file: each writes a file of its own.
std::string NewTempPath(const std::string& path) {
  static unsigned long count = 0;
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++count);
}

// Readers see the old file or the new one, never a part: rename() is atomic
// within one directory. The temporary file is always a new one, and never
// the target of a symbolic link someone left at its name.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string temp = NewTempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

std::string StateFilePath() {
  const char* path = std::getenv("VCL_STATE_FILE");
  return path != nullptr ? path : std::string();
}
#endif

}  // namespace

std::string StateJson() {
  const Backend& backend = CurrentBackend();
  std::string out = "{\"forms\": ";
  const std::vector<TForm*> no_forms;
  AppendList(out, Application != nullptr ? Application->Forms() : no_forms,
             [&](const TForm& form) { AppendForm(out, form, backend); });
  out += ", \"messageBox\": ";
  if (const auto& box = MessageBoxScope::Current()) {
    out += '{';
    AppendText(out, "title", box->title);
    out += ", ";
    AppendText(out, "text", box->text);
    out += '}';
  } else {
    out += "null";
  }
  out += ", ";
  AppendBool(out, "openDialog", OpenDialogScope::Open());
  out += "}\n";
  return out;
}

namespace {

class StateFileWriter final : public ModelObserver {
 public:
  explicit StateFileWriter(std::string path) : path_(std::move(path)) {}

  void ModelChanged() override {
    if (!ReplaceFile(path_, StateJson()) && !reported_) {
      reported_ = true;
      std::fprintf(stderr, "cannot write the state file %s\n", path_.c_str());
    }
  }

 private:
  std::string path_;
  bool reported_ = false;  // one warning, not one per event
};

}  // namespace

std::unique_ptr<ModelObserver> StateFileObserver() {
  std::string path = StateFilePath();
  if (path.empty()) return nullptr;
  return std::make_unique<StateFileWriter>(std::move(path));
}

std::optional<MessageBoxScope::Box>& MessageBoxScope::Current() {
  static std::optional<Box> current;
  return current;
}

MessageBoxScope::MessageBoxScope(const UnicodeString& title, const UnicodeString& text) : outer_(std::move(Current())) {
  Current() = Box{title, text};
  ModelChanged();
}

MessageBoxScope::~MessageBoxScope() {
  Current() = std::move(outer_);
  ModelChanged();
}

bool& OpenDialogScope::Open() {
  static bool open = false;
  return open;
}

OpenDialogScope::OpenDialogScope() : outer_(Open()) {
  Open() = true;
  ModelChanged();
}

OpenDialogScope::~OpenDialogScope() {
  Open() = outer_;
  ModelChanged();
}

}  // namespace vcl::automation
