#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/data_file.h"
#include "analysis/report.h"
#include "analysis/workspace.h"
#include "fuzz/finding.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

// Arbitrary bytes as the data file of a whole analysis run. The run is the
// program's own (RunAnalysis, as `orvik --batch - -` runs it) on standard
// streams that are files in memory here: the bytes are its standard input,
// the report its standard output.
//
// A KitError is the answer to a bad input. Beyond not crashing, the report is
// read back by readers written here from the report's format and must agree
// with what the reader parsed and what the run computed:
//   - a file the reader rejects gives a failed run and the input line alone;
//   - the response block gives back every parsed response;
//   - the design and dominance blocks follow from those responses;
//   - the eigenvalues and scores read back are the computed ones to the
//     printed digits; 0 < λ_k, non-increasing, Σ λ_k <= 1, m <= min(n - 1, N);
//   - the run of an accepted file fails only where it divides 0 by 0 (n = 1);
//   - the bytes are taken as the run takes them (DataFileContent: UTF-8 is
//     converted, UTF-16 refused), and a file taken as Shift-JIS, saved as
//     UTF-8 with a byte-order mark, is taken as the same bytes.

namespace {

// Descriptor `fd` becomes a new, empty file in memory.
void MemoryFileAt(int fd, const char* name) {
  const int memory = memfd_create(name, MFD_CLOEXEC);
  if (memory < 0 || dup2(memory, fd) < 0) Finding(std::string("cannot make a file in memory for ") + name);
  close(memory);
}

void Empty(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) Finding("cannot empty a file in memory");
}

void SetInput(std::string_view bytes) {
  Empty(STDIN_FILENO);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = pwrite(STDIN_FILENO, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) Finding("cannot write the data file into memory");
    done += static_cast<std::size_t>(put);
  }
}

std::string Output() { return ContentOf(STDOUT_FILENO, "the report in memory"); }

// A zeroed workspace, as a process starts with.
kit::analysis::AnalysisWorkspace& Fresh(std::unique_ptr<kit::analysis::AnalysisWorkspace>& workspace) {
  static const auto zero = std::make_unique<const kit::analysis::AnalysisWorkspace>();
  if (!workspace) workspace = std::make_unique<kit::analysis::AnalysisWorkspace>();
  *workspace = *zero;
  return *workspace;
}

std::string Number(long double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The characters of `value` in decimal, a minus sign included.
int DecimalLength(std::int64_t value) {
  int length = value < 0 ? 2 : 1;
  for (std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
       rest >= 10; rest /= 10)
    ++length;
  return length;
}

// An integer right-aligned in a field: spaces, then an optional "-" and digits.
std::optional<std::int64_t> IntegerField(std::string_view field) {
  const std::size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  if (field[start] == '+') return std::nullopt;
  std::int64_t value = 0;
  auto result = std::from_chars(field.data() + start, field.data() + field.size(), value);
  if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
  return value;
}

// The lines of the report, each of which must end with CR LF.
class ReportLines {
 public:
  explicit ReportLines(std::string_view report) {
    std::size_t start = 0;
    while (start < report.size()) {
      const std::size_t end = report.find("\r\n", start);
      if (end == std::string_view::npos)
        Finding("the report's last line has no CR LF: " + Shown(report.substr(start)));
      const std::string_view line = report.substr(start, end - start);
      if (line.find_first_of("\r\n") != std::string_view::npos)
        Finding("a lone CR or LF inside a report line: " + Shown(line));
      lines_.push_back(line);
      start = end + 2;
    }
  }

  bool AtEnd() const { return next_ == lines_.size(); }
  std::size_t Count() const { return lines_.size(); }

  std::string_view Next(const std::string& what) {
    if (AtEnd()) Finding("the report ends before " + what);
    return lines_[next_++];
  }

  void Expect(std::string_view text, const std::string& what) {
    const std::string_view line = Next(what);
    if (line != text) Finding(what + ": expected " + Shown(text) + ", the report has " + Shown(line));
  }

  // Line `row` of a table: the row number right-aligned in `width`, then two spaces.
  std::string_view Row(int row, int width, const std::string& what) {
    const std::string_view line = Next(what);
    const std::size_t head = static_cast<std::size_t>(width) + 2;
    if (line.size() < head || IntegerField(line.substr(0, width)) != row || line.substr(width, 2) != "  ")
      Finding(what + ": no row number " + std::to_string(row) + " in " + Shown(line));
    return line.substr(head);
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

// A line of integers in fields of `width`, each of which must read as its
// expected value, with nothing left over. A value wider than the field widens
// it and touches its neighbour ("1000" then "100" print as "1000100"), so the
// line alone cannot say where such a value ends: each piece is cut at the
// width of its expected value.
void CheckIntegers(std::string_view line, const std::vector<std::int64_t>& expected, int width,
                   const std::string& what) {
  std::size_t position = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const auto size = static_cast<std::size_t>(std::max(width, DecimalLength(expected[k])));
    const std::string_view field = line.substr(std::min(position, line.size()), size);
    if (IntegerField(field) != expected[k] || field.size() != size)
      Finding(what + ", value " + std::to_string(k + 1) + ": expected " + std::to_string(expected[k]) + " in " +
              std::to_string(size) + " characters, the line is " + Shown(line));
    position += size;
  }
  if (position != line.size()) Finding(what + ": more than the values in " + Shown(line));
}

// The general format with 9 significant digits: [-]d[.ddd][E[-]x] or
// [-]ddd[.ddd]; at most 9 significant digits, no trailing zero after the point.
std::optional<long double> General9(std::string_view text) {
  const std::size_t e = text.find('E');
  const std::string_view mantissa = text.substr(0, e);
  std::string_view digits = mantissa.starts_with('-') ? mantissa.substr(1) : mantissa;
  const std::size_t point = digits.find('.');
  if (point != std::string_view::npos && (point + 1 == digits.size() || digits.back() == '0')) return std::nullopt;
  std::string significant;
  for (char c : digits)
    if (c != '.') significant += c;
  significant.erase(0, std::min(significant.find_first_not_of('0'), significant.size()));
  if (point != std::string_view::npos) {
    if (significant.size() > 9) return std::nullopt;
  } else {
    // A whole number may end in zeros that only pad it to its place.
    const std::size_t last = significant.find_last_not_of('0');
    if (last != std::string_view::npos && last + 1 > 9) return std::nullopt;
  }
  long double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Fixed 10.5: exactly 10 characters, spaces, [-], digits, ".", 5 digits.
std::optional<long double> Fixed10_5(std::string_view field) {
  const std::size_t start = field.find_first_not_of(' ');
  if (field.size() != 10 || start == std::string_view::npos) return std::nullopt;
  const std::string_view text = field.substr(start);
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || text.size() - point != 6) return std::nullopt;
  long double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename Scores>
void CheckScoreBlock(ReportLines& lines, const std::string& title, const Scores& scores, int rows,
                     int m, const std::string& what) {
  lines.Expect("", "the empty line before the " + what);
  lines.Expect(kit::toolkit::ToShiftJis(title), "the title of the " + what);
  for (int row = 1; row <= rows; ++row) {
    const std::string_view fields = lines.Row(row, 3, what);
    if (fields.size() != static_cast<std::size_t>(10 * m))
      Finding(what + " row " + std::to_string(row) + ": not " + std::to_string(m) + " fields of 10 in " +
              Shown(fields));
    for (int k = 1; k <= m; ++k) {
      const std::string_view field = fields.substr(static_cast<std::size_t>(10 * (k - 1)), 10);
      const long double value = scores(row, k);
      const std::optional<long double> read = Fixed10_5(field);
      if (!read || std::fabs(*read - value) > 0.5e-5L + 1e-15L || (field.find('-') != std::string_view::npos) != (value < 0))
        Finding(what + " row " + std::to_string(row) + " solution " + std::to_string(k) + ": " + Shown(field) +
                " for the score " + Number(value));
    }
  }
}

// The same file saved as UTF-8 with a byte-order mark is taken as these bytes:
// for every input taken as Shift-JIS whose characters survive the way to
// UTF-8 and back, the content up to Ctrl-Z is the same.
void CheckUtf8TwinReadsAlike(std::string_view bytes, const std::string& encoding) {
  if (encoding != "Shift-JIS") return;
  const std::string_view content = bytes.substr(0, bytes.find('\x1a'));
  const std::string utf8 = kit::toolkit::FromShiftJis(content);
  if (kit::toolkit::ToShiftJis(utf8) != content) return;
  std::string twin;
  try {
    twin = kit::analysis::DataFileContent("\xEF\xBB\xBF" + utf8, kit::analysis::DataEncoding::Detect);
  } catch (const kit::toolkit::KitError& error) {
    Finding("the UTF-8 twin of a Shift-JIS file is refused: " + error.Text() + " (" + error.Detail() + ")");
  }
  if (twin != content) Finding("the UTF-8 twin reads as " + Shown(twin) + ", the Shift-JIS file as " + Shown(content));
}

struct Files {
  Files() {
    MemoryFileAt(STDIN_FILENO, "data file");
    MemoryFileAt(STDOUT_FILENO, "report");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Files files;
  static std::unique_ptr<kit::analysis::AnalysisWorkspace> parsedStore, runStore;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  kit::analysis::AnalysisWorkspace& parsed = Fresh(parsedStore);
  bool accepted = true;
  std::string encoding;
  try {
    const std::string content =
        kit::analysis::DataFileContent(std::string(bytes), kit::analysis::DataEncoding::Detect, &encoding);
    kit::analysis::ReadDataContent(content, parsed);
  } catch (const kit::toolkit::KitError&) {
    accepted = false;
  }
  CheckUtf8TwinReadsAlike(bytes, encoding);

  SetInput(bytes);
  Empty(STDOUT_FILENO);
  kit::analysis::AnalysisWorkspace& run = Fresh(runStore);
  std::optional<std::string> failure;
  try {
    kit::analysis::RunAnalysis(run, kit::toolkit::FileSpec::Standard("-"), kit::toolkit::FileSpec::Standard("-"),
                               kit::analysis::ReportStyle{});
  } catch (const kit::toolkit::KitError& error) {
    failure = error.Text();
  }

  const std::string report = Output();
  ReportLines lines(report);
  lines.Expect(kit::toolkit::ToShiftJis("入力データファイル ==> ") + "-", "the input line");
  if (!accepted) {
    if (!failure) Finding("the run completed on a file that the reader rejects");
    if (!lines.AtEnd()) Finding("a rejected file's report holds more than the input line");
    return 0;
  }

  // Response block: the codes as the reader parsed them.
  const int n = parsed.StimulusCount;
  const int N = parsed.SubjectCount;
  const int p = parsed.PairCount;
  lines.Expect("", "the empty line before the response block");
  lines.Expect("F =", "the response block's title");
  for (int s = 1; s <= N; ++s) {
    std::vector<std::int64_t> codes;
    for (int k = 1; k <= p; ++k) codes.push_back(parsed.Responses(s, k));
    CheckIntegers(lines.Row(s, 5, "response block"), codes, 3, "response block row " + std::to_string(s));
  }

  // Design block: pair k is (i, j), i < j, in the order of i and then j.
  lines.Expect("", "the first empty line before the design block");
  lines.Expect("", "the second empty line before the design block");
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) pairs.emplace_back(i, j);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    std::vector<std::int64_t> design(static_cast<std::size_t>(n), 0);
    design[static_cast<std::size_t>(pairs[k].first - 1)] = 1;
    design[static_cast<std::size_t>(pairs[k].second - 1)] = -1;
    CheckIntegers(lines.Next("the design block"), design, 3, "design block row " + std::to_string(k + 1));
  }

  // Dominance block: a code of 1 is a win of the pair's first stimulus, any
  // other code a win of its second.
  lines.Expect("", "the empty line before the dominance block");
  lines.Expect("E =", "the dominance block's title");
  for (int s = 1; s <= N; ++s) {
    std::vector<std::int64_t> dominance(static_cast<std::size_t>(n), 0);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      const int winner = parsed.Responses(s, static_cast<int>(k) + 1) == 1 ? pairs[k].first : pairs[k].second;
      const int loser = winner == pairs[k].first ? pairs[k].second : pairs[k].first;
      ++dominance[static_cast<std::size_t>(winner - 1)];
      --dominance[static_cast<std::size_t>(loser - 1)];
    }
    CheckIntegers(lines.Row(s, 5, "dominance block"), dominance, 5, "dominance block row " + std::to_string(s));
  }

  if (failure) {
    if (n != 1 || *failure != kit::toolkit::ArithmeticError().Text())
      Finding("the run of an accepted file with n = " + std::to_string(n) + ", N = " + std::to_string(N) +
              " failed: " + *failure);
    if (!lines.AtEnd()) Finding("the report goes on after the failure");
    return 0;
  }

  // Eigenvalue block.
  const int m = run.SolutionCount;
  if (m < 0 || m > n - 1 || m > N)
    Finding("m = " + std::to_string(m) + " solutions for n = " + std::to_string(n) + ", N = " + std::to_string(N));
  lines.Expect("", "the empty line before the eigenvalue block");
  lines.Expect(kit::toolkit::ToShiftJis("固有値（eta**2）="), "the eigenvalue block's title");
  long double sum = 0;
  for (int k = 1; k <= m; ++k) {
    const long double lambda = run.Eigenvalues(k);
    if (!(lambda > 0) || (k > 1 && lambda > run.Eigenvalues(k - 1)))
      Finding("eigenvalue " + std::to_string(k) + " is " + Number(lambda) + " after " +
              Number(k > 1 ? run.Eigenvalues(k - 1) : 0));
    sum += lambda;
    const std::string_view line = lines.Next("eigenvalue " + std::to_string(k));
    const std::optional<long double> read =
        line.size() > 5 && IntegerField(line.substr(0, 2)) == k && line.substr(2, 3) == "   "
            ? General9(line.substr(5))
            : std::nullopt;
    // 9 significant digits of the value's 18: off by at most half a unit in
    // the 9th digit, and that unit is at most 1e-8 of the value.
    if (!read || std::fabs(*read - lambda) > lambda * 0.50000001e-8L)
      Finding("eigenvalue " + std::to_string(k) + " " + Number(lambda) + " printed as " + Shown(line));
  }
  if (sum > 1 + 1e-12L) Finding("the eigenvalues sum to " + Number(sum) + ", more than the trace bound 1");

  CheckScoreBlock(lines, "個人得点 =", run.SubjectScores, N, m, "subject score block");
  CheckScoreBlock(lines, "刺激得点 =", run.StimulusScores, n, m, "stimulus score block");
  if (!lines.AtEnd()) Finding("the report goes on after the stimulus scores");
  return 0;
}
