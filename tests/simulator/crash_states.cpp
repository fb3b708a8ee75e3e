/*
 * Records the file operations a piece of code makes under a root folder, then lists every state a
 * crash could leave behind. RecordOperation swaps the recording FileOps in, snapshots the root as
 * a Tree, and logs each name change, write, file sync and folder sync as a Step.
 * ExploreCrashStates takes each prefix of the steps. It treats each name step and each block-sized
 * piece of a write that no later sync in the prefix makes durable as a unit a crash may lose. It
 * applies every keep/lose combination to the start tree and drops duplicates by their Describe
 * text. Replay, Snapshot and Materialize convert between a Record, a Tree and a real folder.
 */
#include "crash_states.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "file_io.h"
#include "scoped_file_ops.h"
#include "temp_home.h"

namespace tarvelle::test::crash {

using namespace testengine;
namespace {

// Top-level names yield "", which is how the root folder itself is named in dirs.
std::string Parent(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// Shows the root folder as "." in step texts.
std::string Shown(const std::string& name) { return name.empty() ? "." : name; }

// What is being recorded; the recording FileOps below are plain functions, so
// they find it here.
struct Recorder {
  std::string root;
  Record record;
  // Updated as each step is recorded, so later operations resolve names after earlier renames and
  // removals.
  std::map<std::string, NodeId> names;  // as they stand now
  // Maps a descriptor from create_temp to its node, so writes and syncs can find it; close erases
  // the entry.
  std::map<NativeFile, NodeId> open_files;
  // Starts past the snapshot's highest id, so new nodes never reuse a start node's id.
  NodeId next_node = 0;
};
// Non-null only while RecordOperation runs; every recording function dereferences it.
Recorder* recorder = nullptr;

// With root "/tmp/h", "/tmp/h" gives "", "/tmp/h/a/b" gives "a/b", and "/tmp/hx" gives nullopt
// because the character after the root must be '/'.
std::optional<std::string> Relative(std::string_view path) {
  const std::string& root = recorder->root;
  if (path == root) return std::string();
  if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
    return std::string(path.substr(root.size() + 1));
  }
  return std::nullopt;
}

void Fault(std::string what) { recorder->record.faults.push_back(std::move(what)); }

NodeId NewNode(bool directory) {
  const NodeId node = recorder->next_node++;
  // New nodes go into the start tree with no data and no name, so Apply and later writes can find
  // them by id while the start state still shows nothing.
  recorder->record.start.nodes[node] = Node{directory, {}};
  return node;
}

// Linear search of the live names; a node with several names reports the first in map order.
std::string NameOf(NodeId node) {
  for (const auto& [name, named] : recorder->names) {
    if (named == node) return name;
  }
  return "(a removed file)";
}

// Records each changed name's parent folder, so that a later sync of that folder can make the step
// durable; also updates the live name map.
void AddNameStep(std::string text,
                 std::vector<std::pair<std::string, std::optional<NodeId>>> changes) {
  Step step;
  step.kind = Step::Kind::kNames;
  step.text = std::move(text);
  for (const auto& [name, node] : changes) {
    step.dirs.insert(Parent(name));
    if (node) {
      recorder->names[name] = *node;
    } else {
      recorder->names.erase(name);
    }
  }
  step.names = std::move(changes);
  recorder->record.steps.push_back(std::move(step));
}

// Both paths inside the root, the first naming a file the record knows (as
// it stood before the step).
struct Known {
  std::string from;
  std::string to;
  NodeId node = 0;
};
// Both paths must lie inside the root, and the source must name a file (not a folder) that the
// record knows; anything else becomes a fault and nothing is recorded.
std::optional<Known> KnownFile(const char* verb, const char* from, const char* to) {
  const auto relative_from = Relative(from);
  const auto relative_to = Relative(to);
  if (!relative_from || !relative_to) {
    Fault(std::string(verb) + " " + from + " -> " + to + ": outside the explored folder");
    return std::nullopt;
  }
  const auto it = recorder->names.find(*relative_from);
  if (it == recorder->names.end() || recorder->record.start.nodes.at(it->second).directory) {
    Fault(std::string(verb) + " " + from + ": not a file the record knows");
    return std::nullopt;
  }
  return Known{*relative_from, *relative_to, it->second};
}

NativeFile RecordedCreateTemp(const char* path) {
  const NativeFile file = RealFileOps().create_temp(path);
  // A failed real call records nothing.
  if (file == NoFile()) return file;
  const auto name = Relative(path);
  if (!name) {
    Fault(std::string("create ") + path + ": outside the explored folder");
    return file;
  }
  const NodeId node = NewNode(false);
  recorder->open_files[file] = node;
  AddNameStep("create " + *name, {{*name, node}});
  return file;
}

std::ptrdiff_t RecordedWrite(NativeFile file, const void* data, std::size_t size) {
  // The position is read before writing, because the write moves it forward.
  const off_t offset = ::lseek(file, 0, SEEK_CUR);
  const std::ptrdiff_t written = RealFileOps().write(file, data, size);
  // A failed or empty write leaves nothing to record; a short write records only the bytes
  // actually written.
  if (written <= 0) return written;
  const auto it = recorder->open_files.find(file);
  if (it == recorder->open_files.end() || offset < 0) {
    Fault("a write to a file not made through FileOps");
    return written;
  }
  Step step;
  step.kind = Step::Kind::kWrite;
  step.node = it->second;
  step.offset = static_cast<std::uint64_t>(offset);
  step.data.assign(static_cast<const char*>(data), static_cast<std::size_t>(written));
  step.text = "write " + std::to_string(written) + " bytes at " + std::to_string(offset) + " of " +
              NameOf(step.node);
  recorder->record.steps.push_back(std::move(step));
  return written;
}

bool RecordedSync(NativeFile file) {
  // A sync is recorded only after the real sync succeeds, since only a success makes anything
  // durable.
  if (!RealFileOps().sync(file)) return false;
  // A file the record did not see written has nothing of its own to make last.
  const auto it = recorder->open_files.find(file);
  if (it == recorder->open_files.end()) return true;
  Step step;
  step.kind = Step::Kind::kSyncFile;
  step.node = it->second;
  step.text = "fsync " + NameOf(step.node);
  recorder->record.steps.push_back(std::move(step));
  return true;
}

bool RecordedClose(NativeFile file) {
  // Forgotten before closing, so a descriptor number reused later cannot be mistaken for this
  // file.
  recorder->open_files.erase(file);
  return RealFileOps().close(file);
}

bool RecordedRename(const char* from, const char* to) {
  if (!RealFileOps().rename(from, to)) return false;
  // The real rename happens first; a failure leaves the record unchanged.
  const auto known = KnownFile("rename", from, to);
  if (!known) return true;
  const auto target = recorder->names.find(known->to);
  // Two names of one file: rename leaves both.
  if (target != recorder->names.end() && target->second == known->node) return true;
  // The target name is set before the source is erased, the same order Apply replays them in.
  AddNameStep("rename " + known->from + " -> " + known->to,
              {{known->to, known->node}, {known->from, std::nullopt}});
  return true;
}

bool RecordedLink(const char* existing, const char* new_path) {
  if (!RealFileOps().link(existing, new_path)) return false;
  const auto known = KnownFile("link", existing, new_path);
  if (known) AddNameStep("link " + known->from + " -> " + known->to, {{known->to, known->node}});
  return true;
}

bool RecordedSyncDir(const char* dir) {
  if (!RealFileOps().sync_dir(dir)) return false;
  // Folders above the root hold nothing the exploration looks at.
  if (const auto name = Relative(dir)) {
    Step step;
    step.kind = Step::Kind::kSyncDir;
    step.dirs.insert(*name);
    step.text = "fsync folder " + Shown(*name);
    recorder->record.steps.push_back(std::move(step));
  }
  return true;
}

bool RecordedRemove(const char* path) {
  if (!RealFileOps().remove(path)) return false;
  // The path is passed as both ends, so it is checked against the root once.
  const auto known = KnownFile("remove", path, path);
  if (known) AddNameStep("remove " + known->from, {{known->from, std::nullopt}});
  return true;
}

bool RecordedMakeDir(const char* path) {
  if (!RealFileOps().make_dir(path)) return false;
  const auto name = Relative(path);
  if (!name) {
    Fault(std::string("make folder ") + path + ": outside the explored folder");
    return true;
  }
  AddNameStep("make folder " + *name, {{*name, NewNode(true)}});
  return true;
}

NativeFile RecordedOpenLock(const char* path) {
  // Checked before opening, because opening may create the file. Only a newly created lock file
  // becomes a name step; it is not in open_files.
  const bool existed = ::access(path, F_OK) == 0;
  const NativeFile file = RealFileOps().open_lock(path);
  if (file == NoFile() || existed) return file;
  const auto name = Relative(path);
  if (!name) {
    Fault(std::string("create ") + path + ": outside the explored folder");
    return file;
  }
  AddNameStep("create " + *name, {{*name, NewNode(false)}});
  return file;
}

// Operations added to FileOps later stay real, and unrecorded: the check
// that the replayed record ends where the operation did finds what they
// changed.
FileOps RecordingOps() {
  // Starts from the real operations, so any member not replaced below keeps its real behaviour.
  FileOps ops = RealFileOps();
  ops.create_temp = RecordedCreateTemp;
  ops.write = RecordedWrite;
  ops.sync = RecordedSync;
  ops.close = RecordedClose;
  ops.rename = RecordedRename;
  ops.link = RecordedLink;
  ops.sync_dir = RecordedSyncDir;
  ops.remove = RecordedRemove;
  ops.make_dir = RecordedMakeDir;
  ops.open_lock = RecordedOpenLock;
  return ops;
}

// A step, or one block of a write, that a crash keeps or loses as a whole.
struct Unit {
  // Index of the step the unit belongs to; for a name step, begin and end stay 0.
  std::size_t step = 0;
  std::uint64_t begin = 0;  // a write's bytes, as offsets in the file
  std::uint64_t end = 0;
};

// Only name steps and writes become units; syncs cannot be lost. A write is cut at block
// boundaries: with 4096-byte blocks, 5000 bytes at offset 3000 become [3000,4096) and [4096,8000).
std::vector<Unit> UnitsOf(const Record& record, std::size_t steps, std::size_t block_bytes) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < steps; ++i) {
    const Step& step = record.steps[i];
    if (step.kind == Step::Kind::kNames) units.push_back({i, 0, 0});
    if (step.kind != Step::Kind::kWrite) continue;
    const std::uint64_t end = step.offset + step.data.size();
    for (std::uint64_t begin = step.offset; begin < end;) {
      const std::uint64_t block_end = (begin / block_bytes + 1) * block_bytes;
      // If the block end wraps past the 64-bit range it is not above begin, and the piece then
      // runs to the write's end.
      const std::uint64_t piece_end = block_end > begin ? std::min(block_end, end) : end;
      units.push_back({i, begin, piece_end});
      begin = piece_end;
    }
  }
  return units;
}

// Whether a sync among the first `steps` steps, after step `i`, makes it last.
bool Covered(const Record& record, std::size_t i, std::size_t steps) {
  const Step& step = record.steps[i];
  for (std::size_t j = i + 1; j < steps; ++j) {
    const Step& later = record.steps[j];
    if (step.kind == Step::Kind::kWrite && later.kind == Step::Kind::kSyncFile &&
        later.node == step.node) {
      return true;
    }
    if (step.kind == Step::Kind::kNames && later.kind == Step::Kind::kSyncDir &&
        step.dirs.contains(*later.dirs.begin())) {
      return true;
    }
  }
  return false;
}

// Writes past the current end first fill the gap with zero bytes. The unit's slice is taken from
// the step's data at begin minus the step's offset: [4096,8000) of a write at 3000 copies from
// index 1096.
void Apply(Tree& tree, const Step& step, const Unit& unit) {
  if (step.kind == Step::Kind::kNames) {
    for (const auto& [name, node] : step.names) {
      if (node) {
        tree.names[name] = *node;
      } else {
        tree.names.erase(name);
      }
    }
    return;
  }
  std::string& data = tree.nodes.at(step.node).data;
  if (data.size() < unit.end) data.resize(unit.end, '\0');
  const std::size_t from = unit.begin - step.offset;
  data.replace(unit.begin, unit.end - unit.begin, step.data, from, unit.end - unit.begin);
}

std::string UnitText(const Record& record, const Unit& unit) {
  const Step& step = record.steps[unit.step];
  // Steps are numbered from 1 in the text; a byte range is added only for a partial piece of a
  // write.
  std::string text = "step " + std::to_string(unit.step + 1) + " (" + step.text;
  const bool whole = unit.begin == step.offset && unit.end == step.offset + step.data.size();
  if (step.kind == Step::Kind::kWrite && !whole) {
    text += ", bytes " + std::to_string(unit.begin) + " to " + std::to_string(unit.end);
  }
  return text + ")";
}

}  // namespace

Record RecordOperation(const std::filesystem::path& root, const std::function<void()>& operation) {
  Recorder state;
  state.root = root.string();
  // The snapshot comes before the recording ops are installed, so taking it is not recorded.
  state.record.start = Snapshot(root);
  state.names = state.record.start.names;
  for (const auto& entry : state.record.start.nodes) {
    state.next_node = std::max(state.next_node, entry.first + 1);
  }
  // Built once; the recorded functions find the current state through the global pointer rather
  // than through the table.
  static const FileOps ops = RecordingOps();
  recorder = &state;
  // Declared before the scope guard below, so the recording ops are removed before the pointer is
  // cleared, even when the operation throws.
  struct Forget {
    ~Forget() { recorder = nullptr; }
  } forget;
  const ScopedFileOps recording(ops);
  operation();
  return std::move(state.record);
}

Exploration ExploreCrashStates(const Record& record, std::size_t block_bytes,
                               std::size_t max_free_units) {
  Exploration exploration;
  std::map<std::string, std::size_t> seen;  // Describe() of each state: its index
  const std::size_t last = record.steps.size();
  for (std::size_t steps = 0; steps <= last; ++steps) {
    const std::vector<Unit> units = UnitsOf(record, steps, block_bytes);
    std::vector<std::size_t> free;  // indexes into units
    for (std::size_t u = 0; u < units.size(); ++u) {
      if (!Covered(record, units[u].step, steps)) free.push_back(u);
    }
    // Each free unit doubles the combinations, so the limit bounds both the work and the shift
    // below.
    if (free.size() > max_free_units) {
      throw std::runtime_error("after step " + std::to_string(steps) + ", " +
                               std::to_string(free.size()) + " changes may be lost: too many");
    }
    // Bit f of lost set means free[f] is lost: with three free units, eight trees are built for
    // this prefix.
    for (std::uint64_t lost = 0; lost < (std::uint64_t{1} << free.size()); ++lost) {
      ++exploration.combinations;
      Tree tree = record.start;
      std::vector<bool> kept(units.size(), true);
      std::string lost_text;
      for (std::size_t f = 0; f < free.size(); ++f) {
        if ((lost >> f & 1) == 0) continue;
        kept[free[f]] = false;
        lost_text += "\n  lost: " + UnitText(record, units[free[f]]);
      }
      // Kept units are applied in record order, so a later write overwrites an earlier one
      // wherever they overlap.
      for (std::size_t u = 0; u < units.size(); ++u) {
        if (kept[u]) Apply(tree, record.steps[units[u].step], units[u]);
      }
      std::string key = Describe(tree);
      const auto [it, fresh] = seen.emplace(std::move(key), exploration.states.size());
      if (fresh) {
        const std::string point = steps == 0 ? "before step 1"
                                             : "after step " + std::to_string(steps) + " (" +
                                                   record.steps[steps - 1].text + ")";
        exploration.states.push_back(
            {std::move(tree), "a crash " + point + " of " + std::to_string(last) + lost_text,
             steps == last});
      } else if (steps == last) {
        exploration.states[it->second].after_last_step = true;
      }
    }
  }
  return exploration;
}

Tree Replay(const Record& record) {
  Tree tree = record.start;
  // With a block size of SIZE_MAX each write is one unit, and every unit is kept.
  for (const Unit& unit : UnitsOf(record, record.steps.size(), SIZE_MAX)) {
    Apply(tree, record.steps[unit.step], unit);
  }
  return tree;
}

Tree Snapshot(const std::filesystem::path& root) {
  Tree tree;
  std::map<std::pair<dev_t, ino_t>, NodeId> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).generic_string();
    // Ids follow iteration order. A second name of a hard-linked file adds no node, so that id is
    // taken by the next entry.
    const NodeId next = static_cast<NodeId>(tree.nodes.size());
    // Checked before is_directory, which follows links.
    if (entry.is_symlink()) throw std::runtime_error("a symbolic link at " + name);
    if (entry.is_directory()) {
      tree.nodes[next] = Node{true, {}};
      tree.names[name] = next;
      continue;
    }
    if (!entry.is_regular_file()) throw std::runtime_error("not a file: " + name);
    struct stat info;
    if (::stat(entry.path().c_str(), &info) != 0) throw std::runtime_error("cannot stat " + name);
    // Files sharing a device and inode are one node under several names, and their contents are
    // read only once.
    const auto [it, fresh] = files.emplace(std::pair(info.st_dev, info.st_ino), next);
    if (fresh) tree.nodes[next] = Node{false, ReadFile(entry.path())};
    tree.names[name] = it->second;
  }
  return tree;
}

void Materialize(const Tree& tree, const std::filesystem::path& root) {
  // The root is emptied first, so the folder ends up holding exactly the tree.
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    std::filesystem::remove_all(entry.path());
  }
  std::set<std::string> dirs = {""};
  std::map<NodeId, std::filesystem::path> made;
  // Map order puts a folder before the names inside it, since a parent name is a prefix of the
  // child's. Names whose parent was not created as a folder are skipped.
  for (const auto& [name, node] : tree.names) {
    if (!dirs.contains(Parent(name))) continue;
    const std::filesystem::path path = root / name;
    if (tree.nodes.at(node).directory) {
      std::filesystem::create_directory(path);
      dirs.insert(name);
      continue;
    }
    const auto [it, fresh] = made.emplace(node, path);
    if (fresh) {
      WriteFile(path, tree.nodes.at(node).data);
    } else {
      // The second and later names of a node become hard links to the first, preserving shared
      // identity.
      std::filesystem::create_hard_link(it->second, path);
    }
  }
}

// Used as the deduplication key for crash states. Hard links are written as the same file rather
// than by node id, so two trees that differ only in ids describe the same. Names under a missing
// folder are left out, as Materialize leaves them out.
std::string Describe(const Tree& tree) {
  std::string text;
  std::set<std::string> dirs = {""};
  std::map<NodeId, std::string> first_names;
  for (const auto& [name, node] : tree.names) {
    if (!dirs.contains(Parent(name))) continue;
    const Node& contents = tree.nodes.at(node);
    if (contents.directory) {
      dirs.insert(name);
      text += name + "/\n";
      continue;
    }
    const auto [it, fresh] = first_names.emplace(node, name);
    if (!fresh) {
      text += name + ": the same file as " + it->second + "\n";
      continue;
    }
    text += name + ": " + std::to_string(contents.data.size()) + " bytes\n" + contents.data + "\n";
  }
  return text;
}

}  // namespace tarvelle::test::crash
