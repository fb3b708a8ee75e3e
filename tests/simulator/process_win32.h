// Child processes for the tests on Windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvelle::test {

// UTF-8 to UTF-16, with '/' turned into '\', as some calls want.
std::wstring WindowsPath(std::string_view utf8);

// Starts `program` with `args` (UTF-8), its standard output and error going
// to `out` and `err`, which must be inheritable. The child inherits every
// inheritable handle, so close each end meant for it once it has started.
// Returns the process, or nullptr.
HANDLE StartProcess(const std::string& program, const std::vector<std::string>& args, HANDLE out,
                    HANDLE err);

// Waits for the process to end, and closes it: its exit code, or -1.
int WaitForExit(HANDLE process);

}  // namespace tarvelle::test
