// The verifiers' flags on the real service's command line: values out of range and a lease that a
// playback could outlive are refused before anything opens, each with a sentence naming the flag.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/server/records_process.h"

namespace {

TEST(VerifyFlags, BadValuesAreRefusedWithTheirFlag) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--verify-cpu", "0"}, "--verify-cpu takes a whole number from 1"},
        {{"--verify-wall", "ten"}, "--verify-wall takes a whole number"},
        {{"--verify-memory", "16"}, "--verify-memory takes a whole number from 64"},
        {{"--verify-lease", "-5"}, "--verify-lease takes a whole number"},
        {{"--verify-wall", "30", "--verify-lease", "30"}, "--verify-lease must be longer than --verify-wall"},
        {{"--verify-only", "--verify-lease", "10"}, "--verify-lease must be longer than --verify-wall"},
    };
    records_test::TempFolder dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--database", dir.file("never.db")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const records_test::Outcome o = records_test::runRecords(args);
        EXPECT_EQ(o.status, 2) << c.says << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << o.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.db"))) << "a refused command line opened the database";
    const records_test::Outcome help = records_test::runRecords({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--verify-cpu", "--verify-wall", "--verify-memory", "--verify-lease"})
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
}

}  // namespace
