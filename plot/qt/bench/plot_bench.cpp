#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <memory>

#include "plot/draw_plot.h"
#include "plot/qt/canvas_plot_surface.h"
#include "plot/qt/page_plot_surface.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/form.h"

// One whole drawing of the largest study (20 stimuli, 50 subjects) on a
// 1920 x 1080 image through the Qt canvas, the turned caption included, as a
// maximised window makes it; and on a PDF page.

namespace {

std::unique_ptr<kit::analysis::AnalysisWorkspace> LargestStudy() {
  auto workspace = std::make_unique<kit::analysis::AnalysisWorkspace>();
  workspace->StimulusCount = kit::analysis::MaxStimuli;
  workspace->SubjectCount = kit::analysis::MaxSubjects;
  workspace->SolutionCount = 3;
  // Scores spread over the square by a fixed rule; labels are full-width
  // Shift-JIS digits for stimuli and two ASCII digits for subjects.
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= kit::analysis::MaxStimuli; ++i)
      workspace->StimulusScores(i, k) = static_cast<long double>((i * 7 + k * 3) % 17 - 8) / 8;
    for (int s = 1; s <= kit::analysis::MaxSubjects; ++s)
      workspace->SubjectScores(s, k) = static_cast<long double>((s * 11 + k * 5) % 23 - 11) / 9;
  }
  for (int i = 1; i <= kit::analysis::MaxStimuli; ++i)
    workspace->StimulusLabels(i) = kit::analysis::ShortLabel{2, {'\x82', static_cast<char>(0x4F + i % 10)}};
  for (int s = 1; s <= kit::analysis::MaxSubjects; ++s)
    workspace->SubjectLabels(s) =
        kit::analysis::ShortLabel{2, {static_cast<char>('0' + s / 10), static_cast<char>('0' + s % 10)}};
  return workspace;
}

void DrawOnFullHdImage(benchmark::State& benchmarkState) {
  auto workspace = LargestStudy();
  kit::plot::PlotState state;
  state.DimLimit = workspace->SolutionCount;
  state.Dim1 = kit::plot::ClampAxisNumber(1, state.DimLimit);
  state.Dim2 = kit::plot::ClampAxisNumber(2, state.DimLimit);
  state.Scale = kit::plot::ComputePlotScale(*workspace);
  QImage image(1920, 1080, QImage::Format_RGB32);
  kit::toolkit::Canvas canvas(&image);
  kit::plot::CanvasPlotSurface surface(canvas);
  for (auto _ : benchmarkState) {
    image.fill(Qt::white);
    kit::plot::PlotGeometry geometry =
        kit::plot::MakePlotGeometry(surface, image.width(), image.height(), kit::plot::RadiusBasis::HalfHeight);
    kit::plot::DrawPlot(surface, geometry, state, *workspace, 1, nullptr);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(DrawOnFullHdImage)->Unit(benchmark::kMillisecond);

// The same on a shown window's canvas, which asks for a repaint after every
// operation; the repaint itself is left to the event loop.
void DrawOnShownWindow(benchmark::State& benchmarkState) {
  auto workspace = LargestStudy();
  kit::plot::PlotState state;
  state.DimLimit = workspace->SolutionCount;
  state.Dim1 = 1;
  state.Dim2 = 2;
  state.Scale = kit::plot::ComputePlotScale(*workspace);
  kit::toolkit::Form form;
  form.SetBounds(0, 0, 1920, 1080);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) benchmarkState.SkipWithError("window not shown");
  kit::plot::CanvasPlotSurface surface(form.GetCanvas());
  for (auto _ : benchmarkState) {
    form.SetColor(Qt::white);
    kit::plot::PlotGeometry geometry =
        kit::plot::MakePlotGeometry(surface, form.width(), form.height(), kit::plot::RadiusBasis::HalfHeight);
    kit::plot::DrawPlot(surface, geometry, state, *workspace, 1, [&] { form.Update(); });
    form.Update();
  }
}
BENCHMARK(DrawOnShownWindow)->Unit(benchmark::kMillisecond);

// The same study on one A4 page at 1200 dpi into a PDF in memory, as the
// printer and the PDF export draw it: the turned caption alone is some
// 800 000 pixels there, turned and embedded as one image.
void DrawPdfPage(benchmark::State& benchmarkState) {
  auto workspace = LargestStudy();
  const kit::plot::PlotState state = kit::plot::RequestedPlotState(*workspace, 1, 2);
  for (auto _ : benchmarkState) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    QPainter painter(&writer);
    kit::plot::DrawPlotOnPage(painter, writer.width(), writer.height(), state, *workspace);
    painter.end();
    benchmark::DoNotOptimize(bytes.size());
  }
}
BENCHMARK(DrawPdfPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  kit::toolkit::RegisterFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
