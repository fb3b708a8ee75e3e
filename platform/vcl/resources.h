// Bytes embedded in the program, found by name.
#pragma once

#include <optional>
#include <string_view>

namespace vcl {

// The bytes embedded under this name with vcl_embed_resource, or nothing.
std::optional<std::string_view> FindResource(std::string_view name);

// The source that vcl_embed_resource generates registers its bytes with one
// static instance of this, before main runs.
struct ResourceRegistrar {
  ResourceRegistrar(std::string_view name, std::string_view bytes);
};

}  // namespace vcl
