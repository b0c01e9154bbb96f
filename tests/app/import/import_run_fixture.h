#pragma once
// A confirmed import over real files: settings, the folders manager and a shell processor over
// a grid stand-in whose items are real pictures (or any bytes) in a source folder, the undo
// record and the prompter, and the run that ties them together.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/import/import_plan.h"
#include "app/import/import_run.h"
#include "app/import/undo_record.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/fake_item_grid.h"
#include "common/file_bytes.h"
#include "common/scripted_prompter.h"
#include "platform/datetime.h"
#include "platform/registry_store.h"
#include "thumbs/core/lumigrid_shell_processor.h"

// The stand-in grid as the planning's item source.
class FakeGridImportItems : public TTW_ImportItems {
 public:
  explicit FakeGridImportItems(FakeItemGrid& Grid) : grid_(Grid) {}
  int ItemCount() const override { return Count; }
  const QList<TThumbEx*>& VisibleItems() const override { return grid_.VisibleItems(); }
  const QList<TThumbEx*>& CheckedItems() const override { return grid_.CheckedItems(); }
  int Count = 0;

 private:
  FakeItemGrid& grid_;
};

struct ImportRunFixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  FakeItemGrid grid;
  FakeGridImportItems items{grid};
  TTW_Folders_Manager manager{observer};
  TLumigridShellProcessor shell{&grid};
  TTW_UndoRecord undo;
  QList<int> folderProgress;  // the run's reports after each folder
  QList<int> fileProgress;    // the processor's reports after each file

  // Move mode, all visible items, destination Dest; folders "Trip_YYYY-MM" by file date; file
  // names kept.
  explicit ImportRunFixture(const QString& Dest) {
    observer.NotifyEnabled = false;
    manager.Browser = &items;
    observer.ShowCheckBoxes = false;
    observer.ImportMode = 0;
    observer.SetDestPath(Dest);
    observer.SetDivideTree(false);
    TLG_Shell_FolderRenameFormat folder = observer.GetFolderFormat();
    folder.RenameOptions = 0;
    folder.DateFormat = QStringLiteral("YYYY?MM");
    folder.SepMain = QStringLiteral("_");
    folder.SepDate = QStringLiteral("-");
    folder.UseExif = false;
    folder.AddFileTypeFolder = false;
    folder.Subject = QStringLiteral("Trip");
    observer.SetFolderFormat(folder);
    observer.SetPickMode(7);
    TLG_Shell_FileRenameFormat file = observer.GetFileFormat();
    file.RenameOptions = 2;
    file.CapitalizeOptions = 0;
    observer.SetFileFormat(file);
    shell.OnProgress = [this](TLumigridShellProcessor*, int Percent) {
      fileProgress << Percent;
      if (OnFileProgress) OnFileProgress(Percent);
    };
  }

  // Called after each of the processor's per-file reports (where Esc would arrive).
  std::function<void(int Percent)> OnFileProgress;
  // Called after each of the run's own reports (before and after each folder).
  std::function<void(int Percent)> OnFolderProgress;

  // A file with Bytes dated Date (modification time) as a visible grid item.
  TThumbEx* AddPicture(const QString& Path, const QByteArray& Bytes, TDateTime Date) {
    testfiles::Write(Path, Bytes);
    QFile f(Path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(tw::ToQDateTime(Date), QFileDevice::FileModificationTime);
    f.close();
    ++items.Count;
    return grid.AddFileItem(Path);
  }

  // Plans the import as the window does after the confirmation and runs it.
  TTW_ImportRunResult Run(const std::function<bool()>& Aborted = {}) {
    manager.BuildDestinationTree();
    const TTW_ImportPlan plan = BuildImportPlan(observer, manager.Folders);
    TTW_ImportRun run(observer, shell, undo, prompter);
    run.ReportProgress = [this](int Percent) {
      folderProgress << Percent;
      if (OnFolderProgress) OnFolderProgress(Percent);
    };
    run.Aborted = Aborted;
    return run.Execute(plan);
  }
};

inline TDateTime RunDay(int Year, int Month, int D, int Hour = 12) {
  return tw::EncodeDateTime(Year, Month, D, Hour, 0, 0, 0);
}
