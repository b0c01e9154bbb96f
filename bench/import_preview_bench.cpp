// Rebuilding the import preview for 10,000 checked pictures over three years: the destination
// nodes (BuildDestinationTree), the preview tree with its names, and filling the frame's tree
// view. Factory folder style (one folder per day, by date) with the tree divided into year,
// month and day, and date-time file names, so every picture is named from its date.
#include <benchmark/benchmark.h>

#include <QTreeWidget>

#include "common/import_planning.h"
#include "app/engine/engine.h"
#include "app/frames/import_preview_frame.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/import/import_preview_tree.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "platform/datetime.h"
#include "thumbs/core/lumigrid_item_lists.h"

namespace {

struct Preview : ImportPlanningObjects {
  explicit Preview(int count) {
    observer.SetDivideTree(true);
    TLG_Shell_FileRenameFormat file = FactoryFileRenameFormat();
    file.RenameOptions = 1;
    file.DateFormat = "YYYY?MM?DD";
    file.TimeFormat = "HH?NN?SS";
    file.SepDate = file.SepTime = "-";
    file.SepMain = "_";
    file.UseExif = true;
    observer.SetFileFormat(file);
    // Three years: 10,000 pictures about 2.6 hours apart.
    AddCard(count, tw::EncodeDateTime(2019, 1, 1, 9), 3 * 365.0 / count);
  }

  TTW_ImportPreviewTree Build() {
    manager.BuildDestinationTree();
    return BuildImportPreviewTreeOf(observer, manager.Folders, lists.VisibleItems(),
                                    [](int) {});
  }
};

// The part the import confirmation pays as well: the destination nodes alone.
void BM_BuildDestinationTreeOnly(benchmark::State& state) {
  Preview p(int(state.range(0)));
  for (auto _ : state) {
    p.manager.BuildDestinationTree();
    benchmark::DoNotOptimize(p.manager.Folders.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["folders"] = double(p.manager.Folders.size());
}
BENCHMARK(BM_BuildDestinationTreeOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildImportPreviewTree(benchmark::State& state) {
  Preview p(int(state.range(0)));
  int nodes = 0;
  for (auto _ : state) {
    const TTW_ImportPreviewTree tree = p.Build();
    nodes = int(tree.Nodes.size());
    benchmark::DoNotOptimize(tree.Nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_BuildImportPreviewTree)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole rebuild the main window runs on a settings change: nodes, tree and tree view.
void BM_RebuildImportPreviewFrame(benchmark::State& state) {
  Preview p(int(state.range(0)));
  TTw_ImportPreviewFrame frame;
  frame.resize(320, 392);
  frame.show();
  for (auto _ : state) {
    frame.ShowTree(p.Build());
    benchmark::DoNotOptimize(frame.TreeView1()->topLevelItemCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildImportPreviewFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
