// Bytes embedded at build time with vcl_embed_resource.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "vcl.h"

namespace {

// A file that fails to open reads as empty, so the empty check keeps a missing file from passing
// as a match.
TEST(ResourceTest, EmbeddedBytesMatchTheFile) {
  std::ifstream file(VCL_TEST_BYTES, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  const std::optional<std::string_view> found = vcl::FindResource("TESTBYTES");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, bytes);
}

// A name that was never embedded gives an empty optional.
TEST(ResourceTest, UnknownNameFindsNothing) { EXPECT_FALSE(vcl::FindResource("MAINICON").has_value()); }

}  // namespace
