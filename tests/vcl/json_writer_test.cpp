// The JSON writer places the separators itself, wherever values nest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "json_writer.h"

namespace {

// write drives the writer through one chain of calls, and expected is the exact text it must
// produce. The field is a plain function pointer, which the captureless lambdas below convert to.
struct WriterCase {
  const char* name;
  void (*write)(vcl::JsonWriter& json);
  std::string expected;
};

void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }

class JsonWriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(JsonWriterTest, WritesTheTextWithItsSeparators) {
  vcl::JsonWriter json;
  GetParam().write(json);
  EXPECT_EQ(json.Text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterTest,
    ::testing::Values(
        WriterCase{"EmptyObject", [](vcl::JsonWriter& json) { json.BeginObject().EndObject(); }, "{}"},
        WriterCase{"EmptyArrayAsMember",
                   [](vcl::JsonWriter& json) { json.BeginObject().Key("a").BeginArray().EndArray().EndObject(); },
                   "{\"a\": []}"},
        WriterCase{"MembersAndItems",
                   [](vcl::JsonWriter& json) {
                     json.BeginObject().Key("n").Number(-7).Key("b").Bool(false).Key("z").Null();
                     json.Key("list").BeginArray().Number(1).Bool(true).String("x").EndArray().EndObject();
                   },
                   "{\"n\": -7, \"b\": false, \"z\": null, \"list\": [1, true, \"x\"]}"},
        WriterCase{"EmptyContainersAmongItems",
                   [](vcl::JsonWriter& json) {
                     // A comma follows each closed container when another item comes next, which
                     // gives [[], {}, 3].
                     json.BeginArray().BeginArray().EndArray().BeginObject().EndObject().Number(3).EndArray();
                   },
                   "[[], {}, 3]"},
        WriterCase{"MemberAfterANestedObject",
                   [](vcl::JsonWriter& json) {
                     json.BeginObject().Key("o").BeginObject().Key("i").Number(1).EndObject();
                     // The key after a closed nested object still gets its comma in the outer
                     // object.
                     json.Key("after").Bool(true).EndObject();
                   },
                   "{\"o\": {\"i\": 1}, \"after\": true}"},
        WriterCase{"EscapesStringsAndKeys",
                   [](vcl::JsonWriter& json) { json.BeginObject().Key("k\"").String("a\\\b\f\n\r\t\x1f\xC3\xA9").EndObject(); },
                   "{\"k\\\"\": \"a\\\\\\b\\f\\n\\r\\t\\u001f\xC3\xA9\"}"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
