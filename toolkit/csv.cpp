#include "toolkit/csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit/integer_text.h"

namespace kit::toolkit {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The bytes of `word` equal to `byte`, each marked by its top bit (exactly:
// no carry runs from one byte into the next).
constexpr std::uint64_t ByteIs(std::uint64_t word, char byte) {
  constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(byte));
  return ~(((x & Low7) + Low7) | x | Low7);
}

std::string Fields(std::size_t count) { return IntegerText(count) + (count == 1 ? " field" : " fields"); }

[[noreturn]] void Fail(std::string message, int line, std::optional<std::string> token, std::string expected) {
  throw CsvError(std::move(message), InputPlace{line, std::move(token), std::move(expected)});
}

}  // namespace

std::string CellShown(std::string_view text) {
  constexpr std::size_t MaxShown = 40;
  if (text.size() <= MaxShown) return std::string(text);
  std::size_t cut = MaxShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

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

CsvRecordReader::CsvRecordReader(std::string_view content)
    : buffer_(content.begin(), content.end()), end_(content.size()), atEndOfInput_(true) {}

CsvRecordReader::CsvRecordReader(TextInput& input, std::size_t chunk) : input_(&input), buffer_(chunk > 0 ? chunk : 1) {}

void CsvRecordReader::FailTooLong() const {
  Fail("a row longer than " + IntegerText(MaxRecordBytes) + " bytes", line_, std::nullopt,
       "its line end within " + IntegerText(MaxRecordBytes) +
           " bytes of its start (is this a CSV file, and is every field in quotes closed?)");
}

// The record in [begin_, end) with its carriage return before a line feed left out.
void CsvRecordReader::CheckLength(std::size_t end, bool lineEndFollows) const {
  std::size_t length = end - begin_;
  if (lineEndFollows && length > 0 && buffer_[end - 1] == '\r') --length;
  if (length > MaxRecordBytes) FailTooLong();
}

// Keeps the record that has begun, moves it to the front and reads more after
// it; the buffer doubles when the record fills it. False when the input has
// nothing more. Called only while the record that has begun has not ended.
bool CsvRecordReader::Fill() {
  if (input_ == nullptr || atEndOfInput_) {
    atEndOfInput_ = true;
    return false;
  }
  if (end_ - begin_ > MaxRecordBytes + 1) FailTooLong();  // + 1: a carriage return before the line feed to come
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
  const std::size_t got = input_->Read(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    atEndOfInput_ = true;
    return false;
  }
  end_ += got;
  return true;
}

// The line feed that ends the record at begin_, outside quotes: true and its
// place, or false when the bytes read so far end first. Only a quote that
// opens a field opens quotes; a stray one is left to ParseRecord's error.
bool CsvRecordReader::FindRecordEnd(std::size_t& end) const {
  const char* const data = buffer_.data();
  const char* lineFeed = static_cast<const char*>(std::memchr(data + begin_, '\n', end_ - begin_));
  const std::size_t limit = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - data) : end_;
  if (std::memchr(data + begin_, '"', limit - begin_) == nullptr) {
    end = limit;
    return lineFeed != nullptr;
  }
  bool fieldStart = true;
  for (std::size_t at = begin_; at < end_;) {
    const char byte = data[at];
    if (fieldStart && byte == '"') {
      for (++at;; ++at) {
        if (at >= end_) return false;
        if (data[at] != '"') continue;
        if (at + 1 == end_ && !atEndOfInput_) return false;  // a doubled quote, or the closing one
        if (at + 1 < end_ && data[at + 1] == '"') {
          ++at;
          continue;
        }
        break;
      }
      ++at;
      fieldStart = false;
      continue;
    }
    if (byte == '\n') {
      end = at;
      return true;
    }
    fieldStart = byte == ',';
    ++at;
  }
  return false;
}

// The fields of the record in [begin_, end), where a line feed follows when
// `lineEndFollows`. A field in quotes is undoubled where it stands.
void CsvRecordReader::ParseRecord(std::size_t end, bool lineEndFollows) {
  char* const data = buffer_.data();
  fields_.clear();
  recordLine_ = line_;
  std::size_t at = begin_;
  for (;;) {
    if (at < end && data[at] == '"') {
      const int openedOn = line_;
      const std::size_t start = at + 1;
      std::size_t put = start;
      for (++at;; ++at) {
        if (at >= end)
          Fail("a field in quotes is not closed", openedOn, std::nullopt,
               "a closing quote before the end of the file for the field that opens on this line");
        const char byte = data[at];
        if (byte == '"') {
          if (at + 1 < end && data[at + 1] == '"') {
            data[put++] = '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        if (byte == '\n') ++line_;
        data[put++] = byte;
      }
      fields_.emplace_back(data + start, put - start);
      if (at < end && data[at] != ',' && data[at] != '\r') {
        std::size_t stop = at;
        while (stop < end && data[stop] != ',' && data[stop] != '\r') ++stop;
        Fail("text after the closing quote of a field", line_, CellShown(std::string_view(data + at, stop - at)),
             "a comma or a line end after the closing quote");
      }
    } else {
      const std::size_t start = at;
      for (; at < end && data[at] != ',' && data[at] != '\r'; ++at)
        if (data[at] == '"')
          Fail("a quote inside a field that does not start with one", line_,
               CellShown(std::string_view(data + start, at + 1 - start)), "a quote only in a field in quotes, doubled there");
      fields_.emplace_back(data + start, at - start);
    }
    if (at == end) return;
    if (data[at] == ',') {
      ++at;
      continue;
    }
    // A carriage return ends the record only right before its line feed.
    if (at + 1 != end || !lineEndFollows)
      Fail("a carriage return without a line feed", line_, std::nullopt,
           "a line feed after the carriage return, or the field in quotes");
    return;
  }
}

// The fields of a record in [begin_, end) that holds no quote and no carriage
// return but one right before its line feed, which most records are: they
// end at each comma. False, with nothing kept, for any other record. Sixteen
// bytes are looked at a time where the processor compares them in one step
// (SSE2, every x86-64), then eight (ByteIs), then the rest one by one.
bool CsvRecordReader::ParsePlainRecord(std::size_t end, bool lineEndFollows) {
  const char* const data = buffer_.data();
  fields_.clear();
  std::size_t start = begin_;
  std::size_t at = begin_;
  // A quote, or a carriage return anywhere but right before the line feed,
  // makes the record one for ParseRecord.
  auto plainEnd = [&](std::size_t place) {
    if (data[place] == '"' || place + 1 != end || !lineEndFollows) return false;
    end = place;  // the carriage return before the line feed
    return true;
  };
  auto comma = [&](std::size_t place) __attribute__((always_inline)) {
    fields_.emplace_back(data + start, place - start);
    start = place + 1;
  };
#if defined(__SSE2__)
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i commas = _mm_set1_epi8(',');
  for (; at + 16 <= end; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if (const auto odd = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, quotes), _mm_cmpeq_epi8(block, carriageReturns))));
        odd != 0) {
      if (!plainEnd(at + static_cast<std::size_t>(std::countr_zero(odd)))) return false;
      break;  // the commas before the carriage return are found below
    }
    for (auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, commas))); found != 0;
         found &= found - 1)
      comma(at + static_cast<std::size_t>(std::countr_zero(found)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= end; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at, 8);
      if (std::uint64_t odd = ByteIs(word, '"') | ByteIs(word, '\r'); odd != 0) {
        const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(odd)) / 8;
        if (!plainEnd(place)) return false;
        break;  // the commas before `place` are found below
      }
      for (std::uint64_t found = ByteIs(word, ','); found != 0; found &= found - 1)
        comma(at + static_cast<std::size_t>(std::countr_zero(found)) / 8);
    }
  }
  for (; at < end; ++at) {
    const char byte = data[at];
    if (byte == ',') {
      comma(at);
    } else if ((byte == '"' || byte == '\r') && !plainEnd(at)) {
      return false;
    }
  }
  fields_.emplace_back(data + start, end - start);
  recordLine_ = line_;
  return true;
}

std::string_view CsvRecordReader::Start(std::size_t size) {
  while (end_ - begin_ < size && Fill()) {
  }
  return {buffer_.data() + begin_, std::min(size, end_ - begin_)};
}

bool CsvRecordReader::Next() {
  if (!started_) {
    started_ = true;
    while (end_ - begin_ < ByteOrderMark.size() && Fill()) {
    }
    if (std::string_view(buffer_.data() + begin_, end_ - begin_).starts_with(ByteOrderMark))
      begin_ += ByteOrderMark.size();
  }
  if (begin_ == end_ && !Fill()) return false;
  for (;;) {
    const auto* lineFeed = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
    if (lineFeed != nullptr || atEndOfInput_) {
      const std::size_t end = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - buffer_.data()) : end_;
      CheckLength(end, lineFeed != nullptr);
      if (!ParsePlainRecord(end, lineFeed != nullptr)) break;
      begin_ = lineFeed != nullptr ? end + 1 : end;
      if (lineFeed != nullptr) ++line_;
      return true;
    }
    Fill();
  }
  std::size_t end = 0;
  bool lineEndFollows = FindRecordEnd(end);
  while (!lineEndFollows && Fill()) lineEndFollows = FindRecordEnd(end);
  if (!lineEndFollows) end = end_;  // the last record, up to the end of the input
  CheckLength(end, lineEndFollows);
  ParseRecord(end, lineEndFollows);
  if (lineEndFollows) {
    begin_ = end + 1;
    ++line_;
  } else {
    begin_ = end;
  }
  return true;
}

namespace {

CsvTable ReadTable(CsvRecordReader& reader) {
  if (!reader.Next()) Fail("the CSV file is empty", 1, std::nullopt, "a header row naming the columns");
  auto row = [&reader] {
    return CsvRow{reader.Line(), std::vector<std::string>(reader.Fields().begin(), reader.Fields().end())};
  };
  CsvTable table;
  table.header = row();
  const std::size_t columns = table.header.fields.size();
  while (reader.Next()) {
    const std::size_t count = reader.Fields().size();
    if (count != columns)
      Fail("a row has " + Fields(count) + " where the header has " + IntegerText(columns), reader.Line(),
           std::nullopt, Fields(columns) + ", one for each column of the header");
    table.rows.push_back(row());
  }
  return table;
}

}  // namespace

CsvTable ReadCsv(std::string_view content) {
  CsvRecordReader reader(content);
  return ReadTable(reader);
}

CsvTable ReadCsvFile(TextInput& input, std::size_t chunk) {
  try {
    CsvRecordReader reader(input, chunk);
    return ReadTable(reader);
  } catch (KitError& error) {
    error.NameFile(input.Described());
    throw;
  }
}

}  // namespace kit::toolkit
