/*
 * Holds keys with word values, with every value in one shared word vector and a sorted index of
 * slots pointing into it. Set overwrites a value in place when the new one fits, and otherwise
 * appends it and counts the old words as unused; Erase drops the slot and counts its words the
 * same way. After either one, CompactIfSparse may rebuild the block, which moves every offset.
 * MergeKeys walks two sorted indexes together, reusing the changes' word block as it is.
 */
#include "psr_keys.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace testengine {

PsrKeys::PsrKeys(std::initializer_list<std::pair<uint16_t, std::vector<uint16_t>>> keys) {
  // Each pair goes through Set, so when a key repeats, the last pair wins.
  for (const auto& [key, words] : keys) Set(key, words);
}

namespace {

template <typename Slots>
auto SlotOf(Slots& index, uint16_t key) {
  // Binary search on key order: returns the key's slot, or the place where it would be inserted.
  // This relies on index_ staying sorted, which every insertion keeps.
  return std::lower_bound(index.begin(), index.end(), key,
                          [](const auto& slot, uint16_t wanted) { return slot.key < wanted; });
}

}  // namespace

std::optional<std::span<const uint16_t>> PsrKeys::Find(uint16_t key) const {
  const auto slot = SlotOf(index_, key);
  if (slot == index_.end() || slot->key != key) return std::nullopt;
  // The span points into words_, so any Set, Erase or compaction can invalidate it.
  return std::span<const uint16_t>(words_.data() + slot->offset, slot->size);
}

uint32_t PsrKeys::AddWords(std::span<const uint16_t> words) {
  const std::size_t offset = words_.size();
  // Slot offsets are uint32_t; checking here keeps every offset representable before anything
  // grows.
  if (words.size() > UINT32_MAX - offset) throw std::length_error("PsrKeys: too many words");
  // Growing would move words that are our own.
  const std::less<const uint16_t*> before;
  // std::less gives a total order even on unrelated pointers, so this range test is well defined.
  // A source inside words_ would dangle if insert reallocated, so the vector is resized first and
  // the words are copied by index.
  if (!words.empty() && !words_.empty() && !before(words.data(), words_.data()) &&
      before(words.data(), words_.data() + words_.size())) {
    const auto from = static_cast<std::size_t>(words.data() - words_.data());
    words_.resize(offset + words.size());
    std::copy_n(words_.begin() + static_cast<std::ptrdiff_t>(from), words.size(),
                words_.begin() + static_cast<std::ptrdiff_t>(offset));
  } else {
    words_.insert(words_.end(), words.begin(), words.end());
  }
  return static_cast<uint32_t>(offset);
}

void PsrKeys::Set(uint16_t key, std::span<const uint16_t> words) {
  const auto slot = SlotOf(index_, key);
  if (slot != index_.end() && slot->key == key) {
    // A 5-word value set to 3 words stays at its offset, and 2 words are counted as unused.
    if (words.size() <= slot->size) {
      // In its old place; memmove, as the new value may be part of the old.
      if (!words.empty()) std::memmove(words_.data() + slot->offset, words.data(), words.size() * 2);
      unused_words_ += slot->size - words.size();
      slot->size = static_cast<uint32_t>(words.size());
    } else {
      // index_ is not touched by AddWords, so `slot` stays valid across the call.
      const uint32_t offset = AddWords(words);
      unused_words_ += slot->size;
      slot->offset = offset;
      slot->size = static_cast<uint32_t>(words.size());
    }
  } else {
    const uint32_t offset = AddWords(words);
    // Inserting at the lower_bound position keeps the index in key order.
    index_.insert(slot, Slot{offset, static_cast<uint32_t>(words.size()), key});
  }
  CompactIfSparse();
}

bool PsrKeys::Erase(uint16_t key) {
  const auto slot = SlotOf(index_, key);
  if (slot == index_.end() || slot->key != key) return false;
  unused_words_ += slot->size;
  index_.erase(slot);
  CompactIfSparse();
  return true;
}

void PsrKeys::Clear() {
  index_.clear();
  words_.clear();
  unused_words_ = 0;
}

void PsrKeys::CompactIfSparse() {
  // Compacts only when more than 4096 words and more than half the block are unused: 6,000 unused
  // of 10,000 leaves 4,000, but 3,000 unused of 4,000 stays as it is.
  if (unused_words_ <= kMaxWordsPerKey || unused_words_ * 2 <= words_.size()) return;
  Words words;
  words.reserve(words_.size() - unused_words_);
  // Copying in index order leaves the words in key order afterwards.
  for (Slot& slot : index_) {
    const auto from = words_.begin() + slot.offset;
    slot.offset = static_cast<uint32_t>(words.size());
    words.insert(words.end(), from, from + slot.size);
  }
  words_ = std::move(words);
  unused_words_ = 0;
}

bool operator==(const PsrKeys& a, const PsrKeys& b) {
  // Compares keys and word contents only, so offsets and unused words do not affect equality.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PsrKeys::Entry& x, const PsrKeys::Entry& y) {
                      return x.key == y.key && std::ranges::equal(x.words, y.words);
                    });
}

PsrKeys MergeKeys(const PsrKeys& base, PsrKeys changes) {
  // Both indexes are in key order: one walk down the two of them, first to
  // size the result, then to fill it. The changes' words stay where they
  // are; only the words of the keys that keep their value are copied.
  const auto walk = [&](auto&& from_base, auto&& from_changes) {
    auto kept = base.index_.begin();
    for (const PsrKeys::Slot& change : changes.index_) {
      // Base keys below the change's key are kept; an equal base key is skipped, because the
      // change replaces its whole value.
      for (; kept != base.index_.end() && kept->key < change.key; ++kept) from_base(*kept);
      if (kept != base.index_.end() && kept->key == change.key) ++kept;
      from_changes(change);
    }
    for (; kept != base.index_.end(); ++kept) from_base(*kept);
  };
  // Starts from every change; the first walk adds each base key that is not replaced.
  std::size_t keys = changes.index_.size();
  std::size_t kept_words = 0;
  walk(
      [&](const PsrKeys::Slot& slot) {
        ++keys;
        kept_words += slot.size;
      },
      [](const PsrKeys::Slot&) {});
  // Throws before anything is moved or allocated.
  if (kept_words > UINT32_MAX - changes.words_.size()) throw std::length_error("PsrKeys: too many words");

  PsrKeys merged;
  // The changes' words are moved in unchanged, so their slots' offsets and their unused count
  // still hold; the kept base words are appended after them.
  merged.words_ = std::move(changes.words_);
  merged.unused_words_ = changes.unused_words_;
  merged.index_.resize(keys);
  std::size_t word_at = merged.words_.size();
  merged.words_.resize(word_at + kept_words);
  PsrKeys::Slot* slot_at = merged.index_.data();
  walk(
      [&](const PsrKeys::Slot& slot) {
        *slot_at++ = {static_cast<uint32_t>(word_at), slot.size, slot.key};
        std::copy_n(base.words_.data() + slot.offset, slot.size, merged.words_.data() + word_at);
        word_at += slot.size;
      },
      [&](const PsrKeys::Slot& slot) { *slot_at++ = slot; });
  return merged;
}

}  // namespace testengine
