#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/stimulus_set.h"
#include "toolkit/errors.h"

namespace kit::experiment {

// A study's own stimuli, from a text file in UTF-8 (a byte-order mark at the
// start is allowed), one stimulus a line in the order of their numbers:
//   LABEL              the label is shown
//   LABEL<TAB>IMAGE    the picture IMAGE is shown, the label small beneath it;
//                      IMAGE is a path, relative to the file's folder unless
//                      it starts with "/"
// Lines that are empty, hold only blanks, or start with "#" are skipped; a
// line may end in CR LF or LF. A line without a tab whose end names a picture
// beside the file ("紅茶    koucha.jpg") is refused: the picture was meant,
// parted from the label by spaces.

// The largest stimulus file read: 20 labels and picture paths, and comment
// lines, are a few kilobytes.
constexpr std::size_t MaxStimulusFileSize = std::size_t{1} << 20;  // 1 MiB

// Whether the picture at `path` can be shown: empty when it can, else why not
// ("unsupported image format"). The program asks its image readers.
using ImageCheck = std::function<std::string(const std::string& path)>;

// The set described by `utf8`, labels in Shift-JIS and picture paths resolved
// against `folder` (empty for the current folder). Refuses, with a KitError
// whose place is the line and whose text says why: a line that is not UTF-8,
// an empty label, a label with a control character (a C0 byte or DEL; the
// text shows it as \xNN), a label with characters Shift-JIS lacks, a label given
// twice (naming the earlier line), more than one tab, a tab with no picture
// after it, a picture that does not exist or that `check` refuses, and more
// than 20 stimuli (at the 21st) or fewer than 2 (at the end of the file), and
// a line without a tab that ends, after a space, in the name of a picture
// file (.png, .jpg, .jpeg, .svg, .gif, .bmp, .webp, in any case) that exists.
// Adds to `warnings`, when given, one KitError at the line of each label that
// a 1280 x 800 screen draws smaller than the others (EstimatedTextWidth).
StimulusSet ReadStimulusFile(std::string_view utf8, const std::string& folder, const ImageCheck& check,
                             std::vector<toolkit::KitError>* warnings = nullptr);

// The screen on which a label is warned of when it would be drawn smaller.
constexpr int WarnedScreenWidth = 1280;
constexpr int WarnedScreenHeight = 800;

}  // namespace kit::experiment
