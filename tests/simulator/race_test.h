// The real testengine-sim in a process of its own, for tests in which other
// hands work on a device at the same time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim_in_process.h"

namespace tarvelle::test {

extern const std::string kExamples;

// Starts it with its output (both streams) going to `out`; -1 when it
// could not.
pid_t StartSim(std::vector<std::string> args, const std::filesystem::path& out);
SimResult FinishSim(pid_t pid, const std::filesystem::path& out);
SimResult RunSimProcess(const std::vector<std::string>& args, const std::filesystem::path& out);

// Waits until the child ends (its exit code, -1 for a signal) or sleeps
// waiting for a lock that someone holds (nothing): no timing, only what the
// kernel shows of it.
std::optional<int> RunUntilEndOrLockWait(pid_t pid);

}  // namespace tarvelle::test
