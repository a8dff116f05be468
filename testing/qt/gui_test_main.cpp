#include <gtest/gtest.h>

#include <QApplication>

#include "toolkit/qt/application.h"
#include "toolkit/qt/fonts.h"

// The main of every window test: Qt's offscreen platform unless another is
// asked for, one application object, the font substitutes and Qt's Japanese
// translations, as a program has.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  kit::toolkit::RegisterFontSubstitutes();
  kit::toolkit::LoadQtTranslations();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
