// Importing preset files that are far larger than any real one but under the reader's size cap:
// many empty sections, and one section of many entries that name no parameter. The import's
// cost should grow with the file's size, not with its square (Arg = number of sections or
// entries).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/engine/engine.h"
#include "common/silent_ui_services.h"
#include "app/engine/ini_file.h"
#include "app/settings/registry.h"

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
  const QString path = dir.path() + "/big.twi";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
    return {};
  return path;
}

void ImportFile(benchmark::State& state, const QByteArray& text) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, text);
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  SilentUiServices prompter(TW_UserPrompter::Answer::Yes);
  TTW_Engine engine(reg, prompter);
  for (auto _ : state) {
    TW_IniFile ini(path);
    const tw::Status loaded = ini.Load();
    benchmark::DoNotOptimize(loaded.ok() ? engine.ImportPreset(QString(), ini).ok() : false);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["file_KiB"] = double(text.size()) / 1024;
}

// "[S1]\n[S2]\n..." and the parameters last: the first section is empty.
void BM_ImportManyEmptySections(benchmark::State& state) {
  QByteArray text;
  for (int n = 0; n < state.range(0); ++n) text += "[S" + QByteArray::number(n) + "]\n";
  text += "[Temp]\nParams_Files_Author=Ann\n";
  ImportFile(state, text);
}
BENCHMARK(BM_ImportManyEmptySections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One section: many entries that name no parameter, then the author.
void BM_ImportManyUnknownEntries(benchmark::State& state) {
  QByteArray text = "[Temp]\n";
  for (int n = 0; n < state.range(0); ++n) text += "k" + QByteArray::number(n) + "=v\n";
  text += "Params_Files_Author=Ann\n";
  ImportFile(state, text);
}
BENCHMARK(BM_ImportManyUnknownEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
