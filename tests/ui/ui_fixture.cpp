#include "ui_fixture.h"

#include <fstream>
#include <system_error>

#include "ansi.h"
#include "headless_reset.h"

void UiTest::SetUp() {
  vcl::test::ResetHeadless();
  folder = std::filesystem::temp_directory_path() /
           ("tarvelle-ui-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Application->CreateForm(Form3);
  Form1->Show();
}

void UiTest::TearDown() {
  vcl::test::ResetHeadless();
  Form1 = nullptr;
  Form3 = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path UiTest::MakeFile(const std::string& name) {
  const std::filesystem::path path = folder / name;
  std::ofstream(path) << "&0108 = 4548 4c4c 004f\n";
  return path;
}

void UiTest::Open(const std::filesystem::path& path) {
  vcl::headless::AnswerOpenDialog(ansi::FromUtf8(path.string()));
  vcl::headless::Click(*Form1->Button2);
}

std::string UiTest::Status() const { return Utf8(Form1->StatusBar1->SimpleText); }

std::vector<std::string> UiTest::Messages() {
  std::vector<std::string> texts;
  for (const auto& message : vcl::headless::TakeMessages()) texts.push_back(Utf8(message.text));
  return texts;
}

std::string Utf8(const UnicodeString& text) { return ansi::ToUtf8(text); }
