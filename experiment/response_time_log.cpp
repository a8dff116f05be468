#include "experiment/response_time_log.h"

#include <sys/stat.h>

#include "toolkit/csv.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"

namespace kit::experiment {

namespace {

constexpr std::string_view Header = "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted";
// The headers of the logs written before they had an interrupted column, and
// before they had a subject column; a log that holds only one of these holds
// no trial either.
constexpr std::string_view HeaderWithoutInterrupted = "subject,trial,left,right,left_label,right_label,choice,rt_ms,seed";
constexpr std::string_view HeaderWithoutSubject = "trial,left,right,left_label,right_label,choice,rt_ms,seed";

// Whether the regular file at `path`, of `size` bytes, holds a header line
// and its line end and nothing else. A file that cannot be read is taken as
// holding something.
bool HoldsOnlyTheHeader(const std::string& path, off_t size) {
  for (std::string_view header : {Header, HeaderWithoutInterrupted, HeaderWithoutSubject}) {
    if (size != static_cast<off_t>(header.size() + 2)) continue;
    try {
      toolkit::TextInput input(toolkit::FileSpec::Named(path));
      return input.ReadAll(header.size() + 2) == std::string(header) + "\r\n";
    } catch (const toolkit::KitError&) {
      return false;
    }
  }
  return false;
}

const std::string& UnfilledLog(const std::string& path) {
  RefuseFilledLog(path);
  return path;
}

}  // namespace

std::string_view ResponseTimeLogHeader() { return Header; }

void RefuseFilledLog(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0 ||
      HoldsOnlyTheHeader(path, info.st_size))
    return;
  toolkit::KitError error("the response-time log already holds something");
  error.NameFile(toolkit::DescribedFile("response-time log", path));
  error.SetNote("it would be emptied; name a new log, or remove this one first");
  throw error;
}

std::string Milliseconds(std::chrono::nanoseconds time) {
  const std::uint64_t micro = time.count() < 0 ? 0 : static_cast<std::uint64_t>(time.count()) / 1000;
  return toolkit::IntegerText(micro / 1000) + "." + toolkit::IntegerText(micro % 1000, 3, '0');
}

ResponseTimeLog::ResponseTimeLog(const std::string& path, std::optional<std::uint64_t> seed)
    : out_(std::make_unique<toolkit::TextOutput>(toolkit::FileSpec::Named(UnfilledLog(path)).As("response-time log"),
                                                 nullptr, toolkit::OutputOptions{.exclusive = true, .durable = true})),
      seed_(seed ? toolkit::IntegerText(*seed) : std::string()) {
  out_->WriteLine(Header);
  out_->Flush();
}

void ResponseTimeLog::WriteTrial(std::string_view subjectUtf8, int trial, int left, int right,
                                 std::string_view leftLabelUtf8, std::string_view rightLabelUtf8, bool rightChosen,
                                 std::chrono::nanoseconds responseTime, bool interrupted) {
  out_->WriteLine(toolkit::CsvField(subjectUtf8) + "," + toolkit::IntegerText(trial) + "," + toolkit::IntegerText(left) + "," + toolkit::IntegerText(right) +
                  "," + toolkit::CsvField(leftLabelUtf8) + "," + toolkit::CsvField(rightLabelUtf8) + "," +
                  (rightChosen ? "right" : "left") + "," + Milliseconds(responseTime) + "," + seed_ + (interrupted ? ",1" : ",0"));
  out_->Flush();
}

void ResponseTimeLog::Close() { out_->Close(); }

}  // namespace kit::experiment
