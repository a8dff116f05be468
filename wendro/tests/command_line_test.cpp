#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Accepted {
  const char* name;
  std::vector<std::string> arguments;
  Job job;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, GivesItsJob) {
  ParsedCommandLine parsed = ParseCommandLine(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<Job>(parsed)) << std::get<UsageProblem>(parsed).message;
  EXPECT_EQ(std::get<Job>(parsed), GetParam().job);
}

INSTANTIATE_TEST_SUITE_P(Wendro, AcceptedCommandLine,
                         ::testing::Values(Accepted{"NothingOpensTheWindow", {}, Job::Window},
                                           Accepted{"Help", {"--help"}, Job::Help},
                                           Accepted{"ShortHelp", {"-h"}, Job::Help},
                                           Accepted{"Version", {"--version"}, Job::Version}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Rejected {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }

class RejectedCommandLine : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedCommandLine, IsAUsageProblem) {
  ParsedCommandLine parsed = ParseCommandLine(GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed));
  EXPECT_EQ(std::get<UsageProblem>(parsed).message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Wendro, RejectedCommandLine,
    ::testing::Values(Rejected{"UnknownLongOption", {"--batch"}, "unknown option '--batch'"},
                      Rejected{"OptionWithValue", {"--help=yes"}, "unknown option '--help=yes'"},
                      Rejected{"WindowSystemOption", {"-platform", "offscreen"}, "unknown option '-platform'"},
                      Rejected{"AFileName", {"subject.txt"}, "no arguments are taken: 'subject.txt'"},
                      Rejected{"ADash", {"-"}, "no arguments are taken: '-'"},
                      Rejected{"HelpWithMore", {"--help", "x"}, "--help takes no other arguments"},
                      Rejected{"ShortHelpWithMore", {"-h", "--version"}, "--help takes no other arguments"},
                      Rejected{"VersionWithMore", {"--version", "--version"}, "--version takes no other arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
