#pragma once

#include <string>
#include <string_view>

#include "experiment/session.h"
#include "experiment/stimulus_set.h"

namespace kit::experiment {

// A study as a folder that runs the session in a browser (`wendro --web`):
//
//   index.html     the page, its Content-Security-Policy allowing no script
//                  from elsewhere and no connection but to its own origin
//                  and to the study's submit address
//   study.js       the study as JSON (window.wendroStudy): the stimuli's
//                  labels and pictures, the instructions, the session's
//                  settings and texts, the log's columns, and an id that
//                  changes with any of them (the browser keeps each
//                  subject's answers under it)
//   stimuli/NAME   each picture of the study under its own base name
//   and every other file of the browser session's files (`webFiles`, whose
//   files.txt lists them): the scripts, jsPsych's files and licences, and a
//   timeline.js for the researcher's own screens, which an export into a
//   folder that already has one leaves as it is.
//
// Nothing else from the disk goes into the folder. `folder` is made when it
// does not exist; one that exists must be empty or hold an earlier export
// (its index.html and wendro-web.js), whose files are replaced.

struct WebStudy {
  const StimulusSet* stimuli = nullptr;
  const Session* session = nullptr;  // its submitUrl: where the rows go
};

// What the export wrote, for the program's message.
struct WebExportResult {
  bool keptTimeline = false;  // an earlier timeline.js was left as it was
};

// Throws KitError: the browser files missing (naming what is missing), two
// pictures with one base name (naming both), a folder that holds other
// files, a file that cannot be read or written (InOutError, naming it).
WebExportResult ExportWebStudy(const WebStudy& study, const std::string& webFiles, const std::string& folder);

// The JSON text of `study` with pictures named as they are inside the folder.
std::string WebStudyJson(const WebStudy& study);

// `text` as a JSON string, quotes included: ", \ and the control characters
// escaped, and U+2028, U+2029 and "</" too, so that it may stand in a script.
std::string JsonString(std::string_view utf8);

// The origin of an http or https address ("https://host:8443" of
// "https://host:8443/save?x"), or empty when `url` is not one.
std::string WebOrigin(std::string_view url);

}  // namespace kit::experiment
