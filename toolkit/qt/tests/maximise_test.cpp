#include "toolkit/qt/maximise.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include <string>

#include "testing/named_cases.h"
#include "toolkit/qt/form.h"

namespace kit::toolkit {

namespace {

std::string Describe(const QRect& r) {
  return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", " +
         std::to_string(r.y()) + ")";
}

// The client area lies on the available area and the frame covers it. A
// window manager may put its borders off the screen (openbox does), and
// without one there is no frame: both are then equal.
void ExpectCoversTheAvailableArea(const QWidget& window) {
  const QRect available = window.screen()->availableGeometry();
  const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(window.frameGeometry().contains(available))
      << "frame " << Describe(window.frameGeometry()) << ", available " << Describe(available);
  EXPECT_TRUE(available.contains(client)) << "client " << Describe(client) << ", available " << Describe(available);
}

// Whatever the window system (offscreen, X with or without a window manager),
// the call returns with the final maximised size.
TEST(MaximiseTest, ReturnsWithTheWindowCoveringTheAvailableArea) {
  toolkit::Form form;
  form.SetBounds(40, 30, 300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  toolkit::Maximise(form);
  const QSize maximised = form.size();
  EXPECT_TRUE(form.isMaximized());
  ExpectCoversTheAvailableArea(form);
  // The canvas covers the new client area at once.
  EXPECT_EQ(form.GetCanvas().Pixel(maximised.width() - 1, maximised.height() - 1), form.Color());

  // No answer is still on its way: nothing changes afterwards.
  QTest::qWait(toolkit::MaximiseAnswerWait);
  EXPECT_EQ(form.size(), maximised);
  // A window already maximised is left as it is.
  toolkit::Maximise(form);
  EXPECT_EQ(form.size(), maximised);
}

TEST(MaximiseTest, ShowsAHiddenWindowMaximised) {
  toolkit::Form form;
  form.SetBounds(40, 30, 300, 200);
  toolkit::Maximise(form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isMaximized());
  ExpectCoversTheAvailableArea(form);
}

struct FullScreenFrom {
  const char* name;
  bool maximisedFirst;
};

class FullScreenTest : public test_support::NamedCaseTest<FullScreenFrom> {};

// Full screen: the client area is the whole screen, panels included, and the
// window has no frame; a maximised window goes full screen too.
TEST_P(FullScreenTest, ReturnsWithTheClientAreaCoveringTheWholeScreen) {
  toolkit::Form form;
  form.SetBounds(40, 30, 300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  if (GetParam().maximisedFirst) toolkit::Maximise(form);

  toolkit::FullScreen(form);
  const QRect screen = form.screen()->geometry();
  const QRect client(form.mapToGlobal(QPoint(0, 0)), form.size());
  EXPECT_TRUE(form.isFullScreen());
  EXPECT_FALSE(form.isMaximized());
  EXPECT_EQ(Describe(client), Describe(screen));
  EXPECT_EQ(form.GetCanvas().Pixel(screen.width() - 1, screen.height() - 1), form.Color());

  QTest::qWait(toolkit::MaximiseAnswerWait);
  EXPECT_EQ(form.size(), screen.size());
}

INSTANTIATE_TEST_SUITE_P(Windows, FullScreenTest,
                         test_support::NamedCases<FullScreenFrom>({
                             {"FromANormalWindow", false},
                             {"FromMaximised", true},
                         }),
                         test_support::CaseName);

}  // namespace

}  // namespace kit::toolkit
