// The reader's events for small documents, as data: cases/*.txt in the case
// format (CaseFile.h), each example's expected output the events its RTF
// gives (see EventDump.h).
#include "CaseFile.h"
#include "EventDump.h"
#include "RtfRecorder.h"

#include <gtest/gtest.h>

namespace {

using tarnock::test::TCase;

const std::filesystem::path kCases = std::filesystem::path(TARNOCK_SOURCE_DIR) / "tests" / "rtf" / "cases";

class EventCase : public ::testing::TestWithParam<TCase> {};

TEST_P(EventCase, GivesTheEvents) {
    const TCase& c = GetParam();
    ASSERT_TRUE(c.Error.empty()) << c.Error;
    ASSERT_FALSE(c.HasOptions) << c.Path << ": the reader takes no options";
    tarnock::testing::TEventDump dump;
    tarnock::rtf::Read(c.Rtf, dump);
    if (dump.Out != c.Expected && tarnock::test::Blessing()) tarnock::test::Bless(c, dump.Out);
    EXPECT_EQ(c.Expected, dump.Out) << c.Path << ": " << c.Why << c.Rtf;
}

INSTANTIATE_TEST_SUITE_P(Rtf, EventCase, ::testing::ValuesIn(tarnock::test::ReadCases(kCases)),
                         [](const auto& Info) { return Info.param.Name; });

}  // namespace
