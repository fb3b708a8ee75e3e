/*
 * Starts and waits for child processes for the tests on Windows. The UTF-8 program and arguments
 * become UTF-16 and are quoted into one command line that the C runtime splits back into the same
 * arguments. CreateProcessW gets the caller's output and error handles. StartProcess returns only
 * the process handle, which WaitForExit then waits on, reads the exit code from and closes.
 */
#include "process_win32.h"

#include <algorithm>

#include "ansi.h"

namespace tarvelle::test {
namespace {

std::wstring Wide(std::string_view utf8) {
  const UnicodeString wide = ansi::FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

// As the C runtime splits a command line: backslashes are literal but before
// a quote.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and one more escapes the quote itself, so a\"
    // becomes a\\\"; backslashes elsewhere are copied unchanged.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L'"';
}

}  // namespace

std::wstring WindowsPath(std::string_view utf8) {
  std::wstring path = Wide(utf8);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

HANDLE StartProcess(const std::string& program, const std::vector<std::string>& args, HANDLE out,
                    HANDLE err) {
  const std::wstring path = WindowsPath(program);
  std::wstring command_line = Quoted(path);
  for (const std::string& arg : args) command_line += L' ' + Quoted(Wide(arg));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // TRUE lets the child inherit out and err; without it the standard handles would not reach the
  // child.
  if (!::CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

int WaitForExit(HANDLE process) {
  if (process == nullptr) return -1;
  DWORD exit_code = DWORD(-1);
  ::WaitForSingleObject(process, INFINITE);
  ::GetExitCodeProcess(process, &exit_code);
  ::CloseHandle(process);
  return static_cast<int>(exit_code);
}

}  // namespace tarvelle::test
