#pragma once

#include <string>
#include <vector>

namespace kit::analysis {

// Whole labels in UTF-8, for a study read with them (a data file's whole
// label lines, or the long format's), whose workspace holds only their first
// two bytes in Shift-JIS: stimuli 1..n and subjects 1..N in order. The
// scores table and the figure show these, so that subjects can be matched
// with other data by their full names; an empty list leaves that kind to the
// workspace's labels.
struct StudyLabels {
  std::vector<std::string> stimuli;
  std::vector<std::string> subjects;
};

}  // namespace kit::analysis
