/*
 * Starts a fresh headless program before each test and ends it afterwards; in between, the helpers
 * write files into the test's own temporary folder, choose one by answering the open dialog and
 * clicking OPEN, and read the status line and the message boxes back as UTF-8.
 */
#include "ui_fixture.h"

#include <fstream>

#include "ansi.h"
#include "headless_program.h"

void UiTest::SetUp() { tarvelle::test::StartHeadlessProgram(); }

void UiTest::TearDown() { tarvelle::test::EndHeadlessProgram(); }

std::filesystem::path UiTest::MakeFile(const std::string& name) {
  const std::filesystem::path path = folder_.Path() / name;
  std::ofstream(path) << "&0108 = 4548 4c4c 004f\n";
  return path;
}

void UiTest::Open(const std::filesystem::path& path) {
  vcl::headless::AnswerOpenDialog(ansi::FromUtf8(path.string()));
  vcl::headless::Click(*Form1->Button2);
}

std::string UiTest::Status() const { return tarvelle::test::Utf8(Form1->StatusBar1->SimpleText); }

std::vector<std::string> UiTest::Messages() {
  std::vector<std::string> texts;
  for (const auto& message : vcl::headless::TakeMessages()) texts.push_back(tarvelle::test::Utf8(message.text));
  return texts;
}
