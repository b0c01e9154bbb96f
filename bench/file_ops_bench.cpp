// Import speed of the file operations on camera-sized files, next to the system's own tools on
// the same disk:
//  - copying N pictures into a dated tree (one folder per day, type sub-folders) with the
//    processor's safe copy (temporary files, times kept, synced in batches, no-replace
//    renames, each folder synced);
//  - a plain `cp -r` of the same files, and `cp -r` followed by `sync` (our copies are on disk
//    when the job returns, cp leaves the data in the page cache: the fair comparison is the
//    second);
//  - moving N pictures into a dated tree on the same file system (renames only).
// The files are generated once: JPEG markers around pseudo-random bytes, dated over 20 days.
// TW_BENCH_FILES (default 1000) and TW_BENCH_MB (default 5) set their number and size;
// TW_BENCH_DIR the folder they are made in (default: the system's temporary folder).
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "common/bench_env.h"
#include "common/camera_files.h"
#include "platform/datetime.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

// The pictures of one folder as a grid would show them: every item visible, none selected.
class BenchGrid final : public TLumigridItemSource {
 public:
  explicit BenchGrid(const QString& folder) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      auto item = std::make_unique<TThumbEx>();
      item->SetFileName(it.next());
      item->FileDate = tw::FileDate(item->FileName_Full);
      item->Selected = item->Checked = false;
      visible_.push_back(item.get());
      owned_.push_back(std::move(item));
    }
  }
  qsizetype Count() const { return visible_.size(); }
  const QList<TThumbEx*>& VisibleItems() const override { return visible_; }
  const QList<TThumbEx*>& SelectedItems() const override { return none_; }
  const QList<TThumbEx*>& CheckedItems() const override { return none_; }
  const QList<TThumbEx*>& RotationMarkedItems() const override { return none_; }
  qsizetype AllItemsIndexOf(const TThumbEx* item) const override {
    return visible_.indexOf(const_cast<TThumbEx*>(item));
  }
  TThumbEx* FindVisibleItem(const QString& name) const override {
    for (TThumbEx* item : visible_)
      if (item->FileName_Full == name) return item;
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<TThumbEx>> owned_;
  QList<TThumbEx*> visible_, none_;
};

struct Corpus {
  std::unique_ptr<QTemporaryDir> root;
  QString source;
  int files = 0;
  qint64 bytes = 0;
};

Corpus& TheCorpus() {
  static Corpus corpus = [] {
    Corpus c;
    const QString base = qEnvironmentVariable("TW_BENCH_DIR", QDir::tempPath());
    c.root = std::make_unique<QTemporaryDir>(base + "/tw-fileops-bench-XXXXXX");
    c.source = c.root->path() + "/card/DCIM/100CAMERA";
    QDir().mkpath(c.source);
    c.files = EnvInt("TW_BENCH_FILES", 1000);
    c.bytes = WriteCameraFiles(c.source, c.files, qint64(EnvInt("TW_BENCH_MB", 5)) * 1024 * 1024);
    return c;
  }();
  return corpus;
}

void Report(benchmark::State& state, const Corpus& c) { ReportFileRate(state, c.files, c.bytes); }

// Copies (or moves) every picture of `from` into a tree under `to`, one folder per day, the
// way an import does it.
int TransferIntoDatedTree(const QString& from, const QString& to, bool move) {
  BenchGrid grid(from);
  TLumigridShellProcessor processor(&grid);
  const TLG_Shell_FolderRenameFormat folderFormat = FactoryFolderRenameFormat();
  processor.SetFolderRenameFormat(folderFormat);
  TLG_Shell_Tree_Folders_NodeArray nodes;
  processor.BuildFolderTree(nodes, 5, true, 2);
  int done = 0;
  for (TLG_Shell_Tree_Folder_Node& node : nodes) {
    processor.BuildTargetFolder(node, true, QString(), folderFormat);
    processor.GroupDate = node.Date;
    const QString folder = to + u'/' + node.PathParts.join(u'/');
    const tw::FileJobReport report =
        move ? processor.MoveFiles(true, true, processor.FileRenameFormat, folderFormat, folder, 8, 2)
             : processor.CopyFiles(true, true, processor.FileRenameFormat, folderFormat, folder, 8, 2);
    if (report.HasProblems()) qFatal("%s", qPrintable(report.Summary()));
    done += report.DoneCount();
  }
  return done;
}

void BM_CopyIntoDatedTree(benchmark::State& state) {
  Corpus& c = TheCorpus();
  const QString target = c.root->path() + "/imported";
  for (auto _ : state) {
    if (TransferIntoDatedTree(c.source, target, false) != c.files) qFatal("copy incomplete");
    state.PauseTiming();
    QDir(target).removeRecursively();
    QProcess::execute(QStringLiteral("sync"), {});
    state.ResumeTiming();
  }
  Report(state, c);
}

void RunCp(benchmark::State& state, bool sync) {
  Corpus& c = TheCorpus();
  const QString target = c.root->path() + "/cp-copy";
  for (auto _ : state) {
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), c.source, target}) != 0)
      qFatal("cp failed");
    if (sync) QProcess::execute(QStringLiteral("sync"), {});
    state.PauseTiming();
    QDir(target).removeRecursively();
    QProcess::execute(QStringLiteral("sync"), {});
    state.ResumeTiming();
  }
  Report(state, c);
}
void BM_CpR(benchmark::State& state) { RunCp(state, false); }
void BM_CpRThenSync(benchmark::State& state) { RunCp(state, true); }

void BM_MoveSameFileSystem(benchmark::State& state) {
  Corpus& c = TheCorpus();
  const QString there = c.root->path() + "/moved";
  const QString back = c.root->path() + "/moved-back";
  for (auto _ : state) {
    if (TransferIntoDatedTree(c.source, there, true) != c.files) qFatal("move incomplete");
    state.PauseTiming();
    // Put the pictures back in one folder for the next round (plain renames).
    QDir().mkpath(back);
    QDirIterator it(there, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile::rename(path, c.source + u'/' + it.fileName());
    }
    QDir(there).removeRecursively();
    QDir(back).removeRecursively();
    state.ResumeTiming();
  }
  Report(state, c);
}

BENCHMARK(BM_CopyIntoDatedTree)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CpR)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CpRThenSync)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MoveSameFileSystem)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
