#include "resources.h"

#include <map>
#include <string>

namespace vcl {
namespace {

// Filled by registrars during static initialisation, so made on first use.
std::map<std::string, std::string_view, std::less<>>& Resources() {
  static std::map<std::string, std::string_view, std::less<>> resources;
  return resources;
}

}  // namespace

ResourceRegistrar::ResourceRegistrar(std::string_view name, std::string_view bytes) {
  Resources().insert_or_assign(std::string(name), bytes);
}

std::optional<std::string_view> FindResource(std::string_view name) {
  const auto found = Resources().find(name);
  if (found == Resources().end()) return std::nullopt;
  return found->second;
}

}  // namespace vcl
