/*
 * Form draws nothing itself: its Canvas paints into image_, and paintEvent copies the exposed part
 * of that image to the window. CoverSize grows the image on resize and in GetCanvas, and never
 * shrinks it. FormActivate and FormClose run through RunHandler, and a close is ignored when
 * RunHandler returns false. Label widens itself to its caption whenever its text, bounds or font
 * change.
 */
#include "toolkit/qt/form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "toolkit/qt/application.h"
#include "toolkit/qt/fonts.h"

namespace kit::toolkit {

// image_ is declared before canvas_, so the image exists when the canvas takes its address; the
// callback schedules a repaint through update().
Form::Form(QWidget* owner)
    : QWidget(owner, Qt::Window),
      color_(palette().color(QPalette::Button)),
      canvas_(&image_, [this] { update(); }) {
  // The image covers every pixel, so Qt need not clear the window first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Form::SetBounds(int left, int top, int width, int height) {
  move(left, top);
  resize(width, height);
}

QPushButton* Form::AddButton(const char* name, const QString& caption, int left, int top, int width, int height) {
  auto* control = new QPushButton(caption, this);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(left, top, width, height);
  return control;
}

Label* Form::AddLabel(const char* name, const QString& caption, const QFont& font, int left, int top, int width,
                      int height) {
  auto* control = new Label(caption, this);
  control->setObjectName(QLatin1String(name));
  control->setFont(font);
  // Label::SetBounds keeps left, top and height but replaces `width` with the caption's own width.
  control->SetBounds(left, top, width, height);
  return control;
}

QLineEdit* Form::AddEdit(const char* name, const QString& text, const QFont& font, int left, int top, int width,
                         int height) {
  auto* control = new QLineEdit(text, this);
  control->setObjectName(QLatin1String(name));
  control->setFont(font);
  control->setGeometry(left, top, width, height);
  return control;
}

// {a, b, c} links a→b and b→c; a list of fewer than two controls sets nothing.
void Form::SetTabOrder(std::initializer_list<QWidget*> controls) {
  for (auto next = controls.begin(); next != controls.end() && next + 1 != controls.end(); ++next)
    setTabOrder(*next, *(next + 1));
}

void Form::SetFormFont(const QString& name, int cellHeight) {
  setFont(FontWithCellHeight(name, cellHeight));
  canvas_.SetFontName(name);
  canvas_.SetFontHeight(cellHeight);
}

void Form::SetColor(const QColor& color) {
  color_ = color;
  image_.fill(color);
  update();
}

bool Form::event(QEvent* event) {
  bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) RunHandler([this] { FormActivate(); });
  return handled;
}

void Form::closeEvent(QCloseEvent* event) {
  // A false result from RunHandler cancels the close, so close() returns false and Closed is not
  // emitted.
  if (!RunHandler([this] { FormClose(); })) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit Closed();
}

void Form::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), image_, event->rect());
}

void Form::resizeEvent(QResizeEvent* event) {
  // Grown before the base handler, so a paint that follows the resize finds the image large
  // enough.
  CoverSize(event->size());
  QWidget::resizeEvent(event);
}

Canvas& Form::GetCanvas() {
  // A window not yet shown may have had no resize event, so the image is grown here as well.
  CoverSize(size());
  return canvas_;
}

void Form::CoverSize(const QSize& size) {
  // Each side takes the larger of the two: a 200x120 image and a 150x300 window give 200x300.
  QSize needed = image_.size().expandedTo(size);
  if (needed == image_.size()) return;
  QImage larger(needed, QImage::Format_RGB32);
  larger.fill(color_);
  if (!image_.isNull()) QPainter(&larger).drawImage(0, 0, image_);
  image_ = std::move(larger);
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitWidth();
}

void Label::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  FitWidth();
}

void Label::SetCaption(const QString& caption) {
  setText(caption);
  FitWidth();
}

void Label::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitWidth();
}

void Label::FitWidth() {
  QFontMetrics metrics(font());
  // The larger of the advance and the inked width, so neither cuts the caption.
  int width = std::max(metrics.horizontalAdvance(text()), metrics.boundingRect(text()).width());
  resize(width, height());
}

}  // namespace kit::toolkit
