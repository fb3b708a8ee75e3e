// The test programs' main on Windows: GoogleTest's own, but for how a failed
// or skipped assertion is printed.
//
// GoogleTest's printer also hands each such result to OutputDebugStringA,
// which Wine raises as an exception (DBG_PRINTEXCEPTION_C). Under qemu-i386
// user emulation, where the 32-bit programs run on a 64-bit-only kernel, the
// signal frames qemu delivers carry no trap number; Wine's 32-bit fault
// handler then takes a fault inside that exception's dispatch for an illegal
// instruction, and the program dies. The results are printed here instead,
// to standard output alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

using testing::TestEventListener;

// Forwards every event to GoogleTest's printer but test part results.
class PrinterWithoutDebugOutput : public TestEventListener {
 public:
  explicit PrinterWithoutDebugOutput(TestEventListener* printer) : printer_(printer) {}

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.type() == testing::TestPartResult::kSuccess) return;
    std::cout << result << std::flush;
  }

  void OnTestProgramStart(const testing::UnitTest& unit) override { printer_->OnTestProgramStart(unit); }
  void OnTestIterationStart(const testing::UnitTest& unit, int iteration) override {
    printer_->OnTestIterationStart(unit, iteration);
  }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& unit) override { printer_->OnEnvironmentsSetUpStart(unit); }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& unit) override { printer_->OnEnvironmentsSetUpEnd(unit); }
  void OnTestSuiteStart(const testing::TestSuite& suite) override { printer_->OnTestSuiteStart(suite); }
  void OnTestStart(const testing::TestInfo& info) override { printer_->OnTestStart(info); }
  void OnTestDisabled(const testing::TestInfo& info) override { printer_->OnTestDisabled(info); }
  void OnTestEnd(const testing::TestInfo& info) override { printer_->OnTestEnd(info); }
  void OnTestSuiteEnd(const testing::TestSuite& suite) override { printer_->OnTestSuiteEnd(suite); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& unit) override {
    printer_->OnEnvironmentsTearDownStart(unit);
  }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& unit) override { printer_->OnEnvironmentsTearDownEnd(unit); }
  void OnTestIterationEnd(const testing::UnitTest& unit, int iteration) override {
    printer_->OnTestIterationEnd(unit, iteration);
  }
  void OnTestProgramEnd(const testing::UnitTest& unit) override { printer_->OnTestProgramEnd(unit); }

 private:
  std::unique_ptr<TestEventListener> printer_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  TestEventListener* printer = listeners.Release(listeners.default_result_printer());
  if (printer != nullptr) listeners.Append(new PrinterWithoutDebugOutput(printer));
  return RUN_ALL_TESTS();
}
