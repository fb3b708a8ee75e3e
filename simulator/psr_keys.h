// Keys and their values, as a device stores them and a .psr file holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace testengine {

inline constexpr std::size_t kMaxWordsPerKey = 4096;

// Keys in key order, each with its whole value. All the words lie in one
// block, and a sorted index of {key, where, how many} beside it: a store of
// 65,536 keys is a few allocations, not one or two per key.
class PsrKeys {
  struct Slot {
    uint32_t offset;  // into words_
    uint32_t size;
    uint16_t key;
  };

 public:
  // One key as iteration shows it. The words stay valid until the keys change.
  struct Entry {
    uint16_t key;
    std::span<const uint16_t> words;
  };

  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Entry operator*() const { return {slot_->key, {words_ + slot_->offset, slot_->size}}; }
    Iterator& operator++() {
      ++slot_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++slot_;
      return was;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    friend class PsrKeys;
    Iterator(const Slot* slot, const uint16_t* words) : slot_(slot), words_(words) {}
    const Slot* slot_ = nullptr;
    const uint16_t* words_ = nullptr;
  };

  PsrKeys() = default;
  // Later pairs replace earlier ones with the same key.
  PsrKeys(std::initializer_list<std::pair<uint16_t, std::vector<uint16_t>>> keys);

  bool empty() const { return index_.empty(); }
  std::size_t size() const { return index_.size(); }
  Iterator begin() const { return {index_.data(), words_.data()}; }
  Iterator end() const { return {index_.data() + index_.size(), words_.data()}; }

  // The key's words; nothing when the key is absent.
  std::optional<std::span<const uint16_t>> Find(uint16_t key) const;
  bool Contains(uint16_t key) const { return Find(key).has_value(); }

  // Gives `key` the value `words`, in place of any value it had. `words` may
  // be one of our own values.
  void Set(uint16_t key, std::span<const uint16_t> words);
  void Set(uint16_t key, std::initializer_list<uint16_t> words) {
    Set(key, std::span<const uint16_t>(words.begin(), words.size()));
  }
  // False when there was no such key.
  bool Erase(uint16_t key);
  void Clear();

  friend bool operator==(const PsrKeys& a, const PsrKeys& b);

 private:
  friend class PsrReader;
  friend PsrKeys MergeKeys(const PsrKeys& base, PsrKeys changes);

  using Index = std::vector<Slot>;
  using Words = std::vector<uint16_t>;

  // Appends a value's words; returns where they start.
  uint32_t AddWords(std::span<const uint16_t> words);
  // Once replaced and erased values leave more words unused than used.
  void CompactIfSparse();

  Index index_;                   // by key
  Words words_;                   // every value, not necessarily in key order
  std::size_t unused_words_ = 0;  // in words_: of values replaced or erased
};

// `base`, with each key of `changes` holding its value from `changes` in
// place of its whole value from `base`; the other keys of `base` keep theirs.
PsrKeys MergeKeys(const PsrKeys& base, PsrKeys changes);

}  // namespace testengine
