/*
 * Tests DeviceLink against FakeEngine, which stands in for the device library. Each test scripts
 * the fake's open results, merge result or stored keys, then drives the link. It checks both what
 * the link answers and the calls the fake recorded. The parameterised suites reuse the fixture for
 * key-read results and for decoding device-name layouts.
 */
#include "device_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi.h"
#include "fake_engine.h"

namespace tarvelle::test {

using namespace device;
namespace {

class DeviceLinkTest : public testing::Test {
 protected:
  // Declared before link, so it is built first and destroyed last: every library call the link
  // makes finds it as FakeEngine::Current.
  FakeEngine fake;
  DeviceLink link;
};

TEST_F(DeviceLinkTest, ConnectOpensTheHeadsetPathAndKeepsTheHandle) {
  // The first open answers 7; any open after that would answer 0.
  fake.open_results = {7};
  EXPECT_TRUE(link.Connect());
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(link.Handle(), 7);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].text, "\\\\.\\usbbt0");
}

TEST_F(DeviceLinkTest, FailedConnectLeavesNoHandle) {
  // With no scripted open results the fake's open returns 0, which Connect must treat as failure.
  EXPECT_FALSE(link.Connect());
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(link.Handle(), 0);
}

TEST_F(DeviceLinkTest, ConnectWhileConnectedClosesTheHeldHandleFirst) {
  fake.open_results = {3, 4};
  link.Connect();
  EXPECT_TRUE(link.Connect());
  EXPECT_EQ(link.Handle(), 4);
  // The held handle 3 is closed between the two opens, before the second open is tried.
  EXPECT_EQ(fake.calls[1], (EngineCall{"close", 3, 0, 0, ""}));
  EXPECT_EQ(fake.Functions(), (std::vector<std::string>{"open", "close", "open"}));
}

TEST_F(DeviceLinkTest, ConnectWhileConnectedThatFailsEndsNotConnected) {
  fake.open_results = {3};
  link.Connect();
  // The fake's list is spent, so the second open gets 0 after handle 3 was closed, and the link
  // ends holding nothing.
  EXPECT_FALSE(link.Connect());
  EXPECT_EQ(link.Handle(), 0);
}

TEST_F(DeviceLinkTest, DisconnectAlwaysCallsCloseEvenWithNoHandle) {
  // Disconnect with no handle still reaches the library, as a close of 0.
  link.Disconnect();
  fake.open_results = {9};
  link.Connect();
  link.Disconnect();
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(fake.calls[0], (EngineCall{"close", 0, 0, 0, ""}));
  EXPECT_EQ(fake.calls[2], (EngineCall{"close", 9, 0, 0, ""}));
}

TEST_F(DeviceLinkTest, MergeHandsTheNarrowPathAndReportsTheResult) {
  fake.open_results = {5};
  link.Connect();
  // The fake's default merge result is 1, which MergeFile reports as true.
  EXPECT_TRUE(link.MergeFile(u"/data/headset.psr"));
  EXPECT_EQ(fake.calls.back(), (EngineCall{"merge", 5, 0, 0, "/data/headset.psr"}));
  fake.merge_result = 0;
  EXPECT_FALSE(link.MergeFile(u"/data/headset.psr"));
  EXPECT_TRUE(link.IsConnected()) << "a failed merge leaves closing to the caller";
}

TEST_F(DeviceLinkTest, MergePathOutsideTheCodePageReachesTheLibraryWithSubstitutes) {
  // 1252 has no CJK.
  ASSERT_EQ(ansi::SystemCodePage(), 1252u) << "ctest runs the device tests under code page 1252";
  link.MergeFile(u"/data/\u8033\u6a5f-\u00e9.psr");
  // The literal is split so that the two question marks and the dash are not read as a trigraph.
  EXPECT_EQ(fake.calls.back().text, "/data/?" "?-\xe9.psr");
}

struct ReadResult {
  std::int32_t result;
  bool succeeds;
};

class ReadKeyResultTest : public DeviceLinkTest, public testing::WithParamInterface<ReadResult> {};

// Success is the single result value 1; 0, 2, 3, -1 and 0x101 all fail. No Connect runs, so the
// read goes out with handle 0.
TEST_P(ReadKeyResultTest, OnlyExactlyOneIsSuccess) {
  fake.keys[KEY_BDADDR] = FakeKey{GetParam().result, {1, 2, 3, 4}};
  KeyWords words{};
  std::uint16_t count = 0;
  EXPECT_EQ(link.ReadKey(KEY_BDADDR, BDADDR_CAPACITY, words, count), GetParam().succeeds);
  EXPECT_EQ(fake.calls.back(), (EngineCall{"read", 0, KEY_BDADDR, BDADDR_CAPACITY, ""}));
}

INSTANTIATE_TEST_SUITE_P(Results, ReadKeyResultTest,
                         testing::Values(ReadResult{1, true}, ReadResult{0, false}, ReadResult{2, false},
                                         ReadResult{3, false}, ReadResult{-1, false}, ReadResult{0x101, false}));

TEST_F(DeviceLinkTest, ACountAboveTheCapacityIsAFailure) {
  // The fake writes at most the capacity's words but reports 21 or 0xFFFF as the count; ReadKey
  // must reject both.
  for (int reported : {21, 0xFFFF}) {
    fake.keys[KEY_BDADDR] = FakeKey{1, {1, 2, 3, 4}, reported};
    KeyWords words{};
    std::uint16_t count = 0;
    EXPECT_FALSE(link.ReadKey(KEY_BDADDR, BDADDR_CAPACITY, words, count)) << reported;
  }
}

TEST_F(DeviceLinkTest, ACapacityAboveTheBufferIsRefusedWithoutACall) {
  KeyWords words{};
  std::uint16_t count = 0;
  // 33 words is more than KeyWords takes, so ReadKey refuses before the library is called.
  EXPECT_FALSE(link.ReadKey(KEY_MIC_SETTINGS, 33, words, count));
  EXPECT_TRUE(fake.calls.empty());
}

// Builds the expected name of a full twenty-word buffer that holds no NUL.
std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

struct NameCase {
  const char* label;
  std::vector<std::uint16_t> words;
  std::string name;
};

class DeviceNameTest : public DeviceLinkTest, public testing::WithParamInterface<NameCase> {};

// Each word gives its low byte first: 0x6548 yields 'H' then 'e'. Decoding stops at the first zero
// byte, so a zero low byte in the first word gives an empty name even with data after it.
TEST_P(DeviceNameTest, TakesBytesLowFirstUpToTheFirstNul) {
  fake.keys[KEY_DEVICE_NAME] = FakeKey{1, GetParam().words};
  ASSERT_TRUE(link.ReadDeviceName());
  EXPECT_EQ(link.DeviceName(), GetParam().name);
  EXPECT_EQ(fake.calls.back().capacity, DEVICE_NAME_CAPACITY);
}

// Each case's label names its generated test, so a failing layout is identified by name in the
// output.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DeviceNameTest,
    testing::Values(NameCase{"Hello", {0x6548, 0x6C6C, 0x006F}, "Hello"},
                    NameCase{"LeadingNul", {0x4100, 0x0042}, ""}, NameCase{"CountZero", {}, ""},
                    NameCase{"FullWithoutNul", std::vector<std::uint16_t>(20, 0x4241), Repeat("AB", 20)},
                    NameCase{"HighBytesKept", {0xE9C3, 0x0000}, "\xc3\xe9"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeviceLinkTest, FailedNameReadKeepsTheNameHeld) {
  // NameWords packs the seven bytes of "Bench 7" into four words, the last with a zero high byte
  // as the terminator.
  fake.keys[KEY_DEVICE_NAME] = FakeKey{1, NameWords("Bench 7")};
  ASSERT_TRUE(link.ReadDeviceName());
  // A result of 2, and then a missing key (which the fake also answers with 2), must both fail
  // without clearing the held name.
  fake.keys[KEY_DEVICE_NAME].result = 2;
  EXPECT_FALSE(link.ReadDeviceName());
  EXPECT_EQ(link.DeviceName(), "Bench 7");
  fake.keys.erase(KEY_DEVICE_NAME);
  EXPECT_FALSE(link.ReadDeviceName());
  EXPECT_EQ(link.DeviceName(), "Bench 7");
}

TEST_F(DeviceLinkTest, NameReadReportingMoreThanTwentyWordsFails) {
  // Twenty words are delivered but 21 are reported; the read fails, and the name stays empty
  // rather than holding a truncated one.
  fake.keys[KEY_DEVICE_NAME] = FakeKey{1, std::vector<std::uint16_t>(20, 0x4141), 21};
  EXPECT_FALSE(link.ReadDeviceName());
  EXPECT_EQ(link.DeviceName(), "");
}

}  // namespace
}  // namespace tarvelle::test
