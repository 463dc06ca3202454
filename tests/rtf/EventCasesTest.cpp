// The reader's events for small documents, as data: each file in cases/ holds
// comment lines ("# ..."), the RTF, a line "---", and the events it must give
// (see EventDump.h), and is its own test.
#include "EventDump.h"
#include "RtfRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(TARNOCK_SOURCE_DIR) / "tests" / "rtf" / "cases";

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kCases))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EventCase : public ::testing::TestWithParam<std::string> {};

TEST_P(EventCase, GivesTheEvents) {
    const std::string text = tarnock::testing::ReadFile((kCases / (GetParam() + ".txt")).string());
    const size_t split = text.find("\n---\n");
    ASSERT_NE(std::string::npos, split) << "no --- line";
    std::string rtf = text.substr(0, split + 1);
    while (rtf.rfind("# ", 0) == 0) rtf.erase(0, rtf.find('\n') + 1);
    const std::string expected = text.substr(split + 5);
    tarnock::testing::TEventDump dump;
    tarnock::rtf::Read(rtf, dump);
    EXPECT_EQ(expected, dump.Out) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Rtf, EventCase, ::testing::ValuesIn(CaseNames()), [](const auto& Info) { return Info.param; });

}  // namespace
