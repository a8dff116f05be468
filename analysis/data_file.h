#pragma once

#include <string>
#include <string_view>

#include "errors.h"
#include "text_file.h"
#include "workspace.h"

// The paired-comparison data file: a head ended by a line that starts with "/",
// the counts n and N, two ignored lines, N subject records (a label line and
// n(n-1)/2 responses) and n stimulus label lines. Bytes are not converted.
//
// Line ends: a carriage return, with a line feed right after it belonging to it;
// a file without any carriage return uses line feeds instead. The content ends
// at the end of the file or at the first Ctrl-Z (byte 26). Every byte up to 32
// is a blank. Reading past the end of the content gives 0 for a number and an
// empty label, without error.

// A data file that cannot be read for a reason of its own (no slash line,
// counts outside the limits), as opposed to a failed file operation.
class DataFileError : public KitError {
 public:
  using KitError::KitError;
};

bool IsSlashLine(std::string_view text);

// Reads the file into StimulusCount, SubjectCount, PairCount, SubjectLabels,
// Responses and StimulusLabels. The first read is the one that can fail for an
// input without a file (code 6). A token that is not a 32-bit integer, or a run
// of more than 32 non-blank bytes where a number is expected, is error 106; the
// error's Where() names the line and the token. What was read before a failure
// stays in the workspace.
void ReadDataFile(TextInput& input, AnalysisWorkspace& workspace);

// The same, on content already in memory.
void ReadDataContent(std::string_view content, AnalysisWorkspace& workspace);
