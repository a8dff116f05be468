/*
 * Tests the web export of a study in three parts: the escaping of texts into JSON string literals,
 * the reduction of a submit address to the origin written into the page's connect-src policy, and
 * ExportWebStudy itself. The fixture lays out a small set of browser files named by files.txt, two
 * pictures in separate folders and a session. The export is expected to copy the listed files,
 * flatten the pictures into stimuli/, write study.js and fill the @SUBMIT_ORIGIN@ mark. Refusals
 * must come before anything is written, and a repeated export keeps the researcher's timeline.js.
 */
#include "experiment/web_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "experiment/session.h"
#include "experiment/stimulus_set.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

namespace kit::experiment {

namespace {

namespace fs = std::filesystem;
using test_support::Read;
using test_support::TempDir;
using test_support::Write;

// text is the input; json is the whole expected literal, including its surrounding quotes.
struct JsonCase {
  const char* name;
  std::string text;
  std::string json;
};

class JsonStrings : public test_support::NamedCaseTest<JsonCase> {};

TEST_P(JsonStrings, AreEscapedToStandInAScript) { EXPECT_EQ(JsonString(GetParam().text), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStrings,
    test_support::NamedCases<JsonCase>({
        {"Plain", "りんご", "\"りんご\""},
        {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"LineBreakTabAndControl", "1\n2\t3\x01", "\"1\\n2\\u00093\\u0001\""},
        {"ScriptEndCannotCloseTheScript", "</script><img src=x onerror=alert(1)>",
         "\"<\\/script><img src=x onerror=alert(1)>\""},
        {"LineAndParagraphSeparators", "a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
        {"Empty", "", "\"\""},
    }),
    test_support::CaseName);

// origin is the empty string where the address is refused.
struct OriginCase {
  const char* name;
  const char* url;
  const char* origin;
};

class SubmitOrigins : public test_support::NamedCaseTest<OriginCase> {};

// Only scheme, host and port are kept; path and query are dropped. Non-http schemes, a missing
// host, user info, and characters such as ';' or a space all give an empty origin.
TEST_P(SubmitOrigins, AreSchemeAndHost) { EXPECT_EQ(WebOrigin(GetParam().url), GetParam().origin); }

INSTANTIATE_TEST_SUITE_P(
    Addresses, SubmitOrigins,
    test_support::NamedCases<OriginCase>({
        {"HttpsWithPath", "https://lab.example.org/save?study=3", "https://lab.example.org"},
        {"HttpWithPort", "http://127.0.0.1:8080/rows", "http://127.0.0.1:8080"},
        {"HostAlone", "https://example.org", "https://example.org"},
        {"Ipv6", "http://[::1]:9000/x", "http://[::1]:9000"},
        {"NotHttp", "ftp://example.org/x", ""},
        {"NoHost", "https:///x", ""},
        {"SpaceOrQuoteCannotReachThePolicy", "https://a.org;script-src *", ""},
        {"UserInfoRefused", "https://user@a.org/", ""},
        {"NotAnAddress", "save.php", ""},
    }),
    test_support::CaseName);

// The browser files as the build assembles them, reduced to what the export
// needs to see: the list, a page with its mark, a script, a timeline, a file
// in a subfolder, and one that the list does not name.
class WebExport : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(files.path() / "jspsych");
    // files.txt names four files; unlisted.txt lies beside them and must not reach the export.
    Write(files.path() / "files.txt", "index.html\nwendro-web.js\ntimeline.js\njspsych/jspsych.js\n");
    // The mark sits straight after 'self', so an origin has to bring its own leading space (see
    // the submit-origin test).
    Write(files.path() / "index.html", "<meta content=\"connect-src 'self'@SUBMIT_ORIGIN@;\">\n");
    Write(files.path() / "wendro-web.js", "// session\n");
    Write(files.path() / "timeline.js", "Wendro.run({});\n");
    Write(files.path() / "jspsych/jspsych.js", "// library\n");
    Write(files.path() / "unlisted.txt", "not for the folder\n");

    fs::create_directories(disk.path() / "a");
    fs::create_directories(disk.path() / "b");
    // The two pictures sit in different subfolders, and the export is expected to flatten them
    // into one stimuli folder by file name.
    Write(disk.path() / "a/apple.png", "PNG apple");
    Write(disk.path() / "b/pear.png", "PNG pear");
    stimuli.Count = 3;
    // Names are stored as Shift JIS; study.js is expected to carry them as UTF-8 text.
    stimuli.Names(1) = toolkit::ToShiftJis("りんご");
    stimuli.Images(1) = disk / "a/apple.png";
    // A label made of markup must reach study.js unchanged, only quoted as a JSON string.
    stimuli.Names(2) = toolkit::ToShiftJis("<img src=x onerror=alert(1)>");
    stimuli.Images(2) = disk / "b/pear.png";
    // Stimulus 3 gets no picture, so its entry is expected to have "picture": null.
    stimuli.Names(3) = toolkit::ToShiftJis("もも");
    // The line break is expected in study.js as a \n escape.
    session.instructions = "左右を比べて\n好きな方を選んでください";
    session.practice = 2;
  }

  // Holds pointers to the fixture's members, so changes a test makes after SetUp appear in the
  // export.
  WebStudy Study() const { return {&stimuli, &session}; }

  // The names of every file under `folder`, sorted, one a line.
  static std::string Listing(const fs::path& folder) {
    // Paths are taken relative to the folder and sorted, so the comparison does not depend on the
    // order of directory iteration.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    return listing;
  }

  // Three separate temporary folders: the browser files, the pictures on disk, and the export
  // target.
  TempDir files, disk, out;
  StimulusSet stimuli;
  Session session;
};

TEST_F(WebExport, WritesTheListedFilesThePicturesAndTheStudyAndNothingElse) {
  const std::string folder = out / "web";
  ExportWebStudy(Study(), files.path().string(), folder);
  // Expected are the listed files, the pictures under stimuli/ without their subfolders, and
  // study.js. files.txt and unlisted.txt must be absent.
  EXPECT_EQ(Listing(folder),
            "index.html\njspsych/jspsych.js\nstimuli/apple.png\nstimuli/pear.png\nstudy.js\ntimeline.js\nwendro-web.js\n");
  EXPECT_EQ(Read(fs::path(folder) / "stimuli/pear.png"), "PNG pear");
  // With no submit address set, the mark is replaced by nothing and the policy allows only 'self'.
  EXPECT_EQ(Read(fs::path(folder) / "index.html"), "<meta content=\"connect-src 'self';\">\n");

  const std::string study = Read(fs::path(folder) / "study.js");
  // The prefix is 47 characters long, so the study id begins at character 47.
  EXPECT_TRUE(study.starts_with("window.wendroStudy = {\n  \"format\": 1,\n  \"id\": \"")) << study;
  EXPECT_NE(study.find("{\"label\": \"りんご\", \"picture\": \"stimuli/apple.png\"}"), std::string::npos) << study;
  EXPECT_NE(study.find("{\"label\": \"<img src=x onerror=alert(1)>\", \"picture\": \"stimuli/pear.png\"}"),
            std::string::npos)
      << study;
  EXPECT_NE(study.find("{\"label\": \"もも\", \"picture\": null}"), std::string::npos) << study;
  EXPECT_NE(study.find("\"instructions\": \"左右を比べて\\n好きな方を選んでください\""), std::string::npos) << study;
  EXPECT_NE(study.find("\"columns\": [\"subject\", \"trial\", \"left\", \"right\", \"left_label\", \"right_label\", "
                       "\"choice\", \"rt_ms\", \"seed\", \"interrupted\"]"),
            std::string::npos)
      << study;
  EXPECT_NE(study.find("\"lang\": \"ja\""), std::string::npos) << study;
  EXPECT_NE(study.find("\"left_button\": \"左の方が好き\""), std::string::npos) << study;
  EXPECT_NE(study.find("\"thanks\": \"ありがとうございました\""), std::string::npos) << study;
}

TEST_F(WebExport, TheSubmitOriginIsTheOnlyConnectionTheSiteAllows) {
  const std::string folder = out / "web";
  // The policy gets only the origin, while study.js keeps the whole address with its query.
  session.submitUrl = "https://lab.example.org/save?s=1";
  ExportWebStudy(Study(), files.path().string(), folder);
  EXPECT_EQ(Read(fs::path(folder) / "index.html"), "<meta content=\"connect-src 'self' https://lab.example.org;\">\n");
  EXPECT_NE(Read(fs::path(folder) / "study.js").find("\"submitUrl\": \"https://lab.example.org/save?s=1\""),
            std::string::npos);
}

TEST_F(WebExport, TheStudysTextsAndLanguageGoWithIt) {
  session.lang = Language::English;
  session.texts = DefaultTexts(Language::English);
  session.texts.announce = "Now the \"real\" ones";
  // WebStudyJson gives the text of study.js without writing any file.
  const std::string study = WebStudyJson(Study());
  EXPECT_NE(study.find("\"lang\": \"en\""), std::string::npos) << study;
  EXPECT_NE(study.find("\"announce\": \"Now the \\\"real\\\" ones\""), std::string::npos) << study;
  EXPECT_NE(study.find("\"name_prompt\": \"Please enter your name\""), std::string::npos) << study;
}

TEST_F(WebExport, TheStudyIdChangesWithTheStudy) {
  const std::string before = WebStudyJson(Study());
  // The same inputs must give the same text, id included.
  EXPECT_EQ(WebStudyJson(Study()), before);
  session.practice = 3;
  // The first 50 characters hold the fixed prefix and the first three characters of the id.
  // Expecting them to differ means changing practice alone changes the id.
  EXPECT_NE(WebStudyJson(Study()).substr(0, 50), before.substr(0, 50));
}

TEST_F(WebExport, AnEarlierExportIsReplacedButItsTimelineKept) {
  const std::string folder = out / "web";
  ExportWebStudy(Study(), files.path().string(), folder);
  // A previous export is accepted as the target, unlike a folder holding other files. The test
  // edits timeline.js as the researcher would and leaves one shipped file stale.
  Write(fs::path(folder) / "timeline.js", "// the researcher's consent form\n");
  Write(fs::path(folder) / "wendro-web.js", "// stale\n");
  const WebExportResult again = ExportWebStudy(Study(), files.path().string(), folder);
  EXPECT_TRUE(again.keptTimeline);
  // The researcher's timeline survives, while the stale wendro-web.js is copied afresh from the
  // browser files.
  EXPECT_EQ(Read(fs::path(folder) / "timeline.js"), "// the researcher's consent form\n");
  EXPECT_EQ(Read(fs::path(folder) / "wendro-web.js"), "// session\n");
}

// prepare changes the folder or the fixture before the export. message must appear within the
// error's one-line text.
struct Refusal {
  const char* name;
  std::function<void(WebExport& test, const fs::path& folder)> prepare;
  const char* message;
};

// Inherits the fixture as well, so each case's prepare can reach the fixture's folders, stimuli
// and session.
class WebExportRefuses : public WebExport, public ::testing::WithParamInterface<test_support::NamedCase<Refusal>> {};

// Each refusal comes before anything is written into the folder.
TEST_P(WebExportRefuses, BeforeWritingAnything) {
  const fs::path folder = out.path() / "web";
  // If the export throws nothing, the test records a failure and still checks that no index.html
  // was written.
  GetParam().prepare(*this, folder);
  try {
    ExportWebStudy(Study(), files.path().string(), folder.string());
    ADD_FAILURE() << "not refused";
  } catch (const toolkit::KitError& error) {
    EXPECT_NE(error.OneLine().find(GetParam().message), std::string::npos) << error.OneLine();
  }
  EXPECT_FALSE(fs::exists(folder / "index.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebExportRefuses,
    test_support::NamedCases<Refusal>({
        {"AFolderHoldingOtherFiles",
         [](WebExport&, const fs::path& folder) {
           // Only a folder that holds a file the export does not produce is refused.
           fs::create_directories(folder);
           Write(folder / "thesis.tex", "x");
         },
         "the folder"},
        {"AFileInTheFoldersPlace", [](WebExport&, const fs::path& folder) { Write(folder, "x"); }, "is not a folder"},
        {"TwoPicturesOfOneName",
         [](WebExport& test, const fs::path&) {
           // A second apple.png in another subfolder would collide with the first once both are
           // flattened into stimuli/.
           Write(test.disk.path() / "b/apple.png", "another apple");
           test.stimuli.Images(2) = test.disk / "b/apple.png";
         },
         "two pictures have the same name \"apple.png\""},
        {"NoBrowserFiles", [](WebExport& test, const fs::path&) { fs::remove(test.files.path() / "files.txt"); },
         "the browser session's files are not installed"},
        {"ASubmitAddressThatIsNotHttp",
         [](WebExport& test, const fs::path&) { test.session.submitUrl = "javascript:alert(1)"; },
         "submit_url is not an http or https address"},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::experiment
