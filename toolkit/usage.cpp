/*
 * Builds the text shown for a command line that cannot be used, and writes it to standard error,
 * returning exit status 2.
 */
#include "toolkit/usage.h"

#include <cstdio>

namespace kit::toolkit {

std::string UsageProblemText(std::string_view program, std::string_view problem, std::string_view usage) {
  const std::size_t blank = usage.find("\n\n");
  // Keeps the first line end, so for "a\n\nb" the synopsis is "a\n"; with no blank line the whole
  // usage is taken.
  const std::string_view synopsis = blank == std::string_view::npos ? usage : usage.substr(0, blank + 1);
  std::string text;
  text.append(program).append(": ").append(problem).append("\n");
  text.append(synopsis);
  if (!text.ends_with('\n')) text += '\n';
  text.append("Run '").append(program).append(" --help' for the options.\n");
  return text;
}

int ReportUsageProblem(std::string_view program, std::string_view problem, std::string_view usage) {
  const std::string text = UsageProblemText(program, problem, usage);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 2;
}

}  // namespace kit::toolkit
