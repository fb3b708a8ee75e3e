#include "resources.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vcl {
namespace {

struct Resource {
  std::string name;
  std::string_view bytes;
};

// Filled by registrars during static initialisation, so made on first use.
// A program has a handful, so they are searched in a row.
std::vector<Resource>& Resources() {
  static std::vector<Resource> resources;
  return resources;
}

std::vector<Resource>::iterator Named(std::string_view name) {
  return std::find_if(Resources().begin(), Resources().end(),
                      [name](const Resource& resource) { return resource.name == name; });
}

}  // namespace

ResourceRegistrar::ResourceRegistrar(std::string_view name, std::string_view bytes) {
  if (const auto found = Named(name); found != Resources().end()) {
    found->bytes = bytes;
  } else {
    Resources().push_back({std::string(name), bytes});
  }
}

std::optional<std::string_view> FindResource(std::string_view name) {
  const auto found = Named(name);
  if (found == Resources().end()) return std::nullopt;
  return found->bytes;
}

}  // namespace vcl
