// The least a program does to read a CSV file into cells: read it in blocks
// of 1 MiB, find each record's end (a line feed outside quotes) and cut the
// record into its cells at the commas outside quotes, each cell a view of
// the buffer (quotes undoubled in place), as a reader that goes on to look at
// the cells must. It prints the number of records and cells and their bytes,
// so that no step can be left out by the compiler. scripts/bench.sh times
// the long format's reading (orvik --batch on a CSV study) against this
// program: what the kit takes beyond it is its own.
//
//   kit_floor_csv FILE.csv

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct Tally {
  unsigned long long records = 0;
  unsigned long long cells = 0;
  unsigned long long bytes = 0;
};

// Cuts [first, last) into cells; quotes are undoubled where they stand.
void SplitRecord(char* first, char* last, std::vector<std::string_view>& cells, Tally& tally) {
  cells.clear();
  char* at = first;
  for (;;) {
    if (at < last && *at == '"') {
      char* const start = ++at;
      char* put = start;
      while (at < last) {
        if (*at == '"') {
          if (at + 1 < last && at[1] == '"') {
            *put++ = '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        *put++ = *at++;
      }
      cells.emplace_back(start, static_cast<std::size_t>(put - start));
      while (at < last && *at != ',') ++at;
    } else {
      char* const start = at;
      char* const comma = at < last ? static_cast<char*>(std::memchr(at, ',', static_cast<std::size_t>(last - at))) : nullptr;
      at = comma != nullptr ? comma : last;
      char* end = at;
      if (end == last && end > start && end[-1] == '\r') --end;
      cells.emplace_back(start, static_cast<std::size_t>(end - start));
    }
    if (at >= last) break;
    ++at;  // the comma
  }
  ++tally.records;
  tally.cells += cells.size();
  for (std::string_view cell : cells) tally.bytes += cell.size();
}

// The end of the record that starts at `first`: its line feed outside
// quotes, or null when the bytes up to `last` hold none.
char* RecordEnd(char* first, char* last) {
  char* lineFeed = static_cast<char*>(std::memchr(first, '\n', static_cast<std::size_t>(last - first)));
  if (lineFeed == nullptr) return nullptr;
  if (std::memchr(first, '"', static_cast<std::size_t>(lineFeed - first)) == nullptr) return lineFeed;
  bool quoted = false;
  for (char* at = first; at < last; ++at) {
    if (*at == '"') quoted = !quoted;
    else if (*at == '\n' && !quoted) return at;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_floor_csv FILE.csv\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  std::vector<std::string_view> cells;
  Tally tally;
  std::size_t begin = 0;
  std::size_t end = 0;
  for (;;) {
    if (begin > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (end == buffer.size()) buffer.resize(2 * buffer.size());
    const ssize_t got = read(fd, buffer.data() + end, buffer.size() - end);
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    end += static_cast<std::size_t>(got);
    char* const data = buffer.data();
    while (char* lineFeed = RecordEnd(data + begin, data + end)) {
      SplitRecord(data + begin, lineFeed, cells, tally);
      begin = static_cast<std::size_t>(lineFeed - data) + 1;
    }
  }
  if (begin < end) SplitRecord(buffer.data() + begin, buffer.data() + end, cells, tally);
  close(fd);
  std::printf("%llu records, %llu cells, %llu bytes in cells\n", tally.records, tally.cells, tally.bytes);
  return 0;
}
