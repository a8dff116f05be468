#pragma once

#include <string>
#include <string_view>

namespace kit::toolkit {

// What a program says when its command line cannot be used: its name and the
// problem, the synopsis (the usage text up to its first blank line) and where
// the options are explained. The whole usage would bury the problem.
std::string UsageProblemText(std::string_view program, std::string_view problem, std::string_view usage);

// Writes UsageProblemText to standard error and returns 2, the exit status of
// a usage error.
int ReportUsageProblem(std::string_view program, std::string_view problem, std::string_view usage);

}  // namespace kit::toolkit
