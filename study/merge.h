#pragma once

#include <string>
#include <vector>

#include "analysis/data_file.h"
#include "experiment/response_file_reader.h"
#include "toolkit/errors.h"

namespace kit::study {

// Joining the experiment to the analysis: complete response files, one per
// subject, become one paired-comparison data file.

// The data file for these subjects, in this order: a head line naming the
// sources, two notes on the layout, then per subject a label line ("01 " and
// the subject's name, so the two label bytes never split a double-byte
// character) and the n(n - 1)/2 responses in canonical pair order, then the n
// stimulus names of the first subject's file (all share them), each control
// byte (C0 or DEL) in them written as "?". Shift-JIS, as the names are.
analysis::DataFileParts MergedDataFile(const std::vector<experiment::SubjectResponses>& subjects,
                                       const std::vector<std::string>& sources);

// Reads and checks every input before anything is written, then writes the
// data file; an existing `output` is replaced only when all is well. Throws a
// KitError naming the file and the reason: an input that is not a complete
// response file of 2 to 20 stimuli, an input whose stimuli differ from the
// first input's (their presentation orders may differ), more subjects than
// the analysis takes, an output that is one of the inputs, or a failed file
// operation.
void MergeResponseFiles(const std::vector<std::string>& inputs, const std::string& output);

// When `error`, met while reading the data file `dataFile`, came from a
// complete response file of the experiment (given where the merged data file
// belongs), its note says so and how to go on. Any other error, or standard
// input ("-"), is left as it is.
void NoteAResponseFileGivenAsData(toolkit::KitError& error, const std::string& dataFile);

}  // namespace kit::study
