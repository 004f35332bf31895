// The graph window's plot: 8 series of 100,000 points each rendered into one
// 800 x 500 off-screen image, against drawing the same points as plain
// QPainter polylines on the same image (counters: both times in ms and their
// ratio; goal: within 2), and a mouse-move repaint, which copies the
// rendered image and adds the tracking cross without rendering again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <QPainter>
#include <QPolygon>

#include "common/presentation/graph_engine.h"
#include "console/information/graph_plot.h"
#include "bench/offscreen_application.h"

namespace {

constexpr int kSeries = 8;
constexpr int kPoints = 100000;
constexpr int kWidth = 800;
constexpr int kHeight = 500;

std::vector<std::unique_ptr<qv::GraphEngine>> MakeSeries() {
  std::vector<std::unique_ptr<qv::GraphEngine>> graphs;
  for (int s = 0; s < kSeries; ++s) {
    auto g = std::make_unique<qv::GraphEngine>();
    auto& points = g->MutablePoints();
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      points.push_back({i / 100.0, 50.0 + 40.0 * std::sin(i / (500.0 + 50.0 * s)) + (i * 7919 % 13), 0, 0, 0});
    }
    g->SetPointRange(0, 0);
    g->SetVisible(true);
    g->SetSelected(s == 0);
    g->SetColour(s == 0 ? 0 : qv::GraphPlot::kPalette[s - 1]);
    graphs.push_back(std::move(g));
  }
  return graphs;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_RenderEightSeries(benchmark::State& state) {
  qv::testing::OffscreenApplication();
  auto owned = MakeSeries();
  std::vector<qv::GraphEngine*> graphs;
  for (auto& g : owned) graphs.push_back(g.get());
  qv::GraphPlot plot;
  plot.Render(graphs, graphs[0], kWidth, kHeight);
  plot.Render(graphs, graphs[0], kWidth, kHeight);

  double renderMs = 0.0;
  double polylineMs = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plot.MarkDirty();
    plot.Render(graphs, graphs[0], kWidth, kHeight);
    renderMs += Milliseconds(std::chrono::steady_clock::now() - start);

    // The same points, already laid out, as one polyline per series.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(qv::GraphPlot::kBackgroundColour));
    start = std::chrono::steady_clock::now();
    {
      QPainter painter(&image);
      for (const qv::GraphEngine* g : graphs) {
        QPolygon line;
        line.reserve(kPoints);
        for (const auto& p : g->Points()) line.append(QPoint(plot.ScreenX(p.pixelX), plot.ScreenY(p.pixelY)));
        painter.setPen(qv::GraphPlot::GraphColour(g->Colour()));
        painter.drawPolyline(line);
      }
    }
    polylineMs += Milliseconds(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(image.bits());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["render_ms"] = renderMs / n;
  state.counters["polyline_ms"] = polylineMs / n;
  state.counters["ratio"] = polylineMs > 0.0 ? renderMs / polylineMs : 0.0;
}
BENCHMARK(BM_RenderEightSeries)->Unit(benchmark::kMillisecond);

void BM_MouseMoveRepaint(benchmark::State& state) {
  qv::testing::OffscreenApplication();
  auto owned = MakeSeries();
  std::vector<qv::GraphEngine*> graphs;
  for (auto& g : owned) graphs.push_back(g.get());
  graphs[0]->SetTracking(true);
  qv::GraphPlot plot;
  // The first layout may move the label margin once.
  plot.Render(graphs, graphs[0], kWidth, kHeight);
  plot.Render(graphs, graphs[0], kWidth, kHeight);
  QImage screen(kWidth, kHeight, QImage::Format_RGB32);
  int x = 0;
  int renders = 0;
  for (auto _ : state) {
    x = (x + 7) % kWidth;
    plot.TrackMouse(*graphs[0], x, kHeight / 2);
    renders += plot.Render(graphs, graphs[0], kWidth, kHeight) ? 1 : 0;
    QPainter painter(&screen);
    painter.drawImage(0, 0, plot.Image());
    benchmark::DoNotOptimize(plot.DrawTrackingCross(painter, *graphs[0]));
  }
  state.counters["renders"] = renders;
}
BENCHMARK(BM_MouseMoveRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
