/*
 * Turns a run of the model test into the C++ source of one Row for main_window_test.cpp's state
 * table, so a divergence the run found can be pasted in and kept. RowText derives the fake's
 * scripted answers from the recorded library calls and writes the played actions as steps, or as
 * comments where the table has no act for them. It then adds only those end-state fields that
 * differ from Row's defaults. Literal and Hex4 supply the string and hex text the helpers share.
 */
#include "model_row.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace tarvelle::test::model {
namespace {

template <typename T, typename Show>
std::string List(const std::vector<T>& items, Show show) {
  // Writes the items between braces, separated by ", ", each turned to text by show; an empty
  // vector gives "{}".
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + show(items[i]);
  return out + "}";
}

// The table names its long texts.
std::string MessageLiteral(const std::string& text) {
  // The texts are matched by their start so the long texts need not be repeated here; any other
  // message is written as a literal.
  if (text.starts_with("To enter DFU mode")) return "kHowto";
  if (text.starts_with("After merge is succeed")) return "kPostMerge";
  return Literal(text);
}

// The table names the merge texts, the only ones that are not ASCII.
std::string StatusLiteral(const std::string& text) {
  if (text == kMergeSucceeded) return "kMergeSucceeded";
  if (text == kMergeFailed) return "kMergeFailed";
  return Literal(text);
}

// A field for the library's answers when the run had them all alike (and
// unlike the table's default); a comment when not, which the fake cannot give.
std::string Uniform(const char* field, const std::vector<bool>& results) {
  bool all = true;
  bool none = true;
  // Each result clears the flag it contradicts: a true clears none, a false clears all. An empty
  // list, or all true, gives no field, since true is Row's default. {1, 0} gives a comment,
  // because the table sets each answer once for the whole row.
  for (bool result : results) (result ? none : all) = false;
  if (all) return "";
  if (none) return std::string("     .") + field + " = false,\n";
  return std::string("     // .") + field + ": " + List(results, [](bool b) { return std::string(b ? "1" : "0"); }) +
         " in turn, which the scripted fake cannot answer\n";
}

std::string Step(const char* act, const std::string& text) { return std::string("{Act::") + act + ", " + text + "}"; }

std::vector<std::string> Steps(const Played& step) {
  const Action& a = step.action;
  switch (a.act) {
    case Act::Open: {
      // An Open whose file was absent becomes Open followed by DeleteFile, so the table's run ends
      // up with the same missing file the model had.
      std::vector<std::string> steps = {Step("Open", Literal(kFiles[a.file].name))};
      // The table's Open makes the file.
      if (!step.file_exists) steps.push_back(Step("DeleteFile", "\"\""));
      return steps;
    }
    case Act::SetKey: {
      // The table has no act for key edits, so they are kept only as comments, each word as four
      // hex digits.
      std::string text = "/* the headset's &" + Hex4(a.key) + " =";
      for (std::uint16_t word : a.words) text.append(" ").append(Hex4(word));
      return {text.append(" */")};
    }
    case Act::RemoveKey: return {"/* the headset's &" + Hex4(a.key) + " removed */"};
    case Act::DeleteFile:
    case Act::RestoreFile: return {Step(ActName(a.act), "\"\"")};
    default:
      // Acts the model does by hand become comments; the rest map to table steps by their ActName.
      if (a.ByTheHands()) return {std::string("/* ") + ActName(a.act) + " */"};
      return {Step(ActName(a.act), "\"\"")};
  }
}

std::string StepsText(const std::vector<Played>& played) {
  std::vector<std::string> steps;
  for (const Played& step : played) {
    for (std::string& text : Steps(step)) steps.push_back(std::move(text));
  }
  return List(steps, [](const std::string& text) { return text; });
}

std::string DialogText(const Dialog& d) {
  // Written only when the screen's dialog differs from a default Dialog: whether it is visible,
  // then its six values in control order.
  return ",\n     .dialog_shown = " + std::string(d.visible ? "true" : "false") + ",\n     .dialog = {" +
         Literal(d.name) + ", " + Literal(d.nap) + ", " + Literal(d.uap) + ", " + Literal(d.lap) + ", " +
         Literal(d.gain) + ", " + (d.preamp ? "true" : "false") + "}";
}

}  // namespace

std::string Literal(const std::string& text) {
  std::string out = "\"";
  bool after_escape = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above become \xNN escapes.
    if (byte >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
      after_escape = true;
      continue;
    }
    // A C++ hex escape swallows every hex digit after it, so the literal is split there. For
    // example, bytes EF BC 81 followed by 'A' give "\xef\xbc\x81" "A", not an escape of EF BC 81A.
    if (after_escape && std::isxdigit(byte)) out += "\" \"";  // a hex digit would go on with the escape
    after_escape = false;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Pads to four digits, so 0x5A gives "005a".
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::string RowText(const Expected& expected, const Screen& screen) {
  std::vector<std::int32_t> opens;
  std::vector<bool> merges;
  std::vector<bool> name_reads;
  for (const Call& call : expected.calls) {
    if (call.function == "open") opens.push_back(call.result);
    if (call.function == "merge") merges.push_back(call.result != 0);
    // Only reads of kNameKey count as name reads; numbers[1] is compared against the key, and a
    // result of 1 is a success.
    if (call.function == "read" && call.numbers[1] == kNameKey) name_reads.push_back(call.result == 1);
  }
  while (!opens.empty() && opens.back() == 0) opens.pop_back();  // the fake's later opens give 0

  std::ostringstream row;
  row << "    {.name = \"ModelDivergence\",\n";
  // Each later field is written only when it differs from Row's default, so an empty opens,
  // status, edit, messages or calls is left out.
  if (!opens.empty()) row << "     .opens = " << List(opens, [](std::int32_t h) { return std::to_string(h); }) << ",\n";
  row << Uniform("merge_ok", merges) << Uniform("name_readable", name_reads);
  row << "     .steps = " << StepsText(expected.played);
  if (!screen.status.empty()) row << ",\n     .status = " << StatusLiteral(screen.status);
  if (screen.connect_enabled) row << ",\n     .connect_enabled = true";
  if (screen.merge_enabled) row << ",\n     .merge_enabled = true";
  if (!screen.edit.empty()) row << ",\n     .edit = " << Literal(screen.edit);
  if (!expected.messages.empty()) row << ",\n     .messages = " << List(expected.messages, MessageLiteral);
  if (!expected.calls.empty()) {
    row << ",\n     .calls = " << List(expected.calls, [](const Call& c) { return Literal(c.function); });
  }
  if (screen.connected) row << ",\n     .connected = true";
  if (screen.ended) row << ",\n     .ended = true";
  if (screen.dialog != Dialog{}) row << DialogText(screen.dialog);
  row << "},\n";
  return row.str();
}

}  // namespace tarvelle::test::model
