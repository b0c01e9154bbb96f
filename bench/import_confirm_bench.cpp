// The import confirmation for 10,000 checked pictures: the destination tree, the counts, the
// explanation and example lines (BuildConfirmText), and the per-folder plan built from the same
// tree. Items span ten years of dates in display order, one folder per day (the factory style).
#include <benchmark/benchmark.h>

#include <memory>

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

class SilentPrompter final : public TW_UserPrompter {
 public:
  void Message(Kind, const QString&) override {}
  Answer Question(const QString&, bool) override { return Answer::Yes; }
};

struct Planning {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  SilentPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  TLumigridItemLists lists;
  TTW_ItemListsImportItems items{lists};
  TTW_Folders_Manager manager{observer};

  explicit Planning(int count) {
    observer.NotifyEnabled = false;
    observer.ShowCheckBoxes = true;
    observer.SetDestPath("/photos/sorted");
    TLG_Shell_FolderRenameFormat folder = FactoryFolderRenameFormat();
    folder.UseExif = true;
    observer.SetFolderFormat(folder);
    observer.SetPickMode(15);
    manager.Browser = &items;
    const TDateTime first = tw::EncodeDateTime(2010, 1, 1, 9);
    for (int i = 0; i < count; ++i) {
      TThumbEx t;
      t.Owner = &lists;
      t.SetFileName(QString("/card/DCIM/100CAM/IMG_%1.JPG").arg(i, 5, 10, QChar('0')));
      t.FileDate = first + i * 0.37;
      t.ExifFileDate = first + i * 0.37;
      lists.AddItem(t, true, true);
    }
  }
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
