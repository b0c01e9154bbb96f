// A whole import run (settings, destination tree, plan, the run folder by folder with its undo
// record) over camera-sized files, beside `cp -a` followed by `sync` of the same files (our
// copies are on disk when the run returns; cp leaves them in the page cache, so the fair
// comparison includes the sync):
//  - copy and move on one file system (the temporary folder);
//  - copy and move across two (from the shared-memory tmpfs, as from a card, to the temporary
//    folder);
//  - the undo of a move of every file (renames back).
// One folder per day over 20 days, names kept. TW_IMPORT_BENCH_FILES (default 1000) and
// TW_IMPORT_BENCH_MB (default 5) set the number and size of the files; TW_IMPORT_BENCH_DIR the
// disk folder (default: the temporary folder), TW_IMPORT_BENCH_CARD the other device (default
// /dev/shm).
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "common/bench_env.h"
#include "common/camera_files.h"
#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/import/import_plan.h"
#include "app/import/import_run.h"
#include "app/import/undo_record.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "platform/datetime.h"
#include "platform/registry_store.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

class SilentPrompter final : public TW_UserPrompter {
 public:
  void Message(Kind, const QString& text) override { qFatal("%s", qPrintable(text)); }
  Answer Question(const QString&, bool) override { return Answer::Yes; }
  Answer OkCancelQuestion(const QString&) override { return Answer::Ok; }
};

// The pictures of a folder as the grid shows them (all visible, none checked), for the
// planning and for the shell processor alike.
class BenchItems final : public TLumigridItemSource, public TTW_ImportItems {
 public:
  explicit BenchItems(const QString& folder) {
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
      auto item = std::make_unique<TThumbEx>();
      item->SetFileName(it.next());
      item->FileDate = tw::FileDate(item->FileName_Full);
      visible_.push_back(item.get());
      owned_.push_back(std::move(item));
    }
  }
  int ItemCount() const override { return int(visible_.size()); }
  const QList<TThumbEx*>& VisibleItems() const override { return visible_; }
  const QList<TThumbEx*>& SelectedItems() const override { return none_; }
  const QList<TThumbEx*>& CheckedItems() const override { return none_; }
  const QList<TThumbEx*>& RotationMarkedItems() const override { return none_; }
  qsizetype AllItemsIndexOf(const TThumbEx* item) const override {
    return visible_.indexOf(const_cast<TThumbEx*>(item));
  }
  TThumbEx* FindVisibleItem(const QString& name) const override {
    auto found = byName_.find(name);
    if (found == byName_.end() || (*found)->FileName_Full != name) {
      byName_.clear();
      for (TThumbEx* item : visible_) byName_.insert(item->FileName_Full, item);
      found = byName_.find(name);
    }
    return found != byName_.end() ? *found : nullptr;
  }

 private:
  std::vector<std::unique_ptr<TThumbEx>> owned_;
  QList<TThumbEx*> visible_, none_;
  mutable QHash<QString, TThumbEx*> byName_;  // names change as files move: rebuilt on a miss
};

struct Corpus {
  std::unique_ptr<QTemporaryDir> root;
  QString source;
  int files = 0;
  qint64 bytes = 0;
};

// N pictures (JPEG markers around pseudo-random bytes) in a card folder under Base.
Corpus MakeCorpus(const QString& base) {
  Corpus c;
  c.root = std::make_unique<QTemporaryDir>(base + "/tw-import-bench-XXXXXX");
  if (!c.root->isValid()) qFatal("cannot make a folder in %s", qPrintable(base));
  c.source = c.root->path() + "/DCIM/100CAMERA";
  QDir().mkpath(c.source);
  c.files = EnvInt("TW_IMPORT_BENCH_FILES", 1000);
  c.bytes = WriteCameraFiles(c.source, c.files, qint64(EnvInt("TW_IMPORT_BENCH_MB", 5)) * 1024 * 1024);
  return c;
}

QString DiskBase() { return qEnvironmentVariable("TW_IMPORT_BENCH_DIR", QDir::tempPath()); }
QString CardBase() { return qEnvironmentVariable("TW_IMPORT_BENCH_CARD", "/dev/shm"); }

Corpus& OnDisk() {
  static Corpus c = MakeCorpus(DiskBase());
  return c;
}
Corpus& OnCard() {
  static Corpus c = MakeCorpus(CardBase());
  return c;
}

// The settings, the planning and the run of one import of Source into Dest.
struct Import {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  SilentPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  BenchItems items;
  TTW_Folders_Manager manager{observer};
  TLumigridShellProcessor shell{&items};
  TTW_UndoRecord undo;

  Import(const QString& source, const QString& dest, bool move) : items(source) {
    observer.NotifyEnabled = false;
    observer.ShowCheckBoxes = false;
    observer.ImportMode = move ? 0 : 1;
    observer.SetDestPath(dest);
    observer.SetDivideTree(true);
    TLG_Shell_FolderRenameFormat folder = FactoryFolderRenameFormat();
    folder.RenameOptions = 1;
    folder.UseExif = false;
    folder.Subject = QStringLiteral("Trip");
    observer.SetFolderFormat(folder);
    observer.SetPickMode(8);  // one folder per day, file dates
    observer.SetFileFormat(FactoryFileRenameFormat());
    manager.Browser = &items;
  }

  int Run() {
    manager.BuildDestinationTree();
    const TTW_ImportPlan plan = BuildImportPlan(observer, manager.Folders);
    TTW_ImportRun run(observer, shell, undo, prompter);
    return run.Execute(plan).Imported();
  }
};

void Report(benchmark::State& state, const Corpus& c) { ReportFileRate(state, c.files, c.bytes); }

void Forget(const QString& folder) {
  QDir(folder).removeRecursively();
  QProcess::execute(QStringLiteral("sync"), {});
}

// Moves every file under `from` back into `to` by plain renames (same device) or a copy (the
// benchmark's own tidying, outside the timing).
void PutBack(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString back = to + u'/' + it.fileName();
    if (!QFile::rename(path, back) && !(QFile::copy(path, back) && QFile::remove(path)))
      qFatal("cannot put %s back", qPrintable(path));
  }
  QDir(from).removeRecursively();
  QProcess::execute(QStringLiteral("sync"), {});
}

void RunImport(benchmark::State& state, Corpus& c, bool move) {
  const QString dest = OnDisk().root->path() + "/imported";
  for (auto _ : state) {
    Import import(c.source, dest, move);
    if (import.Run() != c.files) qFatal("import incomplete");
    state.PauseTiming();
    if (move)
      PutBack(dest, c.source);
    else
      Forget(dest);
    state.ResumeTiming();
  }
  Report(state, c);
}

void BM_ImportCopyOneFileSystem(benchmark::State& state) { RunImport(state, OnDisk(), false); }
void BM_ImportCopyAcrossDevices(benchmark::State& state) { RunImport(state, OnCard(), false); }
void BM_ImportMoveOneFileSystem(benchmark::State& state) { RunImport(state, OnDisk(), true); }
void BM_ImportMoveAcrossDevices(benchmark::State& state) { RunImport(state, OnCard(), true); }

void RunCpA(benchmark::State& state, Corpus& c) {
  const QString target = OnDisk().root->path() + "/cp-copy";
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), c.source, target}) != 0)
      qFatal("cp failed");
    QProcess::execute(QStringLiteral("sync"), {});
    state.PauseTiming();
    Forget(target);
    state.ResumeTiming();
  }
  Report(state, c);
}
void BM_CpAThenSyncOneFileSystem(benchmark::State& state) { RunCpA(state, OnDisk()); }
void BM_CpAThenSyncAcrossDevices(benchmark::State& state) { RunCpA(state, OnCard()); }

void BM_UndoOfMoves(benchmark::State& state) {
  Corpus& c = OnDisk();
  const QString dest = c.root->path() + "/imported";
  for (auto _ : state) {
    state.PauseTiming();
    Import import(c.source, dest, true);
    if (import.Run() != c.files) qFatal("import incomplete");
    state.ResumeTiming();
    const tw::FileJobReport report = import.undo.UndoImport({}, {});
    if (report.DoneCount() != c.files) qFatal("undo incomplete");
    state.PauseTiming();
    Forget(dest);
    state.ResumeTiming();
  }
  Report(state, c);
}

BENCHMARK(BM_ImportCopyOneFileSystem)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CpAThenSyncOneFileSystem)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportCopyAcrossDevices)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CpAThenSyncAcrossDevices)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ImportMoveOneFileSystem)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportMoveAcrossDevices)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UndoOfMoves)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
