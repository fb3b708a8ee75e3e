// A writer of compact JSON text that places its own separators: ", "
// between the members of an object and the items of an array, ": " after
// each key, as in {"a": 1, "b": [true, null]}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class JsonWriter {
 public:
  // A value each, at the top, as an item, or after Key().
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Bool(bool value);
  JsonWriter& Number(int value);
  JsonWriter& Null();
  // Inside an object: the key of the member whose value comes next.
  JsonWriter& Key(std::string_view key);

  const std::string& Text() const { return out_; }

 private:
  // The separator before a member or item: none before an object's or
  // array's first one, none between a key and its value.
  void Separate();
  void Open(char bracket);
  void Close(char bracket);

  std::string out_;
  std::vector<bool> empty_;  // for each open object or array, whether nothing is in it yet
  bool after_key_ = false;
};

}  // namespace vcl
