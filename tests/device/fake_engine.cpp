#include "fake_engine.h"

#include <cstddef>
#include <stdexcept>

namespace {
FakeEngine* current = nullptr;
}

FakeEngine::FakeEngine() : engine_{Open, Close, Merge, Read} {
  if (current != nullptr) throw std::logic_error("one FakeEngine at a time");
  current = this;
}

FakeEngine::~FakeEngine() { current = nullptr; }

std::vector<std::string> FakeEngine::Functions() const {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.function);
  return names;
}

std::int32_t FakeEngine::Open(std::int32_t transport, const char* device, std::int32_t port, std::int32_t a,
                              std::int32_t b) {
  if (transport != 2 || port != 0 || a != 500 || b != 1000) throw std::logic_error("unexpected open arguments");
  current->calls.push_back({"open", 0, 0, 0, device});
  if (current->open_results.empty()) return 0;
  const std::int32_t handle = current->open_results.front();
  current->open_results.erase(current->open_results.begin());
  return handle;
}

std::int32_t FakeEngine::Close(std::int32_t handle) {
  current->calls.push_back({"close", handle, 0, 0, ""});
  return 1;
}

std::int32_t FakeEngine::Merge(std::int32_t handle, char* path) {
  current->calls.push_back({"merge", handle, 0, 0, path});
  return current->merge_result;
}

std::int32_t FakeEngine::Read(std::int32_t handle, std::int32_t key, std::int32_t store, std::int32_t capacity,
                              std::uint16_t* words, std::uint16_t* count) {
  if (store != 1) throw std::logic_error("unexpected store");
  current->calls.push_back({"read", handle, key, capacity, ""});
  const auto found = current->keys.find(key);
  if (found == current->keys.end()) return 2;
  const FakeKey& value = found->second;
  // A well-behaved library never writes past the capacity, whatever it reports.
  for (std::size_t i = 0; i < value.words.size() && i < static_cast<std::size_t>(capacity); ++i) {
    words[i] = value.words[i];
  }
  *count = static_cast<std::uint16_t>(value.reported_count >= 0 ? value.reported_count : value.words.size());
  return value.result;
}

std::vector<std::uint16_t> NameWords(const std::string& name) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < name.size(); i += 2) {
    const auto low = static_cast<unsigned char>(name[i]);
    const auto high = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
    words.push_back(static_cast<std::uint16_t>(low | (high << 8)));
  }
  if (name.size() % 2 == 0) words.push_back(0);
  return words;
}
