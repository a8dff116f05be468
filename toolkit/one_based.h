#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace kit::toolkit {

// Arrays indexed from 1, as the kit's data model counts: element (1) is the
// first. A store of a given limit uses the leading part that its count says;
// the rest stays as it was. Indexes are checked in debug builds.

template <typename T, int Size>
struct OneBasedArray {
  std::array<T, Size> element{};

  T& operator()(int i) {
    assert(i >= 1 && i <= Size);
    return element[i - 1];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= Size);
    return element[i - 1];
  }
};

// Rows x Columns, stored row by row.
template <typename T, int Rows, int Columns>
struct OneBasedMatrix {
  std::array<T, Rows * Columns> element{};

  T& operator()(int row, int column) {
    assert(row >= 1 && row <= Rows && column >= 1 && column <= Columns);
    return element[(row - 1) * Columns + (column - 1)];
  }
  const T& operator()(int row, int column) const {
    assert(row >= 1 && row <= Rows && column >= 1 && column <= Columns);
    return element[(row - 1) * Columns + (column - 1)];
  }
};

// Rows x columns, stored row by row, with the number of rows and of columns
// (at most MaxColumns) set when the store is made and again by Resize; every
// element is zero (T{}) after either. For the stores that grow with a study
// while their columns keep a limit: a study of few columns takes only those.
template <typename T, int MaxColumns>
class OneBasedRows {
 public:
  explicit OneBasedRows(int rows = 0, int columns = MaxColumns) { Resize(rows, columns); }

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Element (1, 1); the rows follow one another, Columns() elements apart.
  T* Data() { return element_.data(); }
  const T* Data() const { return element_.data(); }
  void Resize(int rows, int columns = MaxColumns) {
    assert(rows >= 0 && columns >= 0 && columns <= MaxColumns);
    element_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), T{});
    rows_ = rows;
    columns_ = columns;
  }

  T& operator()(int row, int column) {
    assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
    return element_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(column - 1)];
  }
  const T& operator()(int row, int column) const {
    assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
    return element_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                    static_cast<std::size_t>(column - 1)];
  }

 private:
  std::vector<T> element_;
  int rows_ = 0;
  int columns_ = 0;
};

// The same with one column, indexed by the row alone.
template <typename T>
class OneBasedList {
 public:
  explicit OneBasedList(int size = 0) { Resize(size); }

  int Size() const { return static_cast<int>(element_.size()); }
  void Resize(int size) {
    assert(size >= 0);
    element_.assign(static_cast<std::size_t>(size), T{});
  }

  T& operator()(int i) {
    assert(i >= 1 && i <= Size());
    return element_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= Size());
    return element_[static_cast<std::size_t>(i - 1)];
  }

 private:
  std::vector<T> element_;
};

}  // namespace kit::toolkit
