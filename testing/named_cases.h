#pragma once

// A table of cases for a parameterised test, one row a case. A row is a
// struct whose `name` names its case: the name ends the test's name, and so
// its CTest entry; a failure prints the row as
//
//   NAME {field, field, ...}
//
// with the row's other fields in their order: text quoted (UTF-8 as it is,
// other bytes escaped), reals in the fewest digits that read back exactly,
// nested structs and containers in braces, functions as <function>. A row
// type with an operator<< of its own is printed by it after its name instead.
//
//   struct Rejected {
//     const char* name;
//     const char* text;
//   };
//
//   class StrToIntRejects : public test_support::NamedCaseTest<Rejected> {};
//
//   TEST_P(StrToIntRejects, WithTheTextInTheMessage) { ... GetParam().text ... }
//
//   INSTANTIATE_TEST_SUITE_P(Texts, StrToIntRejects,
//                            test_support::NamedCases<Rejected>({{"Empty", ""}, {"Letter", "a"}}),
//                            test_support::CaseName);
//
// A fixture of its own takes ::testing::WithParamInterface<NamedCase<Row>>.
// Names are letters, digits and underscores, each once in its table: gtest
// refuses any other before a case runs.
//
// Header only, on gtest alone, so that test programs that link nothing else
// of testing/ can use it.

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kit::test_support {

template <typename Row>
concept NamedRow = std::is_class_v<Row> && requires(const Row& row) { std::string_view(row.name); };

// The parameter of a test of a table: the row itself, so that GetParam().field
// reads it, and printed as above.
template <NamedRow Row>
struct NamedCase : Row {};

template <NamedRow Row>
using NamedCaseTest = ::testing::TestWithParam<NamedCase<Row>>;

// The rows of a table as the parameters of INSTANTIATE_TEST_SUITE_P.
template <NamedRow Row>
auto NamedCases(const std::vector<Row>& rows) {
  std::vector<NamedCase<Row>> cases;
  cases.reserve(rows.size());
  for (const Row& row : rows) cases.push_back(NamedCase<Row>{row});
  return ::testing::ValuesIn(cases);
}

template <NamedRow Row>
auto NamedCases(std::initializer_list<Row> rows) {
  return NamedCases(std::vector<Row>(rows));
}

// The name generator of INSTANTIATE_TEST_SUITE_P: each case by its row's name.
struct CaseNameOfRow {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<NamedCase<Row>>& info) const {
    return std::string(info.param.name);
  }
};
inline constexpr CaseNameOfRow CaseName{};

namespace named_cases_detail {

// Stands for any field in the braces of an aggregate, to count its fields.
struct AnyField {
  template <typename T>
  operator T&() const&&;
};

template <std::size_t>
using FieldAt = AnyField;

template <typename T, typename... Fields>
concept BracedFrom = requires { T{Fields{}...}; };

template <typename T, std::size_t... I>
constexpr bool BracedFromCount(std::index_sequence<I...>) {
  return BracedFrom<T, FieldAt<I>...>;
}

inline constexpr std::size_t MaxFields = 16;

// The number of fields of the aggregate T: the most initialisers its braces
// take.
template <typename T, std::size_t N = 0>
constexpr std::size_t FieldCount() {
  if constexpr (N > MaxFields || !BracedFromCount<T>(std::make_index_sequence<N + 1>{}))
    return N;
  else
    return FieldCount<T, N + 1>();
}

// Calls visit with each field of the aggregate T in turn.
template <typename T, typename Visit>
void ForEachField(const T& v, Visit&& visit) {
  constexpr std::size_t n = FieldCount<T>();
  static_assert(n <= MaxFields, "a row with this many fields needs an operator<< of its own");
  // clang-format off
  if constexpr (n == 1) { const auto& [a] = v; visit(a); }
  else if constexpr (n == 2) { const auto& [a, b] = v; visit(a); visit(b); }
  else if constexpr (n == 3) { const auto& [a, b, c] = v; visit(a); visit(b); visit(c); }
  else if constexpr (n == 4) { const auto& [a, b, c, d] = v; visit(a); visit(b); visit(c); visit(d); }
  else if constexpr (n == 5) {
    const auto& [a, b, c, d, e] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e);
  } else if constexpr (n == 6) {
    const auto& [a, b, c, d, e, f] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f);
  } else if constexpr (n == 7) {
    const auto& [a, b, c, d, e, f, g] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g);
  } else if constexpr (n == 8) {
    const auto& [a, b, c, d, e, f, g, h] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h);
  } else if constexpr (n == 9) {
    const auto& [a, b, c, d, e, f, g, h, i] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i);
  } else if constexpr (n == 10) {
    const auto& [a, b, c, d, e, f, g, h, i, j] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j);
  } else if constexpr (n == 11) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
  } else if constexpr (n == 12) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
    visit(l);
  } else if constexpr (n == 13) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
    visit(l); visit(m);
  } else if constexpr (n == 14) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
    visit(l); visit(m); visit(o);
  } else if constexpr (n == 15) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
    visit(l); visit(m); visit(o); visit(p);
  } else if constexpr (n == 16) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, o, p, q] = v;
    visit(a); visit(b); visit(c); visit(d); visit(e); visit(f); visit(g); visit(h); visit(i); visit(j); visit(k);
    visit(l); visit(m); visit(o); visit(p); visit(q);
  }
  // clang-format on
}

template <typename T>
concept Streamable = requires(std::ostream& out, const T& value) { out << value; };

// A PrintTo for gtest, found beside the type (as for Qt's values in
// testing/qt/qt_print.h).
template <typename T>
concept HasPrintTo = requires(const T& value, std::ostream* out) { PrintTo(value, out); };

template <typename T>
inline constexpr bool IsFunction = std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>;
template <typename R, typename... Arguments>
inline constexpr bool IsFunction<std::function<R(Arguments...)>> = true;

template <typename T>
inline constexpr bool IsOptional = false;
template <typename T>
inline constexpr bool IsOptional<std::optional<T>> = true;

// Whether the bytes are UTF-8 throughout, and so can be shown as they are.
inline bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;  // 0: no lead byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xc2 && lead < 0xe0) length = 2;
    else if (lead >= 0xe0 && lead < 0xf0) length = 3;
    else if (lead >= 0xf0 && lead < 0xf5) length = 4;
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Text in double quotes: quotes, backslashes and control characters escaped,
// and every byte from 0x80 too unless the whole text is UTF-8.
inline void PrintText(std::string_view text, std::ostream& out) {
  static const char digits[] = "0123456789ABCDEF";
  const bool utf8 = IsUtf8(text);
  out << '"';
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') out << '\\' << c;
    else if (c == '\r') out << "\\r";
    else if (c == '\n') out << "\\n";
    else if (c == '\t') out << "\\t";
    else if (b < 0x20 || b == 0x7f || (b >= 0x80 && !utf8)) out << "\\x" << digits[b >> 4] << digits[b & 15];
    else out << c;
  }
  out << '"';
}

template <typename T>
void PrintValue(const T& value, std::ostream& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out << (value ? "true" : "false");
  } else if constexpr (std::is_floating_point_v<T>) {
    char text[64];
    out << std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr);
  } else if constexpr (std::is_integral_v<T>) {
    out << +value;
  } else if constexpr (std::is_enum_v<T>) {
    out << +static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>) {
    if (value == nullptr) out << "nullptr";
    else PrintText(value, out);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    PrintText(value, out);
  } else if constexpr (IsFunction<T>) {
    out << "<function>";
  } else if constexpr (IsOptional<T>) {
    if (value) PrintValue(*value, out);
    else out << "nullopt";
  } else if constexpr (HasPrintTo<T> || Streamable<T>) {
    out << ::testing::PrintToString(value);
  } else if constexpr (std::ranges::input_range<const T>) {
    // As many elements as gtest shows of a container.
    constexpr std::size_t shown = 32;
    std::size_t count = 0;
    out << '{';
    for (const auto& element : value) {
      if (count > 0) out << ", ";
      if (count++ == shown) {
        out << "...";
        break;
      }
      PrintValue(element, out);
    }
    out << '}';
  } else if constexpr (std::is_aggregate_v<T>) {
    bool first = true;
    out << '{';
    ForEachField(value, [&](const auto& field) {
      if (!first) out << ", ";
      first = false;
      PrintValue(field, out);
    });
    out << '}';
  } else {
    out << ::testing::PrintToString(value);
  }
}

}  // namespace named_cases_detail

// The row as a failure shows it, and as gtest lists it after the case: on one
// line, so that a line break in a field cannot look like another case.
template <typename Row>
void PrintTo(const NamedCase<Row>& row, std::ostream* out) {
  const Row& fields = row;
  std::ostringstream text;
  text << fields.name << ' ';
  if constexpr (named_cases_detail::Streamable<Row>) {
    text << fields;
  } else {
    bool first = true;
    text << '{';
    named_cases_detail::ForEachField(fields, [&](const auto& field) {
      if (static_cast<const void*>(&field) == static_cast<const void*>(&fields.name)) return;
      if (!first) text << ", ";
      first = false;
      named_cases_detail::PrintValue(field, text);
    });
    text << '}';
  }
  for (const char c : text.str()) {
    if (c == '\n') *out << "\\n";
    else if (c == '\r') *out << "\\r";
    else *out << c;
  }
}

}  // namespace kit::test_support
