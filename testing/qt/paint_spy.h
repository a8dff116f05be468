#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace kit::test_support {

// Calls `onPaint` each time the watched widget is about to paint, so a test can
// record what a person would have seen at that moment. Install it with
// widget->installEventFilter(&spy).
class PaintSpy : public QObject {
 public:
  explicit PaintSpy(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) onPaint_();
    return false;
  }

 private:
  std::function<void()> onPaint_;
};

}  // namespace kit::test_support
