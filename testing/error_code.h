#pragma once

#include <functional>

#include "toolkit/errors.h"

namespace kit::test_support {

// The file-operation code that `action` fails with, or 0 when it succeeds.
inline int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const toolkit::InOutError& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace kit::test_support
