#pragma once

#include <gtest/gtest.h>

#include <QPrinter>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/qt/dialogs.h"

namespace kit::test_support {

// Dialogs for tests: answers the open-file dialogs, the name prompts, the
// questions and the print dialogs from scripts, records every one of them and
// every error and warning box, and fails the test on a dialog it has no answer for. It is
// in use from construction to destruction.
class ScriptedDialogs : public toolkit::Dialogs {
 public:
  struct Asked {
    QString title;
    QString startName;
  };
  struct ShownError {
    QString title;
    QString text;
    QString detail;
  };
  struct Question {
    QString title;
    QString text;
  };
  struct Prompted {
    QString caption;
    QString prompt;
    QString defaultText;
  };

  ScriptedDialogs() : previous_(toolkit::UseDialogs(this)) {}
  ~ScriptedDialogs() override { toolkit::UseDialogs(previous_); }

  std::optional<QString> OpenFile(QWidget*, const QString& title, const QString& fileName) override {
    asked.push_back({title, fileName});
    if (answers.empty()) {
      ADD_FAILURE() << "open-file dialog without a scripted answer: " << title.toStdString();
      return std::nullopt;
    }
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    if (whileOpen && !insideWhileOpen_) {
      insideWhileOpen_ = true;
      whileOpen();
      insideWhileOpen_ = false;
    }
    return answer;
  }
  bool Print(QWidget*, QPrinter& printer, const QString& defaultFileName) override {
    ++printDialogs;
    printDefaults.push_back(defaultFileName);
    if (printAnswers.empty()) {
      ADD_FAILURE() << "print dialog without a scripted answer";
      return false;
    }
    std::optional<QString> answer = printAnswers.front();
    printAnswers.pop_front();
    if (!answer) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*answer);
    return true;
  }
  QString InputBox(QWidget*, const QString& caption, const QString& prompt, const QString& defaultText) override {
    prompted.push_back({caption, prompt, defaultText});
    if (promptAnswers.empty()) {
      ADD_FAILURE() << "name prompt without a scripted answer: " << caption.toStdString();
      return defaultText;
    }
    const QString answer = promptAnswers.front().value_or(defaultText);
    promptAnswers.pop_front();
    return answer;
  }
  bool Confirm(QWidget*, const QString& title, const QString& text) override {
    questions.push_back({title, text});
    if (confirmAnswers.empty()) {
      ADD_FAILURE() << "question without a scripted answer: " << text.toStdString();
      return false;
    }
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  void ErrorBox(QWidget*, const QString& title, const QString& text, const QString& detail = QString()) override {
    errors.push_back({title, text, detail});
  }
  void WarningBox(QWidget*, const QString& title, const QString& text, const QString& detail = QString()) override {
    warnings.push_back({title, text, detail});
  }

  std::deque<std::optional<QString>> answers;  // nothing stands for a cancel
  std::function<void()> whileOpen;              // runs while each dialog is open
  std::deque<std::optional<QString>> promptAnswers;  // nothing stands for a cancel
  // Each print dialog takes the next answer: the name of a PDF file to print
  // into, as a person chooses printing to a file, or nothing for a cancel.
  std::deque<std::optional<QString>> printAnswers;
  std::deque<bool> confirmAnswers;  // true for "はい"
  int printDialogs = 0;
  std::vector<QString> printDefaults;  // the default output file each print dialog was given
  std::vector<Asked> asked;
  std::vector<Prompted> prompted;
  std::vector<Question> questions;
  std::vector<ShownError> errors;
  std::vector<ShownError> warnings;  // the warning boxes, as the error boxes

 private:
  toolkit::Dialogs* previous_;
  bool insideWhileOpen_ = false;
};

}  // namespace kit::test_support
