#include "toolkit/csv.h"

#include <utility>

#include "toolkit/integer_text.h"

namespace kit::toolkit {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t MaxShown = 40;

// At most MaxShown bytes of `text` for a message, cut before a whole UTF-8 character.
std::string Shown(std::string_view text) {
  if (text.size() <= MaxShown) return std::string(text);
  std::size_t cut = MaxShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string Fields(std::size_t count) { return IntegerText(count) + (count == 1 ? " field" : " fields"); }

[[noreturn]] void Fail(std::string message, int line, std::optional<std::string> token, std::string expected) {
  throw CsvError(std::move(message), InputPlace{line, std::move(token), std::move(expected)});
}

// The records of the content one by one. The reader keeps the line of its
// position: a line feed, alone or after a carriage return, ends a line, in
// quotes too.
class RecordReader {
 public:
  explicit RecordReader(std::string_view content) : content_(content) {}

  bool AtEnd() const { return at_ == content_.size(); }

  // The record at the position; afterwards the position is past its line end.
  CsvRow ReadRow() {
    CsvRow row{line_, {}};
    for (;;) {
      row.fields.push_back(!AtEnd() && content_[at_] == '"' ? ReadQuoted() : ReadPlain());
      if (AtEnd()) return row;
      if (content_[at_] != ',') {
        SkipLineEnd();
        return row;
      }
      ++at_;
    }
  }

 private:
  bool AtFieldEnd() const {
    return AtEnd() || content_[at_] == ',' || content_[at_] == '\r' || content_[at_] == '\n';
  }

  std::string ReadPlain() {
    const std::size_t start = at_;
    for (; !AtFieldEnd(); ++at_)
      if (content_[at_] == '"')
        Fail("a quote inside a field that does not start with one", line_,
             Shown(content_.substr(start, at_ + 1 - start)), "a quote only in a field in quotes, doubled there");
    return std::string(content_.substr(start, at_ - start));
  }

  std::string ReadQuoted() {
    const int openedOn = line_;
    std::string field;
    for (++at_;; ++at_) {
      if (AtEnd())
        Fail("a field in quotes is not closed", openedOn, std::nullopt,
             "a closing quote before the end of the file for the field that opens on this line");
      const char byte = content_[at_];
      if (byte == '"') {
        if (at_ + 1 < content_.size() && content_[at_ + 1] == '"') {
          field += '"';
          ++at_;
          continue;
        }
        ++at_;
        break;
      }
      if (byte == '\n') ++line_;
      field += byte;
    }
    if (!AtFieldEnd()) {
      std::size_t end = at_;
      while (end < content_.size() && content_[end] != ',' && content_[end] != '\r' && content_[end] != '\n') ++end;
      Fail("text after the closing quote of a field", line_, Shown(content_.substr(at_, end - at_)),
           "a comma or a line end after the closing quote");
    }
    return field;
  }

  // At a carriage return or a line feed: past the line end.
  void SkipLineEnd() {
    if (content_[at_] == '\r' && (at_ + 1 == content_.size() || content_[at_ + 1] != '\n'))
      Fail("a carriage return without a line feed", line_, std::nullopt,
           "a line feed after the carriage return, or the field in quotes");
    at_ += content_[at_] == '\r' ? 2 : 1;
    ++line_;
  }

  std::string_view content_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

std::optional<std::size_t> CsvTable::FindColumn(std::string_view name) const {
  for (std::size_t column = 0; column < header.fields.size(); ++column)
    if (header.fields[column] == name) return column;
  return std::nullopt;
}

std::size_t CsvTable::Column(std::string_view name) const {
  if (const std::optional<std::size_t> column = FindColumn(name)) return *column;
  Fail("a column that is needed is missing", header.line, std::nullopt,
       "a column named \"" + std::string(name) + "\" in the header");
}

CsvTable ReadCsv(std::string_view content) {
  if (content.starts_with(ByteOrderMark)) content.remove_prefix(ByteOrderMark.size());
  RecordReader reader(content);
  if (reader.AtEnd()) Fail("the CSV file is empty", 1, std::nullopt, "a header row naming the columns");
  CsvTable table;
  table.header = reader.ReadRow();
  const std::size_t columns = table.header.fields.size();
  while (!reader.AtEnd()) {
    CsvRow row = reader.ReadRow();
    if (row.fields.size() != columns)
      Fail("a row has " + Fields(row.fields.size()) + " where the header has " + IntegerText(columns), row.line,
           std::nullopt, Fields(columns) + ", one for each column of the header");
    table.rows.push_back(std::move(row));
  }
  return table;
}

CsvTable ReadCsvFile(TextInput& input) {
  const std::string content = input.ReadAll(MaxCsvFileSize);
  try {
    return ReadCsv(content);
  } catch (KitError& error) {
    error.NameFile(input.Described());
    throw;
  }
}

}  // namespace kit::toolkit
