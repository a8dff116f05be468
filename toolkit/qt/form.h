#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <initializer_list>

#include "toolkit/qt/canvas.h"

namespace kit::toolkit {

// A window of the programs. Places and sizes are pixels: SetBounds puts the
// window's frame at (left, top) and gives its client area the size given; the
// programs' windows open at fixed sizes, for which their controls are placed.
// What is drawn on GetCanvas() is kept in an image that the window shows whenever
// it paints, so drawing from a click handler shows and survives being covered.
// The window starts in the colour of button faces.
class Label;

class Form : public QWidget {
  Q_OBJECT

 public:
  explicit Form(QWidget* owner = nullptr);

  void SetBounds(int left, int top, int width, int height);

  // A control of the window, created with its name, text and fixed bounds;
  // `font` for a control with a font of its own.
  QPushButton* AddButton(const char* name, const QString& caption, int left, int top, int width, int height);
  Label* AddLabel(const char* name, const QString& caption, const QFont& font, int left, int top, int width,
                  int height);
  QLineEdit* AddEdit(const char* name, const QString& text, const QFont& font, int left, int top, int width,
                     int height);
  // Tab moves through `controls` in the order given.
  void SetTabOrder(std::initializer_list<QWidget*> controls);

  // The font of the window, which its controls and its canvas take unless they
  // set their own: a face name as the windows give it (fonts.h) and a cell
  // height in pixels.
  void SetFormFont(const QString& name, int cellHeight);

  // The canvas covers the client area as it is now, shown or not.
  Canvas& GetCanvas();
  QColor Color() const { return color_; }
  // Repaints the whole client area in `color`, over what was drawn.
  void SetColor(const QColor& color);

  // Carries out the pending repaints of the window and its controls at once.
  void Update() { repaint(); }

  // Runs, through RunHandler, each time the window becomes the active window.
  virtual void FormActivate() {}
  // Runs, through RunHandler, when the window is about to close. When it ends
  // with an error, the error is shown and the window stays open.
  virtual void FormClose() {}

 signals:
  // The window was closed (not merely hidden).
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Grows the image to cover `size`: what was drawn stays, and a new strip
  // takes the window's colour.
  void CoverSize(const QSize& size);

  QColor color_;
  QImage image_;
  Canvas canvas_;
};

// A label that keeps its left and top and takes the width of its caption in the
// face in use, so no caption is cut off.
class Label : public QLabel {
  Q_OBJECT

 public:
  Label(const QString& caption, QWidget* parent);

  // `width` is the caption's width in the face the window names; the caption's
  // width in the face that stands in for it takes its place, so that no
  // caption is cut.
  void SetBounds(int left, int top, int width, int height);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FitWidth();
};

}  // namespace kit::toolkit
