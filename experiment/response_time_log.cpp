#include "experiment/response_time_log.h"

#include <sys/stat.h>

#include "toolkit/csv.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"

namespace kit::experiment {

namespace {

// A log is made for one session: a file that already holds rows (an earlier
// subject's, when the same command line is run again) is not emptied.
const std::string& UnfilledLog(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    toolkit::KitError error("the response-time log already holds something");
    error.NameFile(toolkit::DescribedFile("response-time log", path));
    error.SetNote("it would be emptied; name a new log, or remove this one first");
    throw error;
  }
  return path;
}

}  // namespace

std::string Milliseconds(std::chrono::nanoseconds time) {
  const std::uint64_t micro = time.count() < 0 ? 0 : static_cast<std::uint64_t>(time.count()) / 1000;
  return toolkit::IntegerText(micro / 1000) + "." + toolkit::IntegerText(micro % 1000, 3, '0');
}

ResponseTimeLog::ResponseTimeLog(const std::string& path, std::optional<std::uint64_t> seed)
    : out_(std::make_unique<toolkit::TextOutput>(toolkit::FileSpec::Named(UnfilledLog(path)).As("response-time log"),
                                                 nullptr, toolkit::OutputOptions{.exclusive = true, .durable = true})),
      seed_(seed ? toolkit::IntegerText(*seed) : std::string()) {
  out_->WriteLine("trial,left,right,left_label,right_label,choice,rt_ms,seed");
  out_->Flush();
}

void ResponseTimeLog::WriteTrial(int trial, int left, int right, std::string_view leftLabelUtf8,
                                 std::string_view rightLabelUtf8, bool rightChosen,
                                 std::chrono::nanoseconds responseTime) {
  out_->WriteLine(toolkit::IntegerText(trial) + "," + toolkit::IntegerText(left) + "," + toolkit::IntegerText(right) +
                  "," + toolkit::CsvField(leftLabelUtf8) + "," + toolkit::CsvField(rightLabelUtf8) + "," +
                  (rightChosen ? "right" : "left") + "," + Milliseconds(responseTime) + "," + seed_);
  out_->Flush();
}

void ResponseTimeLog::Close() { out_->Close(); }

}  // namespace kit::experiment
