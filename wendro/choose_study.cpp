/*
 * Asks for a study file until one is prepared or the dialog is cancelled, showing each refusal in
 * an error box before asking again.
 */
#include "wendro/choose_study.h"

#include <QFile>

#include "toolkit/errors.h"
#include "toolkit/qt/application.h"
#include "toolkit/qt/dialogs.h"
#include "wendro/experiment_window.h"

namespace kit::wendro {

const QString StudyFileTitle = QStringLiteral("実験の設定ファイルを選んでください");
const QString StudyFileFilter = QStringLiteral("設定ファイル (*.txt);;すべてのファイル (*)");

std::optional<experiment::Session> ChooseStudy(experiment::StudyOptions& options, experiment::ExperimentRun& run) {
  for (;;) {
    const std::optional<QString> chosen = toolkit::CurrentDialogs().ChooseExistingFile(nullptr, StudyFileTitle, StudyFileFilter);
    // After a refused file, cancelling leaves options.studyFile naming that file.
    if (!chosen) return std::nullopt;
    // QFile::encodeName gives the name in the local 8-bit encoding of file names.
    options.studyFile = QFile::encodeName(*chosen).toStdString();
    // A study refused half way may have given the run its stimuli already.
    run = experiment::ExperimentRun();
    try {
      return experiment::PrepareStudy(options, run, PictureProblem);
    } catch (const toolkit::KitError& error) {
      toolkit::CurrentDialogs().ErrorBox(nullptr, toolkit::ProgramName(), QString::fromStdString(error.Text()),
                                         QString::fromStdString(error.Detail()));
    }
  }
}

}  // namespace kit::wendro
