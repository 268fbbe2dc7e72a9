// What the server's descriptor makes the update run do, from the versions and
// the local update file alone.
#include "update/UpdateDecision.h"

#include <gtest/gtest.h>

using namespace patchwell;

namespace {

// One unsigned case: the installed and server version texts, whether the local update file is
// gone, and the expected choice.
struct DecisionCase {
    const char* name;
    const char* local;
    const char* server;
    bool fileMissing;
    UpdateChoice choice;
};

// Lets gtest name a failing case by its name field instead of printing the struct's bytes.
void PrintTo(const DecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Decisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, FollowTheVersionsReadAsNumbers)
{
    const DecisionCase& c = GetParam();
    // Only the unsigned facts are set; acceptedVersion, expires and keptUpdateUnverified stay as
    // UpdateFacts is default-constructed.
    UpdateFacts facts;
    facts.localVersion = c.local;
    facts.serverVersion = c.server;
    facts.updateFileMissing = c.fileMissing;
    EXPECT_EQ(DecideUpdate(facts), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDecision, Decisions,
    ::testing::Values(DecisionCase{"SameVersion", "3.95", "3.95", false, UpdateChoice::NothingNewer},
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

/// With the vendor's key: the descriptor's expiry, the version accepted before
/// and a kept update without a signed record of its own. Today is 5 March 2026.
struct SignedCase {
    const char* name;
    const char* local;
    const char* server;
    const char* accepted;
    const char* expires; ///< "" for none
    bool keptUnverified;
    UpdateChoice choice;
};

class SignedDecisions : public ::testing::TestWithParam<SignedCase> {};

TEST_P(SignedDecisions, HeedTheExpiryAndTheVersionAcceptedBefore)
{
    const SignedCase& c = GetParam();
    UpdateFacts facts;
    facts.localVersion = c.local;
    facts.serverVersion = c.server;
    facts.acceptedVersion = c.accepted;
    // An empty expires leaves facts.expires unset; any other text is parsed as an ISO date.
    if (*c.expires != '\0')
        facts.expires = QDate::fromString(c.expires, Qt::ISODate);
    // A fixed today makes the expiry cases exact: 2026-03-04 has passed, but 2026-03-05 has not,
    // so an update stays good through its expiry day.
    facts.today = QDate(2026, 3, 5);
    facts.keptUpdateUnverified = c.keptUnverified;
    EXPECT_EQ(DecideUpdate(facts), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateDecision, SignedDecisions,
    ::testing::Values(
        SignedCase{"NothingAcceptedYet", "3.25", "3.30", "", "", false, UpdateChoice::Newer},
        SignedCase{"ExpiredYesterday", "3.25", "3.30", "", "2026-03-04", false, UpdateChoice::Expired},
        SignedCase{"ExpiresToday", "3.25", "3.30", "", "2026-03-05", false, UpdateChoice::Newer},
        SignedCase{"ExpiredEvenWithNothingNewer", "3.30", "3.30", "3.30", "2026-01-01", false, UpdateChoice::Expired},
        // The kept descriptor was deleted: the installed version is compared,
        // but never below what was accepted.
        SignedCase{"OlderThanAcceptedAfterTheKeptOneWent", "3.25", "3.26", "3.30", "", false,
                   UpdateChoice::OlderThanAccepted},
        SignedCase{"TheAcceptedVersionAfterTheKeptOneWent", "3.25", "3.30", "3.30", "", false,
                   UpdateChoice::NothingNewer},
        SignedCase{"NewerThanAccepted", "3.28", "3.31", "3.30", "", false, UpdateChoice::Newer},
        SignedCase{"AKeptVersionAboveTheAcceptedOne", "3.32", "3.31", "3.30", "", false, UpdateChoice::NothingNewer},
        SignedCase{"NewMajorAboveTheAcceptedOne", "3.95", "4.0", "3.95", "", false, UpdateChoice::NewMajor},
        SignedCase{"AnUnverifiedKeptUpdateIsFetchedAgain", "3.30", "3.30", "3.30", "", true, UpdateChoice::FileMissing},
        SignedCase{"ExpiryComesFirst", "3.25", "3.26", "3.30", "2026-03-01", false, UpdateChoice::Expired}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(UpdateDecision, OnlyNewerVersionsAndMissingFilesDownload)
{
    // Of these six choices only Newer and FileMissing start a download; a new major version is
    // reported but not fetched.
    EXPECT_TRUE(Downloads(UpdateChoice::Newer));
    EXPECT_TRUE(Downloads(UpdateChoice::FileMissing));
    EXPECT_FALSE(Downloads(UpdateChoice::NothingNewer));
    EXPECT_FALSE(Downloads(UpdateChoice::NewMajor));
    EXPECT_FALSE(Downloads(UpdateChoice::Expired));
    EXPECT_FALSE(Downloads(UpdateChoice::OlderThanAccepted));
}

} // namespace
