#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/text_file.h"

namespace kit::experiment {

// The response-time log of one run: a CSV file (UTF-8, RFC 4180: CR LF line
// ends, a field quoted when it holds a comma, a quote or a line break, a quote
// doubled inside) with the header
//   subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted
// and one row per answered trial, in presentation order: the subject's name
// as the response file holds it (in UTF-8), the trial number,
// the stimulus numbers shown left and right, their labels, "left" or "right",
// the time from the pair on the screen to the answer in milliseconds with
// three decimals, the seed of the order (empty without one), and 1 when the
// question to stop the session came up while the pair was on the screen
// (its time then runs from the moment the question closed), else 0. Each row
// reaches the storage device before the next trial, so a run closed early
// keeps every finished trial. The logs of many subjects joined one after
// the other are one table in the long format, one row per judgement.
class ResponseTimeLog {
 public:
  // Creates the file, or takes an empty one or one that holds only a header
  // (a run that ended before its first trial; the header of today, or one
  // from before the subject or the interrupted column), and writes the header.
  // A regular file that holds something else is refused (RefuseFilledLog) and
  // left as it is. Throws InOutError naming the file ("response-time log").
  ResponseTimeLog(const std::string& path, std::optional<std::uint64_t> seed);

  void WriteTrial(std::string_view subjectUtf8, int trial, int left, int right, std::string_view leftLabelUtf8, std::string_view rightLabelUtf8,
                  bool rightChosen, std::chrono::nanoseconds responseTime, bool interrupted);

  void Close();

 private:
  std::unique_ptr<toolkit::TextOutput> out_;
  std::string seed_;
};

// The header line of the log, without its line end: the columns every row
// has, in their order.
std::string_view ResponseTimeLogHeader();

// A log is made for one session: throws the KitError that refuses a regular
// file at `path` holding rows (an earlier subject's, when the same command
// line is run again) or anything but a header line, which would be emptied.
// A file that does not exist, an empty one, one that holds only the header,
// and anything not a regular file (a pipe, a device) pass.
void RefuseFilledLog(const std::string& path);

// "734.125" for 734 125 000 ns: milliseconds, three decimals, truncated toward
// zero; a negative time is written as 0.000. No locale is involved.
std::string Milliseconds(std::chrono::nanoseconds time);

}  // namespace kit::experiment
