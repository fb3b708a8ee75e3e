// The states a power cut may leave a folder in while an operation changes it.
//
// The operation runs once with FileOps recording each change it makes under a
// root folder. A crash after any prefix of those steps keeps what an fsync
// has covered, and may keep or lose each other change:
// - an fsync of a file makes its earlier writes last (not its name);
// - an fsync of a folder makes the earlier name changes in it last: files
//   made, linked, renamed in or out, removed, folders made;
// - nothing else is ordered: any other write or name change is kept or lost
//   regardless of the others, save that a name change is kept or lost whole
//   (a rename never leaves both names, nor neither) and that a name in a
//   folder whose own name was lost is lost with it;
// - a write reaches the disk in blocks, each kept or lost; bytes of a lost
//   block inside the file's new size read as zeros.
// Those are the promises POSIX makes, and no more: a journaling file system
// keeps fewer of these states, and the states of each are among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarvelle::test::crash {

using NodeId = int;

// A file's contents, or a folder.
struct Node {
  bool directory = false;
  std::string data;
};

// What a folder holds: each name under the root ('/'-separated, relative to
// it) and the node it names. Two names of one node are hard links.
struct Tree {
  std::map<std::string, NodeId> names;
  std::map<NodeId, Node> nodes;
};

// One recorded change. Closes and reads change nothing and are left out.
struct Step {
  enum class Kind { kNames, kWrite, kSyncFile, kSyncDir };
  Kind kind = Kind::kNames;
  std::string text;  // as the report shows it: "rename devices/a -> devices/b"
  // kNames: each name it sets (to a node) or removes (nothing), all at once.
  std::vector<std::pair<std::string, std::optional<NodeId>>> names;
  // kNames: the folders whose entries it changes; kSyncDir: the one synced.
  std::set<std::string> dirs;
  NodeId node = 0;           // kWrite, kSyncFile
  std::uint64_t offset = 0;  // kWrite
  std::string data;          // kWrite
};

struct Record {
  Tree start;  // the folder before; its nodes also hold those made on the way
  std::vector<Step> steps;
  // Changes the recorder could not follow (outside the root, to a file it did
  // not see opened, a folder renamed); the exploration is void while any.
  std::vector<std::string> faults;
};

// Runs `operation` with every FileOps call recorded, then puts the real
// operations back.
Record RecordOperation(const std::filesystem::path& root, const std::function<void()>& operation);

struct CrashState {
  Tree tree;
  std::string how;               // the crash point and what was lost, for the report
  bool after_last_step = false;  // the crash came after the operation returned
};

struct Exploration {
  std::vector<CrashState> states;  // distinct ones
  std::size_t combinations = 0;    // before like states were merged
};

// Every crash state of every prefix of `record`, writes split into blocks of
// `block_bytes`. Throws when one prefix has more than `max_free_units` changes
// that may be lost.
Exploration ExploreCrashStates(const Record& record, std::size_t block_bytes,
                               std::size_t max_free_units = 20);

// The folder as the operation left it: every step kept.
Tree Replay(const Record& record);

// The folder under `root`, read from the disk.
Tree Snapshot(const std::filesystem::path& root);
// Empties `root` and makes `tree` there.
void Materialize(const Tree& tree, const std::filesystem::path& root);
// The names reachable from the root, their kinds, links and contents, in one
// text: equal texts, equal folders.
std::string Describe(const Tree& tree);

}  // namespace tarvelle::test::crash
