#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace kit::test_support {

// Shows `window` and waits until it is the active window, as a person's click
// would make it; its activation handler has run then. Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Another window takes the focus, then `window` has it again. Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void ActivateAnotherWindowThenBack(QWidget& window) {
  QWidget other;
  ASSERT_NO_FATAL_FAILURE(ShowActive(other));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace kit::test_support
