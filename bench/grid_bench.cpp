// Speed of the thumbnail grid with many items: relayout, drawing one screen, scrolling by a
// page, selecting every item and rebuilding the visible list by a file mask. Run with 1,000,
// 10,000 and 100,000 items: relayout, drawing and scrolling must stay flat (only the items in
// view are drawn); select-all and the filter are linear in the item count.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>

#include <map>
#include <memory>

#include "thumbs/ui/lumigrid.h"

namespace {

// One grid per item count, built once: 1000 x 700 pixels, 8-point captions, check boxes.
TLumigrid& GridOf(int Count) {
  static std::map<int, std::unique_ptr<TLumigrid>> grids;
  auto& g = grids[Count];
  if (!g) {
    g = std::make_unique<TLumigrid>();
    QFont f = g->font();
    f.setPointSize(8);
    g->setFont(f);
    g->resize(1000, 700);
    g->SetShowCaptions(true);
    g->SetShowCheckBoxes(true);
    g->SetMultiSelect(true);
    g->SetDisplayMethod(tw::ResampleFilter::Nearest);
    QImage thumb(100, 75, QImage::Format_RGB888);
    thumb.fill(QColor(90, 140, 200));
    g->BeginUpdate();
    for (int i = 0; i < Count; ++i) {
      TThumbEx* item = g->AddItem(true, false);
      item->SetFileName(QStringLiteral("/pics/img%1.%2").arg(i).arg(i % 2 ? "jpg" : "png"));
      item->Bitmap = thumb;  // shared pixels: the bench measures the grid, not memory
      item->BuildCaptions();
    }
    g->EndUpdate();
    g->Relayout(true);
  }
  return *g;
}

void BM_RelayoutOnly(benchmark::State& State) {
  TLumigrid& g = GridOf(int(State.range(0)));
  for (auto _ : State) g.Relayout(false);
}

void BM_RepaintOneScreen(benchmark::State& State) {
  TLumigrid& g = GridOf(int(State.range(0)));
  for (auto _ : State) g.Relayout(true);
  State.counters["drawn"] = g.LastDrawnCount();
}

void BM_ScrollOnePage(benchmark::State& State) {
  TLumigrid& g = GridOf(int(State.range(0)));
  g.ScrollTo(g.BarSetup().Min);
  for (auto _ : State) {
    const int before = g.ScrollBar()->value();
    g.ScrollTo(double(before) + g.BarSetup().LargeStep);
    if (g.ScrollBar()->value() == before) g.ScrollTo(g.BarSetup().Min);  // wrapped at the end
  }
  State.counters["drawn"] = g.LastDrawnCount();
}

void BM_SelectAll(benchmark::State& State) {
  TLumigrid& g = GridOf(int(State.range(0)));
  for (auto _ : State) {
    g.SelectAll();
    State.PauseTiming();
    g.ClearSelection();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_FilterRebuild(benchmark::State& State) {
  TLumigrid& g = GridOf(int(State.range(0)));
  bool half = false;
  for (auto _ : State) {
    half = !half;
    g.SetFilter(half ? QStringLiteral("*.jpg") : QStringLiteral("*.*"));
  }
  g.SetFilter(QStringLiteral("*.*"));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

#define TW_GRID_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RelayoutOnly)->TW_GRID_SIZES;
BENCHMARK(BM_RepaintOneScreen)->TW_GRID_SIZES;
BENCHMARK(BM_ScrollOnePage)->TW_GRID_SIZES;
BENCHMARK(BM_SelectAll)->TW_GRID_SIZES;
BENCHMARK(BM_FilterRebuild)->TW_GRID_SIZES;

}  // namespace
