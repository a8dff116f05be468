#pragma once

#include <QString>

#include <optional>

#include "experiment/experiment_run.h"
#include "experiment/session.h"

namespace kit::wendro {

// The launcher's way into a study: the open-file dialog asks for a study file
// (StudyFileTitle, the study files and all files), and the study is prepared
// from it (experiment::PrepareStudy, the pictures checked by PictureProblem)
// into `run`, made afresh for each file tried. A file that is refused is
// shown in an error box with its reason, and the dialog asks again. Returns
// the session, with `options.studyFile` the file taken, or nothing when the
// dialog was cancelled. Needs the application object.
std::optional<experiment::Session> ChooseStudy(experiment::StudyOptions& options, experiment::ExperimentRun& run);

// The dialog's title and its file types.
extern const QString StudyFileTitle;
extern const QString StudyFileFilter;

}  // namespace kit::wendro
