// A run of the model test written as a row of the state table in
// main_window_test.cpp, so that a divergence it found can be kept there.
#pragma once

#include <string>
#include <vector>

#include "user_model.h"

namespace tarvelle::test::model {

struct Played {
  Action action;
  bool file_exists;  // Open: whether the chosen file was there
};

// What the model said over the run so far.
struct Expected {
  std::vector<Played> played;
  std::vector<std::string> messages;
  std::vector<Call> calls;
};

// The row: the library's answers as .opens, .merge_ok and .name_readable,
// which the table's scripted fake gives; what the hands did as comments; and
// what the model says the windows show at the end.
std::string RowText(const Expected& expected, const Screen& screen);

// A C++ string literal of UTF-8 text.
std::string Literal(const std::string& text);
// Four lower-case hex digits, as .psr files and testengine-sim write them.
std::string Hex4(unsigned value);

}  // namespace tarvelle::test::model
