// Large buffers that one call of the library frees and the next one needs
// again, kept instead of going back to the system. A merge of a big store
// passes through some 11 MB of them, and memory fresh from the system costs a
// page fault per 4 KiB the first time it is touched: 16 us each on the
// machine of the benchmark record, which came to 45 ms a merge. malloc hands
// blocks that large back as soon as they are freed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace testengine {

// Leaves new elements of a trivial type unset, so growing a buffer that is
// then written over costs no zeroing.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <typename Buffer>
class SpareBuffers {
 public:
  explicit SpareBuffers(std::size_t most_kept) : most_kept_(most_kept) {}

  // The largest buffer kept, if there is one. What it holds is left over from
  // before: resizing a std::string within its room then costs no zeroing.
  Buffer Take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) return Buffer();
    const auto largest = std::max_element(kept_.begin(), kept_.end(), ByRoom);
    Buffer buffer = std::move(*largest);
    kept_.erase(largest);
    return buffer;
  }

  // Keeps a large buffer for a later Take.
  void Give(Buffer&& buffer) {
    if (buffer.capacity() * sizeof(buffer[0]) < kMinBytes) return;
    std::lock_guard lock(mutex_);
    if (kept_.size() < most_kept_) {
      kept_.push_back(std::move(buffer));
      return;
    }
    if (kept_.empty()) return;
    const auto smallest = std::min_element(kept_.begin(), kept_.end(), ByRoom);
    if (smallest->capacity() < buffer.capacity()) *smallest = std::move(buffer);
  }

 private:
  // Blocks under a page are as cheap to get again from malloc.
  static constexpr std::size_t kMinBytes = 4 * 1024;

  static bool ByRoom(const Buffer& a, const Buffer& b) { return a.capacity() < b.capacity(); }

  const std::size_t most_kept_;
  std::mutex mutex_;
  std::vector<Buffer> kept_;
};

// One set for each kind of buffer. It is destroyed with the library, so an
// unloaded library leaves nothing behind; keys freed after that (by other
// static destructors) simply go back to malloc.
template <typename Buffer>
class SpareSet {
 public:
  static SpareBuffers<Buffer>* Get() {
    static SpareSet set;
    return closed_ ? nullptr : &set.spares_;
  }

 private:
  // A merge holds three sets of keys at once (the store's, the file's and the
  // merged ones) but one text at a time.
  SpareSet() : spares_(std::is_same_v<Buffer, std::string> ? 1 : 3) {}
  ~SpareSet() { closed_ = true; }

  // Constant-initialised and trivially destructible: still readable while
  // other statics are destroyed.
  static inline bool closed_ = false;
  SpareBuffers<Buffer> spares_;
};

template <typename Buffer>
Buffer TakeSpare() {
  SpareBuffers<Buffer>* spares = SpareSet<Buffer>::Get();
  return spares != nullptr ? spares->Take() : Buffer();
}

template <typename Buffer>
void GiveSpare(Buffer&& buffer) {
  if (SpareBuffers<Buffer>* spares = SpareSet<Buffer>::Get()) spares->Give(std::move(buffer));
}

}  // namespace testengine
