#pragma once

#include <array>
#include <cassert>

namespace kit::toolkit {

// Fixed arrays indexed from 1, as the kit's data model counts: element (1) is the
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

}  // namespace kit::toolkit
