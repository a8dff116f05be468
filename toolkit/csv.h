#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/errors.h"
#include "toolkit/text_file.h"

namespace kit::toolkit {

// Comma-separated values as RFC 4180 has them. The bytes are not converted:
// the kit's CSV files are UTF-8.

// `text` as one field: as it is, or in quotes with each quote doubled when it
// holds a comma, a quote, a carriage return or a line feed.
void AppendCsvField(std::string& out, std::string_view text);
std::string CsvField(std::string_view text);

// A cell as a message shows it: at most 40 bytes of UTF-8, cut before a whole
// character and marked "..." where cut.
std::string CellShown(std::string_view text);

// A CSV file that does not read as a table. Where() names the line and says
// what was expected there.
class CsvError : public KitError {
 public:
  using KitError::KitError;
};

// One record and the line it starts on (1-based; a quoted line break inside
// it makes the next record start further down).
struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

// A header row naming the columns, and the rows after it, each with as many
// fields as the header.
struct CsvTable {
  CsvRow header;
  std::vector<CsvRow> rows;

  // The index of the column the header names `name`: the first, where it
  // names two alike. None when there is no such column.
  std::optional<std::size_t> FindColumn(std::string_view name) const;
  // The same for a column that the caller needs: throws CsvError at the
  // header's line when there is none.
  std::size_t Column(std::string_view name) const;
};

// The records of a CSV text one at a time, by the rules and with the errors of
// ReadCsv below (at the same lines), but without the check of the field count.
// Read from a file, the text is never held whole: the reader keeps a buffer
// that it refills as the records are taken, and only a record longer than the
// buffer makes it grow, up to MaxRecordBytes. A UTF-8 byte-order mark at the
// start is passed over.
class CsvRecordReader {
 public:
  // The longest record, its line end left out: a longer one is an error at
  // the line it starts on, so that a file without line ends (a device that
  // never ends, a field in quotes that is never closed) cannot take the
  // memory of the process.
  static constexpr std::size_t MaxRecordBytes = std::size_t{1} << 20;

  // Over content in memory, which the reader copies.
  explicit CsvRecordReader(std::string_view content);
  // Over a file from where it stands, `chunk` bytes a read. The errors of the
  // file's reads are the file's; the CsvErrors do not name it.
  explicit CsvRecordReader(TextInput& input, std::size_t chunk = std::size_t{1} << 20);

  // The first `size` bytes of the text (all of it when shorter), a byte-order
  // mark included, for a look at how it is encoded before the first record
  // is taken.
  std::string_view Start(std::size_t size);

  // Moves to the next record; false at the end of the text. The fields stay
  // valid until the next call.
  bool Next();
  // The line the record starts on, 1-based.
  int Line() const { return recordLine_; }
  const std::vector<std::string_view>& Fields() const { return fields_; }

 private:
  bool Fill();
  [[noreturn]] void FailTooLong() const;
  void CheckLength(std::size_t end, bool lineEndFollows) const;
  bool ParsePlainRecord(std::size_t end, bool lineEndFollows);
  bool FindRecordEnd(std::size_t& end) const;
  void ParseRecord(std::size_t end, bool lineEndFollows);

  TextInput* input_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the next record starts here
  std::size_t end_ = 0;    // bytes read so far end here
  bool atEndOfInput_ = false;
  bool started_ = false;
  int line_ = 1;
  int recordLine_ = 0;
  std::vector<std::string_view> fields_;
};

// Reads `content` as a table. Records end with a line feed or a carriage
// return and a line feed, the last one may end at the end of the content; a
// field in quotes may hold commas, line breaks and doubled quotes. A record
// holds at most CsvRecordReader::MaxRecordBytes bytes before its line end. A UTF-8
// byte-order mark at the start is passed over. Every line is a record: an
// empty line is one empty field. Throws CsvError for content without a header
// row, a quoted field that is not closed, anything but a comma or a line end
// after a closing quote, a quote inside a field that does not start with one,
// a carriage return without a line feed outside quotes, a record that is too
// long, and a row whose field count differs from the header's.
CsvTable ReadCsv(std::string_view content);

// The same from an input file, whose errors then name it, read `chunk` bytes
// at a time (CsvRecordReader).
CsvTable ReadCsvFile(TextInput& input, std::size_t chunk = std::size_t{1} << 20);

}  // namespace kit::toolkit
