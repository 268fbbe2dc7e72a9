// What the server's descriptor makes the update run do, from the versions and
// the local update file alone.
#include "update/UpdateDecision.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

struct DecisionCase {
    const char* name;
    const char* local;
    const char* server;
    bool fileMissing;
    UpdateChoice choice;
};

void PrintTo(const DecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Decisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, FollowTheVersionsReadAsNumbers)
{
    const DecisionCase& c = GetParam();
    EXPECT_EQ(DecideUpdate(UpdateFacts{c.local, c.server, c.fileMissing}), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDecision, Decisions,
    ::testing::Values(
        DecisionCase{"SameVersion", "3.95", "3.95", false, UpdateChoice::NothingNewer},
        DecisionCase{"OlderOnTheServer", "3.95", "3.90", false, UpdateChoice::NothingNewer},
        DecisionCase{"NewerWithinTheMajorVersion", "3.25", "3.30", false, UpdateChoice::Newer},
        // 3.10 reads as 3.1: numbers, not version components, are compared.
        DecisionCase{"NumbersNotComponents", "3.10", "3.9", false, UpdateChoice::Newer},
        DecisionCase{"NewMajorVersion", "3.95", "4.0", false, UpdateChoice::NewMajor},
        DecisionCase{"NewMajorWhileTheFileIsMissing", "3.95", "4.0", true, UpdateChoice::NewMajor},
        DecisionCase{"SameVersionButTheFileIsGone", "3.95", "3.95", true, UpdateChoice::FileMissing},
        DecisionCase{"OlderOnTheServerAndTheFileIsGone", "3.95", "3.90", true, UpdateChoice::FileMissing},
        DecisionCase{"NoVersionOnTheServerReadsAsZero", "3.25", "", false, UpdateChoice::NothingNewer},
        DecisionCase{"ALetterFirstReadsAsZero", "3.25", "v4.0", false, UpdateChoice::NothingNewer},
        DecisionCase{"TextAfterTheNumberIsIgnored", "3.25", "3.5b", false, UpdateChoice::Newer},
        DecisionCase{"NothingInstalledYet", "", "3.30", false, UpdateChoice::NewMajor}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(UpdateDecision, OnlyNewerVersionsAndMissingFilesDownload)
{
    EXPECT_TRUE(Downloads(UpdateChoice::Newer));
    EXPECT_TRUE(Downloads(UpdateChoice::FileMissing));
    EXPECT_FALSE(Downloads(UpdateChoice::NothingNewer));
    EXPECT_FALSE(Downloads(UpdateChoice::NewMajor));
}

} // namespace
