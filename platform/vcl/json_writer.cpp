/*
 * Builds JSON text in a string, keeping a stack with one entry per open object or array to decide
 * where ", " goes. Callers give keys and values in order and close containers in the order they
 * opened them.
 */
#include "json_writer.h"

#include <cstdio>

namespace vcl {
namespace {

void AppendEscaped(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;  // UTF-8 passes through, characters beyond the BMP too
        }
    }
  }
  out += '"';
}

}  // namespace

void JsonWriter::Separate() {
  // A value straight after its key takes no separator; clearing the flag makes the next member
  // take one.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no enclosing container, hence no separator.
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ", ";
  empty_.back() = false;
}

void JsonWriter::Open(char bracket) {
  // Separating first makes a nested object or array an item of its parent: BeginArray, Bool(true),
  // BeginArray gives "[true, [".
  Separate();
  out_ += bracket;
  empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  // No separator is needed; the container was counted as an item of its parent when it opened.
  empty_.pop_back();
}

JsonWriter& JsonWriter::BeginObject() {
  Open('{');
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Open('[');
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  Separate();
  AppendEscaped(out_, utf8);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Number(int value) {
  Separate();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Separate();
  AppendEscaped(out_, key);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

}  // namespace vcl
