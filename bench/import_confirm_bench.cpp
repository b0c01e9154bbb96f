// The import confirmation for 10,000 checked pictures: the destination tree, the counts, the
// explanation and example lines (BuildConfirmText), and the per-folder plan built from the same
// tree. Items span ten years of dates in display order, one folder per day (the factory style).
#include <benchmark/benchmark.h>

#include <memory>

#include "common/import_planning.h"
#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/import/import_plan.h"
#include "app/import/import_texts.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "platform/datetime.h"
#include "thumbs/core/lumigrid_item_lists.h"

namespace {

// 10,000 pictures about 9 hours apart.
struct Planning : ImportPlanningObjects {
  explicit Planning(int count) { AddCard(count, tw::EncodeDateTime(2010, 1, 1, 9), 0.37); }
};

void BM_BuildConfirmText(benchmark::State& state) {
  Planning p(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BuildConfirmText(p.observer, p.manager));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["folders"] = p.manager.FilledFolderCount();
}
BENCHMARK(BM_BuildConfirmText)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildImportPlan(benchmark::State& state) {
  Planning p(int(state.range(0)));
  for (auto _ : state) {
    p.manager.BuildDestinationTree();
    benchmark::DoNotOptimize(BuildImportPlan(p.observer, p.manager.Folders));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildImportPlan)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
