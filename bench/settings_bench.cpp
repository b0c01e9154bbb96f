// The settings store on a real file (WAL, synchronous NORMAL): saving and loading the 24 naming
// parameters, saving all 50 presets in one transaction (and, for comparison, one transaction per
// preset), loading every preset by name, and saving and loading the whole settings object (the
// window's save at exit and load at its first show).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "app/engine/engine.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"

namespace {

class SilentPrompter final : public TW_UserPrompter {
 public:
  void Message(Kind, const QString&) override {}
  Answer Question(const QString&, bool) override { return Answer::Yes; }
  Answer OkCancelQuestion(const QString&) override { return Answer::Ok; }
};

struct Settings {
  QTemporaryDir dir;
  std::unique_ptr<tw::RegistryStore> store;
  std::unique_ptr<TW_Registry> reg;
  SilentPrompter prompter;
  std::unique_ptr<TTW_Engine> engine;

  Settings() {
    store = std::make_unique<tw::RegistryStore>(dir.path() + "/registry.sqlite");
    reg = std::make_unique<TW_Registry>(*store);
    engine = std::make_unique<TTW_Engine>(*reg, prompter);
    TLG_Shell_FileRenameFormat file = FactoryFileRenameFormat();
    file.RenameOptions = 0;
    engine->Params.SetFileFormat(file);
    engine->Params.SetFolderFormat(FactoryFolderRenameFormat());
    engine->Params.SetAuthor("Ann Example");
    engine->Params.SetMinorSubject("Beach");
  }

  void StoreAllPresets() {
    TW_Registry::Transaction tx(*reg, "Engine Presets");
    for (int n = 1; n <= engine->MaxPresets; ++n)
      engine->StorePreset(engine->PresetKey(n), QString("Preset %1").arg(n));
    tx.Commit();
  }
};

void BM_SaveParams(benchmark::State& state) {
  Settings s;
  for (auto _ : state) s.engine->SaveParams("TTW_Observer", "");
  state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_SaveParams)->Unit(benchmark::kMicrosecond);

void BM_LoadParams(benchmark::State& state) {
  Settings s;
  s.engine->SaveParams("TTW_Observer", "");
  for (auto _ : state) s.engine->LoadParams("TTW_Observer", "");
  state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_LoadParams)->Unit(benchmark::kMicrosecond);

// All 50 presets (25 values each) in one transaction: the way a full save runs.
void BM_SaveAllPresetsOneTransaction(benchmark::State& state) {
  Settings s;
  for (auto _ : state) s.StoreAllPresets();
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_SaveAllPresetsOneTransaction)->Unit(benchmark::kMillisecond);

// The same with one transaction per preset, to show what the single transaction saves.
void BM_SaveAllPresetsTransactionEach(benchmark::State& state) {
  Settings s;
  for (auto _ : state)
    for (int n = 1; n <= s.engine->MaxPresets; ++n)
      s.engine->StorePreset(s.engine->PresetKey(n), QString("Preset %1").arg(n));
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_SaveAllPresetsTransactionEach)->Unit(benchmark::kMillisecond);

// Every preset loaded by its name (each look-up walks the slots, as the preset list does).
void BM_LoadAllPresets(benchmark::State& state) {
  Settings s;
  s.StoreAllPresets();
  for (auto _ : state)
    for (int n = 1; n <= s.engine->MaxPresets; ++n)
      benchmark::DoNotOptimize(s.engine->LoadPreset(QString("preset %1").arg(n)).ok());
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_LoadAllPresets)->Unit(benchmark::kMillisecond);

void BM_PresetNames(benchmark::State& state) {
  Settings s;
  s.StoreAllPresets();
  QStringList names;
  for (auto _ : state) s.engine->GetPresetNames(names);
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_PresetNames)->Unit(benchmark::kMicrosecond);

// The whole settings object with 10 custom formats and 20 filter extensions: about 140 values.
void SetUpObserver(TTW_Observer& Observer) {
  for (int i = 0; i < 10; ++i) Observer.AddCustomFormat(QString("Format %1").arg(i), QString("x%1").arg(i));
  for (int i = 0; i < 20; ++i) Observer.Filter.AddFormat(QString("e%1").arg(i));
}

void BM_SaveObserver(benchmark::State& state) {
  Settings s;
  TTW_Observer observer(*s.engine);
  SetUpObserver(observer);
  for (auto _ : state) observer.SaveToRegistry();
}
BENCHMARK(BM_SaveObserver)->Unit(benchmark::kMillisecond);

void BM_LoadObserver(benchmark::State& state) {
  Settings s;
  TTW_Observer observer(*s.engine);
  SetUpObserver(observer);
  observer.SaveToRegistry();
  observer.NotifyEnabled = false;
  for (auto _ : state) observer.LoadFromRegistry();
}
BENCHMARK(BM_LoadObserver)->Unit(benchmark::kMillisecond);

}  // namespace
