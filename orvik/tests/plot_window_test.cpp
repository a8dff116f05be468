/*
 * Drives the plot window from the analysis window with Qt's test events, then checks its two
 * layouts, the pixels it draws, the shared plot state and printing. Each fixture test fills a
 * workspace with three stimuli and two subjects and builds the analysis window over it. That
 * window shares a plot state and a saved input layout with every plot window it opens; the fixture
 * shows it active and enables its draw button. Open clicks that button and takes the new window
 * from GraphF; Plot types two axis texts and clicks OK. Error boxes and print answers pass through
 * the scripted dialogs, which record what each test inspects.
 */
#include "orvik/plot_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "orvik/analysis_window.h"
#include "plot/plot_geometry.h"
#include "plot/plot_state.h"
#include "testing/named_cases.h"
#include "testing/qt/paint_spy.h"
#include "testing/qt/qt_print.h"
#include "testing/qt/scripted_dialogs.h"
#include "testing/qt/window_activation.h"
#include "testing/test_files.h"

namespace kit::orvik {

namespace {

using namespace test_support;
using test_support::ScriptedDialogs;

// The error boxes bear the name of the program that runs, this test.
const QString ProgramTitle = QStringLiteral("plot_window_tests");

// Builds a label from a NUL-terminated string: its bytes are copied one by one, without the
// terminator, and their count becomes the length.
analysis::ShortLabel Label(const char* bytes) {
  analysis::ShortLabel label;
  label.length = static_cast<std::int32_t>(std::char_traits<char>::length(bytes));
  for (int i = 0; i < label.length; ++i) label.bytes[i] = bytes[i];
  return label;
}

// Three stimuli and two subjects on three kept solutions, S = 2: stimulus 1
// at (1, 0.5) on dimensions 1 and 2, stimulus 2 at (-1, -1), stimulus 3 at
// the origin; on dimension 3 stimulus 2 lies at 2.
void FillStudy(analysis::AnalysisWorkspace& workspace) {
  // The counts bound every loop below and every index the plot window reads, so they are set
  // before any scores are stored.
  workspace.StimulusCount = 3;
  workspace.SubjectCount = 2;
  workspace.SolutionCount = 3;
  // Rows are stimuli and columns are dimensions, so stimulus 2's score on dimension 3 is
  // stimuli[1][2] = 2; the workspace accessors take these indices from 1.
  const long double stimuli[3][3] = {{1, 0.5L, 0}, {-1, -1, 2}, {0, 0, -0.5L}};
  const long double subjects[2][3] = {{1.5L, -1, 0}, {-0.5L, 0.25L, 0}};
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 3; ++i) workspace.StimulusScores(i, k) = stimuli[i - 1][k - 1];
    for (int s = 1; s <= 2; ++s) workspace.SubjectScores(s, k) = subjects[s - 1][k - 1];
  }
  // Each label is two raw bytes, stored as given with no conversion.
  workspace.StimulusLabels(1) = Label("\x97\xd1");  // 林
  workspace.StimulusLabels(2) = Label("\x97\x9c");  // 梨
  workspace.StimulusLabels(3) = Label("\x93\x8d");  // 桃
  workspace.SubjectLabels(1) = Label("01");
  workspace.SubjectLabels(2) = Label("02");
}

// Gives the four fields as text so that EXPECT_EQ on two descriptions prints both states on
// failure. The scale is formatted by std::to_string with six decimals, so scales that differ only
// beyond that compare equal here.
std::string Describe(const plot::PlotState& state) {
  return "S " + std::to_string(static_cast<double>(state.Scale)) + ", dimensions " + std::to_string(state.Dim1) +
         " and " + std::to_string(state.Dim2) + " of " + std::to_string(state.DimLimit);
}

// The analysis window after a completed run (its draw button enabled), shown
// and active, with the plot window opened from it by the draw button.
class PlotWindowTest : public ::testing::Test {
 protected:
  // The workspace is filled before the form is built, because the form is handed the workspace,
  // the plot state and the input layout by reference.
  void SetUp() override {
    FillStudy(*workspace_);
    // The form gets the same plot state and input layout members that the tests later read, so
    // every plot window it opens writes into this fixture.
    form_ = std::make_unique<TForm1>(*workspace_, plotState_, inputLayout_);
    form_->UseStartFileNames(QString(), QString());
    ASSERT_NO_FATAL_FAILURE(test_support::ShowActive(*form_));
    // Enabled directly so that Open's click reaches the draw handler without an analysis run.
    form_->PButton->setEnabled(true);
  }

  // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
  // returning void. On failure it returns null, which each caller then checks with ASSERT_NE.
  TGraphF* Open() {
    QTest::mouseClick(form_->PButton, Qt::LeftButton);
    EXPECT_NE(GraphF, nullptr);
    if (GraphF != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(GraphF));
    }
    return GraphF;
  }
  // setText puts the texts in verbatim, spaces and signs included, with no key events. graph_ must
  // already be set, since it is dereferenced here.
  void Plot(const QString& across, const QString& upward) {
    graph_->Axis1Edit->setText(across);
    graph_->Axis2Edit->setText(upward);
    QTest::mouseClick(graph_->OKButton, Qt::LeftButton);
  }

  // Checks the input layout at its fixed size and places. The plot layout hides these controls and
  // moves the buttons, so this is run again after Next or a print to prove the layout was put back
  // in full.
  void ExpectInputLayout(const TGraphF& graph) const {
    EXPECT_EQ(graph.size(), QSize(409, 253));
    EXPECT_FALSE(graph.isMaximized());
    // The background of the input layout is the palette's button colour; the plot layout paints it
    // white.
    EXPECT_EQ(graph.Color(), graph.palette().color(QPalette::Button));
    const std::pair<QWidget*, QPoint> places[] = {
        {graph.Label1, {56, 48}},     {graph.Label2, {56, 88}},       {graph.Axis1Edit, {168, 48}},
        {graph.Axis2Edit, {168, 88}}, {graph.OKButton, {32, 152}},    {graph.NextButton, {160, 152}},
        {graph.ExitButton, {280, 152}},
    };
    for (const auto& [control, place] : places) {
      EXPECT_EQ(control->pos(), place) << control->objectName().toStdString();
      EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(graph.OKButton->isEnabled());
    EXPECT_FALSE(graph.NextButton->isEnabled());
    EXPECT_TRUE(graph.ExitButton->isEnabled());
    // Print is hidden in this layout but keeps the caption "Print", so a caption left from
    // printing would show up here.
    EXPECT_FALSE(graph.PrintButton->isVisible());
    EXPECT_EQ(graph.PrintButton->text(), QStringLiteral("Print"));
  }

  // The input controls are hidden, and Exit, Next and Print stand in a row from the origin, 75
  // pixels apart.
  void ExpectPlotLayout(const TGraphF& graph) const {
    for (QWidget* hidden : {static_cast<QWidget*>(graph.Label1), static_cast<QWidget*>(graph.Label2),
                            static_cast<QWidget*>(graph.Axis1Edit), static_cast<QWidget*>(graph.Axis2Edit),
                            static_cast<QWidget*>(graph.OKButton)})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(graph.ExitButton->pos(), QPoint(0, 0));
    EXPECT_EQ(graph.NextButton->pos(), QPoint(75, 0));
    EXPECT_EQ(graph.PrintButton->pos(), QPoint(150, 0));
    EXPECT_TRUE(graph.ExitButton->isVisible());
    EXPECT_TRUE(graph.NextButton->isVisible());
    EXPECT_TRUE(graph.PrintButton->isVisible());
    EXPECT_TRUE(graph.NextButton->isEnabled());
    EXPECT_EQ(graph.Color(), QColor(Qt::white));
    // Maximised: the frame fills the screen's available area.
    EXPECT_EQ(graph.frameGeometry(), graph.screen()->availableGeometry());
  }

  // Compares the four fields exactly, unlike Describe, and uses Describe only to print both states
  // on failure.
  void ExpectStateUnchanged(const plot::PlotState& before) const {
    const plot::PlotState& now = plotState_;
    EXPECT_TRUE(now.Scale == before.Scale && now.Dim1 == before.Dim1 && now.Dim2 == before.Dim2 &&
                now.DimLimit == before.DimLimit)
        << "was " << Describe(before) << ", now " << Describe(now);
  }

  // Members are destroyed in reverse order, so form_ goes before the plot state, input layout and
  // workspace it refers to. The scripted dialogs outlive it all.
  test_support::ScriptedDialogs dialogs_;
  test_support::TempDir dir_;
  std::unique_ptr<analysis::AnalysisWorkspace> workspace_ = std::make_unique<analysis::AnalysisWorkspace>();
  plot::PlotState plotState_;
  SavedInputLayout inputLayout_;
  std::unique_ptr<TForm1> form_;
  // Null until a test stores Open's result here; Plot and the layout checks dereference it.
  TGraphF* graph_ = nullptr;
};

// The primary screen's full geometry, not its available area. Window centres are compared to it
// within one pixel, Manhattan distance.
QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->geometry().center(); }

TEST_F(PlotWindowTest, TheDrawButtonOpensTheInputLayoutAtItsFixedPlaces) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);

  // Opening a plot window hides the analysis window.
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(graph_->isVisible());
  EXPECT_EQ(graph_->windowTitle(), QStringLiteral("Pair Comparison"));
  EXPECT_LE((graph_->frameGeometry().center() - ScreenCentre()).manhattanLength(), 1);
  EXPECT_EQ(graph_->Label1->Caption(), QStringLiteral("第１軸の次元 ="));
  EXPECT_EQ(graph_->Label2->Caption(), QStringLiteral("第２軸の次元 ="));
  EXPECT_EQ(graph_->Axis1Edit->text(), QStringLiteral("1"));
  EXPECT_EQ(graph_->Axis2Edit->text(), QStringLiteral("2"));
  EXPECT_EQ(graph_->Axis1Edit->size(), QSize(121, 24));
  EXPECT_EQ(graph_->OKButton->text(), QStringLiteral("OK"));
  EXPECT_EQ(graph_->NextButton->text(), QStringLiteral("Next"));
  EXPECT_EQ(graph_->ExitButton->text(), QStringLiteral("Exit"));
  // Print already has its plot place and size while hidden.
  EXPECT_EQ(graph_->PrintButton->geometry(), QRect(160, 192, 75, 25));
  ExpectInputLayout(*graph_);

  // Opening records the input layout in the shared SavedInputLayout, with the same numbers the
  // window shows, for Next to restore later.
  const SavedInputLayout& saved = inputLayout_;
  EXPECT_EQ(saved.Width, 409);
  EXPECT_EQ(saved.Height, 253);
  EXPECT_EQ(saved.Axis2Edit.Top, 88);
  EXPECT_EQ(saved.Axis2Edit.Left, 168);
  EXPECT_EQ(saved.ExitButton.Left, 280);
  EXPECT_EQ(saved.PrintCaption, QStringLiteral("Print"));

  // Tab: the two edits, OK and Exit (Next disabled, Print hidden), and round.
  graph_->Axis1Edit->setFocus();
  // Next is disabled and Print hidden, so focus skips both; the last step checks that Tab from
  // Exit wraps back to the first edit.
  for (const QWidget* expected : {static_cast<QWidget*>(graph_->Axis2Edit), static_cast<QWidget*>(graph_->OKButton),
                                  static_cast<QWidget*>(graph_->ExitButton), static_cast<QWidget*>(graph_->Axis1Edit)}) {
    // The key goes to whichever widget holds focus now, so each step moves on from the one before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST_F(PlotWindowTest, OKMaximisesAndDrawsDimensionOneAcrossAndTwoUpward) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  Plot(QStringLiteral("1"), QStringLiteral("2"));

  // Axes 1 and 2 are valid, so no error box is expected.
  EXPECT_TRUE(dialogs_.errors.empty());
  ExpectPlotLayout(*graph_);
  EXPECT_TRUE(graph_->NextButton->hasFocus());
  const plot::PlotState& state = plotState_;
  // The OK stores the scale, the two chosen dimensions and the limit of three kept dimensions in
  // the shared state.
  EXPECT_EQ(Describe(state), Describe(plot::PlotState{2, 1, 2, 3}));

  // What the window shows: the axes cross at the centre of the client area,
  // stimulus 1 (1, 0.5) lies right of and above it, outlined in black.
  const QImage shown = graph_->grab().toImage();
  // Recomputes the frame the window draws in from its current size, using half the height as the
  // radius basis, so the probes follow the maximised size on any screen.
  const plot::PlotGeometry frame = plot::PlotFrame(graph_->width(), graph_->height(), plot::RadiusBasis::HalfHeight);
  const int cx = frame.CenterX, cy = frame.CenterY, r = frame.Radius, u = frame.Unit;
  // Half a radius above the centre lies on the vertical axis.
  EXPECT_EQ(shown.pixelColor(cx, cy - r / 2), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(cx + r / 3, cy), QColor(Qt::black));
  // Two pixels above the horizontal axis is background, so the axis line is thinner than two
  // pixels there.
  EXPECT_EQ(shown.pixelColor(cx + r / 3, cy - 2), QColor(Qt::white));
  // The upward score 0.5 is passed to MapY negated, as -0.5, because screen y grows downward; 2 is
  // the scale, as in the state.
  const int x = plot::MapX(1, frame, 2), y = plot::MapY(-0.5L, frame, 2);
  bool outline = false;
  // The circle's left edge is one unit left of the centre; one pixel either side is allowed for
  // rounding.
  for (int dx = -1; dx <= 1; ++dx) outline |= shown.pixelColor(x - u + dx, y) == QColor(Qt::black);
  EXPECT_TRUE(outline) << "no circle at " << x - u << ", " << y;
  // Half a unit plus two pixels below the centre lies inside the circle and is white, so the
  // circle is outlined, not filled.
  EXPECT_EQ(shown.pixelColor(x, y + u / 2 + 2), QColor(Qt::white));
}

// Covering the window with another and then repainting must give the same image, so the plot is
// drawn again from the state on every paint rather than kept only on screen.
TEST_F(PlotWindowTest, ThePlotSurvivesARepaintOfTheWholeWindow) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  Plot(QStringLiteral("1"), QStringLiteral("2"));
  const QImage drawn = graph_->grab().toImage();

  QWidget cover;
  // The cover is a separate top-level window placed exactly over the plot window and activated, so
  // the plot window loses activation before it is repainted.
  cover.setGeometry(graph_->geometry());
  cover.show();
  cover.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&cover));
  cover.hide();
  graph_->repaint();

  EXPECT_EQ(graph_->grab().toImage(), drawn);
}

TEST_F(PlotWindowTest, NextGoesBackToTheInputLayoutWithTheEditsAsTyped) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  // The leading space in " 3" is accepted as dimension 3.
  Plot(QStringLiteral("2"), QStringLiteral(" 3"));
  QTest::mouseClick(graph_->NextButton, Qt::LeftButton);

  // Next returns to the input layout, centred again, with the first edit focused and both edits
  // left as typed, " 3" with its space included.
  ExpectInputLayout(*graph_);
  EXPECT_LE((graph_->frameGeometry().center() - ScreenCentre()).manhattanLength(), 1);
  EXPECT_TRUE(graph_->Axis1Edit->hasFocus());
  EXPECT_EQ(graph_->Axis1Edit->text(), QStringLiteral("2"));
  EXPECT_EQ(graph_->Axis2Edit->text(), QStringLiteral(" 3"));
  // Next does not change the state; it still holds the last plot's dimensions, 2 and 3.
  EXPECT_EQ(Describe(plotState_), Describe(plot::PlotState{2, 2, 3, 3}));

  // And round again.
  Plot(QStringLiteral("3"), QStringLiteral("1"));
  ExpectPlotLayout(*graph_);
  EXPECT_EQ(Describe(plotState_), Describe(plot::PlotState{2, 3, 1, 3}));
}

// dim1 and dim2 are the dimensions expected after the typed numbers are clamped into 1 to 3, the
// number of kept solutions; the texts themselves stay as typed.
struct ClampCase {
  const char* name;
  const char* across;
  const char* upward;
  std::int32_t dim1;
  std::int32_t dim2;
};

class PlotWindowClampTest : public PlotWindowTest,
                            public ::testing::WithParamInterface<test_support::NamedCase<ClampCase>> {};

// After Next the edits must still hold the raw texts, so clamping changes only the state, never
// the edits.
TEST_P(PlotWindowClampTest, PlotsTheClampedDimensionsAndKeepsTheTexts) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  Plot(QString::fromUtf8(GetParam().across), QString::fromUtf8(GetParam().upward));
  EXPECT_TRUE(dialogs_.errors.empty());
  ExpectPlotLayout(*graph_);
  EXPECT_EQ(Describe(plotState_), Describe(plot::PlotState{2, GetParam().dim1, GetParam().dim2, 3}));
  QTest::mouseClick(graph_->NextButton, Qt::LeftButton);
  EXPECT_EQ(graph_->Axis1Edit->text(), QString::fromUtf8(GetParam().across));
  EXPECT_EQ(graph_->Axis2Edit->text(), QString::fromUtf8(GetParam().upward));
}

// Worked cases: 7 is above 3 and plots dimension 3; 0 and -4 are below 1 and plot dimension 1. The
// same dimension may go on both axes, and "+1" and "  2" are read as 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Entries, PlotWindowClampTest,
    test_support::NamedCases({ClampCase{"SevenPlotsTheLastOfThreeKept", "7", "2", 3, 2},
                              ClampCase{"ZeroAndNegativePlotDimensionOne", "0", "-4", 1, 1},
                              ClampCase{"SameDimensionOnBothAxes", "3", "3", 3, 3},
                              ClampCase{"SignAndLeadingSpaces", "+1", "  2", 1, 2}}),
    test_support::CaseName);

// change is applied to the workspace before the second OK; message is the exact text the error box
// must show.
struct RefusedCase {
  const char* name;
  const char* across;
  const char* upward;
  std::function<void(analysis::AnalysisWorkspace&)> change;
  const char* message;
};

class PlotWindowRefusalTest : public PlotWindowTest,
                              public ::testing::WithParamInterface<test_support::NamedCase<RefusedCase>> {};

// A valid plot and Next come first, so the state is known before the refused OK.
TEST_P(PlotWindowRefusalTest, ShowsWhyAndReturnsToTheInputLayoutWithTheStateUnchanged) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  Plot(QStringLiteral("1"), QStringLiteral("2"));
  QTest::mouseClick(graph_->NextButton, Qt::LeftButton);
  // Snapshot taken after the valid plot and before the workspace change, so the refusal must leave
  // exactly this state.
  const plot::PlotState before = plotState_;
  // Changes to the workspace act on the next OK, because the window reads the same workspace the
  // fixture owns.
  GetParam().change(*workspace_);

  Plot(QString::fromUtf8(GetParam().across), QString::fromUtf8(GetParam().upward));

  // Exactly one box, titled with the running program's name.
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_EQ(dialogs_.errors[0].title, ProgramTitle);
  EXPECT_EQ(dialogs_.errors[0].text, QString::fromUtf8(GetParam().message));
  ExpectInputLayout(*graph_);
  EXPECT_EQ(graph_->Axis1Edit->text(), QString::fromUtf8(GetParam().across));
  EXPECT_EQ(graph_->Axis2Edit->text(), QString::fromUtf8(GetParam().upward));
  ExpectStateUnchanged(before);
}

// Refused cases: a trailing letter, an empty text, a full-width digit, and a number above 32 bits
// each fail as not an integer. No kept solution, or every stimulus score 0, refuses the plot even
// with valid axes.
INSTANTIATE_TEST_SUITE_P(
    Entries, PlotWindowRefusalTest,
    test_support::NamedCases({
        RefusedCase{"LetterInTheSecondAxis", "1", "2x", [](analysis::AnalysisWorkspace&) {},
                    "'2x' は整数ではありません."},
        RefusedCase{"EmptyFirstAxis", "", "2", [](analysis::AnalysisWorkspace&) {}, "'' は整数ではありません."},
        RefusedCase{"FullWidthDigit", "１", "2", [](analysis::AnalysisWorkspace&) {}, "'１' は整数ではありません."},
        RefusedCase{"BeyondThirtyTwoBits", "1", "4294967297", [](analysis::AnalysisWorkspace&) {},
                    "'4294967297' は整数ではありません."},
        RefusedCase{"NoKeptDimension", "1", "2", [](analysis::AnalysisWorkspace& w) { w.SolutionCount = 0; },
                    "描画できる次元がありません."},
        RefusedCase{"AllStimulusScoresZero", "1", "2",
                    [](analysis::AnalysisWorkspace& w) {
                              // Zeros the scores on all three dimensions, including those not
                              // plotted.
                              for (int i = 1; i <= 3; ++i)
                                for (int k = 1; k <= 3; ++k) w.StimulusScores(i, k) = 0;
                    },
                    "刺激の得点がすべて 0 なので描画できません."}}),
    test_support::CaseName);

// The first drawing takes the canvas's current pen, red here; a drawing after Next draws the
// stimuli in black, as the test name says the first drawing leaves it.
TEST_F(PlotWindowTest, ASecondOKDrawsTheStimuliInTheBlackTheFirstLeft) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  // As if the platform's pen started red: the first drawing takes it.
  graph_->GetCanvas().SetPenColor(Qt::red);
  Plot(QStringLiteral("1"), QStringLiteral("2"));
  const plot::PlotGeometry frame = plot::PlotFrame(graph_->width(), graph_->height(), plot::RadiusBasis::HalfHeight);
  // The lowest point of stimulus 2's circle at (-1, -1).
  const QPoint bottom(plot::MapX(-1, frame, 2), plot::MapY(1, frame, 2) + frame.Unit - 1);
  // Returns the first colour that is not white within one pixel above or below that point, or
  // white if the circle is not there.
  auto circleColour = [&] {
    const QImage shown = graph_->grab().toImage();
    for (int dy = -1; dy <= 1; ++dy)
      if (QColor c = shown.pixelColor(bottom.x(), bottom.y() + dy); c != QColor(Qt::white)) return c;
    return QColor(Qt::white);
  };
  EXPECT_EQ(circleColour(), QColor(Qt::red));

  QTest::mouseClick(graph_->NextButton, Qt::LeftButton);
  Plot(QStringLiteral("1"), QStringLiteral("2"));
  EXPECT_EQ(circleColour(), QColor(Qt::black));
}

// fromPlot picks whether Exit is clicked after a plot or straight from the input layout.
struct ExitCase {
  const char* name;
  bool fromPlot;
};

class PlotWindowExitTest : public PlotWindowTest,
                           public ::testing::WithParamInterface<test_support::NamedCase<ExitCase>> {};

// Both ways, Exit hides the plot window and brings back the analysis window, active, with its Exit
// button focused and the draw button still enabled.
TEST_P(PlotWindowExitTest, BringsBackTheAnalysisWindowWithItsExitButtonFocused) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  if (GetParam().fromPlot) Plot(QStringLiteral("1"), QStringLiteral("2"));
  QTest::mouseClick(graph_->ExitButton, Qt::LeftButton);

  EXPECT_FALSE(graph_->isVisible());
  EXPECT_TRUE(form_->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_TRUE(form_->ExitButton->hasFocus());
  EXPECT_TRUE(form_->PButton->isEnabled());
  EXPECT_TRUE(dialogs_.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlotWindowExitTest,
                         test_support::NamedCases({ExitCase{"FromTheInputLayout", false},
                                                   ExitCase{"FromThePlotLayout", true}}),
                         test_support::CaseName);

// Closing by the frame has the same effect as the Exit button.
TEST_F(PlotWindowTest, ClosingThePlotWindowByItsFrameReturnsToTheAnalysisWindow) {
  graph_ = Open();
  ASSERT_NE(graph_, nullptr);
  graph_->close();
  EXPECT_TRUE(form_->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_TRUE(form_->ExitButton->hasFocus());
}

// Each draw click opens a new plot window. The earlier one is only hidden, and its pointer is
// still read below.
TEST_F(PlotWindowTest, TheNextDrawClickOpensAFreshWindowAndKeepsTheOldOneHidden) {
  TGraphF* first = Open();
  ASSERT_NE(first, nullptr);
  graph_ = first;
  Plot(QStringLiteral("3"), QStringLiteral("1"));
  QTest::mouseClick(first->ExitButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));

  TGraphF* second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(form_->isVisible());
  // The new window starts from the default texts 1 and 2, not from the last plot's 3 and 1.
  EXPECT_EQ(second->Axis1Edit->text(), QStringLiteral("1"));
  EXPECT_EQ(second->Axis2Edit->text(), QStringLiteral("2"));
  ExpectInputLayout(*second);
  // The plot state stays as the last plot left it until the next OK.
  EXPECT_EQ(Describe(plotState_), Describe(plot::PlotState{2, 3, 1, 3}));
}

// Printing, answered by the test dialog as a person prints to a PDF file.
class PlotWindowPrintTest : public PlotWindowTest {
 protected:
  // Every print test starts from the plot of axes 1 and 2, the only layout that shows Print.
  void SetUp() override {
    PlotWindowTest::SetUp();
    graph_ = Open();
    ASSERT_NE(graph_, nullptr);
    Plot(QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_TRUE(graph_->PrintButton->isVisible());
  }
  // The answer is queued before the click so the scripted print dialog can take it. A file name
  // prints to that file; nullopt cancels.
  void Print(std::optional<QString> answer) {
    dialogs_.printAnswers.push_back(std::move(answer));
    QTest::mouseClick(graph_->PrintButton, Qt::LeftButton);
  }

  // What a poppler tool says of `file`, or nothing when it is not installed.
  static std::optional<QString> Tool(const QString& tool, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
  }
};

// Printing uses the stored plot state, so edits changed after the plot do not change the printed
// page.
TEST_F(PlotWindowPrintTest, PrintsOnePageOfTheLastPlotAndReturnsToTheInputLayout) {
  // The edits changed after the plot: printing does not look at them.
  graph_->Axis1Edit->setText(QStringLiteral("3"));
  graph_->Axis2Edit->setText(QStringLiteral("x"));
  const std::string pdf = dir_ / "plot.pdf";

  Print(QString::fromStdString(pdf));

  // gtest evaluates the streamed message only on failure, so errors[0] is read only when an error
  // exists.
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors[0].text.toStdString();
  EXPECT_EQ(dialogs_.printDialogs, 1);
  ExpectInputLayout(*graph_);
  // A finished print returns to the input layout and leaves the state of the last OK in place.
  EXPECT_EQ(Describe(plotState_), Describe(plot::PlotState{2, 1, 2, 3}));
  const std::string written = Read(pdf);
  // rfind from 0 is a starts-with check on the PDF header.
  ASSERT_EQ(written.rfind("%PDF-", 0), 0u) << written.substr(0, 20);
  // The folder's first entry is the PDF itself.
  EXPECT_EQ(std::filesystem::directory_iterator(dir_.path())->path().filename(), "plot.pdf");

  std::optional<QString> info = Tool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
  // The page checks need poppler's tools; without them the rest of the test is skipped, not
  // failed.
  if (!info) GTEST_SKIP() << "poppler's tools are not installed (scripts/setup.sh installs them)";
  EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("\nPages: +1\n")))) << info->toStdString();
  // The pair of the last OK: dimension 2 upward, dimension 1 turned.
  const QString text = *Tool(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
  // The last OK put dimension 2 on an axis; the 3 typed afterwards must not reach the page.
  EXPECT_TRUE(text.contains(QStringLiteral("第 2 次元"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("第 3 次元"))) << text.toStdString();
  for (const char* label : {"林", "梨", "桃", "01", "02"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(label))) << label << " not in " << text.toStdString();
}

// Cancelling writes no file, raises no error and keeps the plot layout with its Print button
// enabled and captioned as before.
TEST_F(PlotWindowPrintTest, ACancelledDialogPrintsNothingAndLeavesThePlotLayout) {
  Print(std::nullopt);

  EXPECT_EQ(dialogs_.printDialogs, 1);
  EXPECT_TRUE(dialogs_.errors.empty());
  ExpectPlotLayout(*graph_);
  EXPECT_EQ(graph_->PrintButton->text(), QStringLiteral("Print"));
  EXPECT_TRUE(graph_->PrintButton->isEnabled());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// A folder that does not exist makes the print fail with a file-name error. The window stays
// maximised and Print keeps its printing caption until Next.
TEST_F(PlotWindowPrintTest, AFailedPrintShowsItsErrorAndReadsPrintingUntilNext) {
  Print(QString::fromStdString(dir_ / "no/such/folder/plot.pdf"));

  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_EQ(dialogs_.errors[0].text, QStringLiteral("不正なファイル名です."));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_EQ(graph_->frameGeometry(), graph_->screen()->availableGeometry());
  EXPECT_TRUE(graph_->PrintButton->isVisible());
  EXPECT_EQ(graph_->PrintButton->text(), QStringLiteral("印刷中"));
  EXPECT_TRUE(graph_->NextButton->isEnabled());

  // No second print from the button while it reads so.
  QTest::mouseClick(graph_->PrintButton, Qt::LeftButton);
  EXPECT_EQ(dialogs_.printDialogs, 1);

  QTest::mouseClick(graph_->NextButton, Qt::LeftButton);
  ExpectInputLayout(*graph_);
}

// The printing caption must be painted, on a disabled button, before the page's file exists.
TEST_F(PlotWindowPrintTest, ThePrintingCaptionIsPaintedOnADisabledButtonBeforeThePageBegins) {
  struct Painted {
    QString caption;
    bool enabled;
    bool folderEmpty;
  };
  std::vector<Painted> painted;
  const std::string pdf = dir_ / "plot.pdf";
  // Each time the spy fires, it records the caption, whether the button is enabled, and whether
  // the folder is still empty.
  test_support::PaintSpy spy([&] {
    painted.push_back(
        {graph_->PrintButton->text(), graph_->PrintButton->isEnabled(), std::filesystem::is_empty(dir_.path())});
  });
  graph_->PrintButton->installEventFilter(&spy);

  Print(QString::fromStdString(pdf));
  // Removed before the checks so that later paints add nothing.
  graph_->PrintButton->removeEventFilter(&spy);

  // The first painting that reads "印刷中" comes before the page's file
  // exists, and shows the button disabled.
  auto printing = std::find_if(painted.begin(), painted.end(),
                               [](const Painted& p) { return p.caption == QStringLiteral("印刷中"); });
  ASSERT_NE(printing, painted.end());
  EXPECT_FALSE(printing->enabled);
  EXPECT_TRUE(printing->folderEmpty);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(dialogs_.printDialogs, 1);
}

// The dialog's default is the report's name with .pdf, in the report's folder.
TEST_F(PlotWindowPrintTest, TheDialogOffersAPdfBesideTheReportNamedAfterIt) {
  const std::string report = dir_ / "fruits-report.txt";
  form_->OutFlNmEdit->setText(QString::fromStdString(report));

  Print(std::nullopt);

  ASSERT_EQ(dialogs_.printDefaults.size(), 1u);
  EXPECT_EQ(dialogs_.printDefaults[0], QString::fromStdString(dir_ / "fruits-report.pdf"));
}

struct PrintFileCase {
  const char* name;
  const char* report;
  const char* offered;  // relative to the current folder unless absolute; "" for none
};

// Calls the name function directly, with no windows.
class PrintFileBesideReportTest : public test_support::NamedCaseTest<PrintFileCase> {};

TEST_P(PrintFileBesideReportTest, IsThePdfOfTheReportsNameInItsFolder) {
  const PrintFileCase& c = GetParam();
  const QString offered = QString::fromUtf8(c.offered);
  // The offered name is made absolute from the current folder unless it is empty or already
  // absolute.
  const QString expected =
      offered.isEmpty() || offered.startsWith(u'/') ? offered : QDir::current().absoluteFilePath(offered);
  EXPECT_EQ(PrintFileBesideReport(QString::fromUtf8(c.report)), expected);
}

// Only the last extension is replaced, a name without one gains .pdf, and both no report and "-"
// offer nothing.
INSTANTIATE_TEST_SUITE_P(
    Reports, PrintFileBesideReportTest,
    test_support::NamedCases<PrintFileCase>({
        {"AbsoluteNameKeepsItsFolder", "/srv/study/report.txt", "/srv/study/report.pdf"},
        {"RelativeNameIsTakenFromTheCurrentFolder", "out/report.txt", "out/report.pdf"},
        {"OnlyTheLastExtensionIsReplaced", "/srv/study.v2/fruits.2024.txt", "/srv/study.v2/fruits.2024.pdf"},
        {"ANameWithoutExtensionGainsOne", "/srv/study/report", "/srv/study/report.pdf"},
        {"JapaneseNamesStayAsTheyAre", "/srv/調査/報告.txt", "/srv/調査/報告.pdf"},
        {"NoReportOffersNothing", "", ""},
        {"StandardOutputOffersNothing", "-", ""},
    }),
    test_support::CaseName);

}  // namespace

}  // namespace kit::orvik
