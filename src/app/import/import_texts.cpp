#include "app/import/import_texts.h"

#include <algorithm>

#include "app/helpers/tw_utils.h"
#include "app/import/folders_manager.h"
#include "app/import/import_plan.h"
#include "app/settings/observer.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// The example folder of a divided tree, as the tree lays it out: the path below the
// destination of the first folder the run will fill ("2007/08/06/Cornwall Holiday/"), from the
// very plan the run executes. Without one (nothing to import yet, a refused destination) the
// patterns in the same layout ("YYYY/MM/DD/Cornwall Holiday/").
QString DividedFolderExample(const TTW_Observer& Observer, const TTW_Folders_Manager& Manager,
                             const TLG_Shell_FolderRenameFormat& Resolved) {
  const TTW_ImportPlan plan = BuildImportPlan(Observer, Manager.Folders);
  const QString destination = EnsureTrailingBackslash(Observer.DestPath);
  if (plan.Problem.isEmpty() && !plan.Steps.empty() &&
      plan.Steps.front().Folder.startsWith(destination))
    return plan.Steps.front().Folder.mid(destination.size());

  QStringList parts = Resolved.SepDate.isEmpty()
                          ? QStringList{Resolved.DateFormat}
                          : Resolved.DateFormat.split(Resolved.SepDate, Qt::SkipEmptyParts);
  if (!Resolved.Subject.isEmpty()) {
    if (Resolved.RenameOptions == 0)
      parts.prepend(Resolved.Subject);
    else
      parts.append(Resolved.Subject);
  }
  return parts.isEmpty() ? QString() : parts.join(u'/') + u'/';
}

}  // namespace

bool HasFilesToImport(const TTW_Observer& Observer, const TTW_ImportItems& Items) {
  return Observer.ShowCheckBoxes ? !Items.CheckedItems().isEmpty()
                                 : !Items.VisibleItems().isEmpty();
}

std::uint8_t ImportPickMode(const TTW_Observer& Observer) {
  return Observer.ShowCheckBoxes ? kTW_PickChecked : kTW_PickAll;
}

QString FolderNamingExplanation(std::uint8_t RenameOptions, std::uint8_t ListType) {
  if (RenameOptions == 2) return QStringLiteral("Only one Folder will be with the Subject Name:");
  if (RenameOptions > 1) return QString();
  int depth = 0;  // 0 year, 1 year and month, 2 day
  switch (ListType) {
    case 4: case 11: depth = 0; break;
    case 7: case 14: depth = 1; break;
    case 8: case 15: depth = 2; break;
    default: return QString();
  }
  // By RenameOptions (subject first, date first) and depth. The subject-first month text has
  // two blanks before "in", as the program has always shown it.
  static const char* const kTexts[2][3] = {
      {"Folders will be Divided by Subject and Year in this format:",
       "Folders will be Divided by Subject and Year/Month  in this format:",
       "Folders will be Divided by Subject and Year/Month/Day in this format:"},
      {"Folders will be Divided by Year and Subject in this format:",
       "Folders will be Divided by Year/Month and Subject in this format:",
       "Folders will be Divided by Year/Month/Day and Subject in this format:"},
  };
  return QString::fromLatin1(kTexts[RenameOptions][depth]);
}

QString FileNamingExplanation(std::uint8_t RenameOptions) {
  switch (RenameOptions) {
    case 0:
      return QStringLiteral("Files will be Renamed by Description and Author and Date-Time:");
    case 1: return QStringLiteral("Files will be Renamed by Date-Time, Description and Author:");
    case 2: return QStringLiteral("Files will NOT be Renamed");
    case 3:
      return QStringLiteral(
          "Files will be Renamed by Description and Author and Serial Number:");
    default: return QString();
  }
}

void DescribeImportNaming(const TTW_Observer& Observer, TTW_Folders_Manager& FoldersManager,
                          int& Total, int& ToImport, int& Folders, QStringList& FolderLines,
                          QStringList& FileLines) {
  FolderLines.clear();
  FileLines.clear();

  Total = 0;
  ToImport = 0;
  if (const TTW_ImportItems* items = FoldersManager.Browser) {
    Total = items->ItemCount();
    if (Observer.ShowCheckBoxes) {
      // Only visible items are imported: a checked item the filter hides is not counted.
      for (const TThumbEx* item : items->CheckedItems())
        if (item && item->Visible) ++ToImport;
    } else {
      ToImport = int(items->VisibleItems().size());
    }
  }

  FoldersManager.BuildDestinationTree();
  Folders = FoldersManager.FilledFolderCount();

  const TLG_Shell_FolderRenameFormat folderFormat = Observer.GetFolderFormat();
  const QString folderText = FolderNamingExplanation(folderFormat.RenameOptions,
                                                     FoldersManager.Selection().ListType);
  if (!folderText.isEmpty()) FolderLines << folderText;
  // A confirmation describes what will happen: with the tree divided the example is the path
  // of nested folders the run makes, not the one folder name of an undivided tree.
  const TLG_Shell_FolderRenameFormat resolved = ResolveFolderFormat(folderFormat);
  const bool divided = Observer.GetDivideTree() &&
                       (folderFormat.RenameOptions == 0 || folderFormat.RenameOptions == 1);
  FolderLines << QString()
              << (divided ? DividedFolderExample(Observer, FoldersManager, resolved)
                          : PreviewFolderNameOf(resolved));

  const TLG_Shell_FileRenameFormat fileFormat = Observer.GetFileFormat();
  const QString fileText = FileNamingExplanation(fileFormat.RenameOptions);
  if (!fileText.isEmpty()) FileLines << fileText;
  FileLines << QString() << PreviewFileNameOf(ResolveFileFormat(fileFormat));
}

QStringList BuildConfirmText(const TTW_Observer& Observer, TTW_Folders_Manager& FoldersManager) {
  int total = 0, toImport = 0, folders = 0;
  QStringList folderLines, fileLines;
  DescribeImportNaming(Observer, FoldersManager, total, toImport, folders, folderLines,
                       fileLines);
  QStringList lines;
  lines << (Observer.ImportMode == 1 ? QStringLiteral(" You will COPY ")
                                     : QStringLiteral(" You will MOVE ")) +
               QString::number(toImport) + QStringLiteral(" (of ") + QString::number(total) +
               QStringLiteral(") files");
  lines << QString();
  lines << QString::number(folders) + QStringLiteral(" folders will be created under: ");
  lines << QString();
  lines << u'"' + Observer.DestPath + u'"';
  lines << QString();
  lines << folderLines;
  lines << QString();
  lines << fileLines;
  return lines;
}

void AppendFailureReasons(QStringList& Lines, QStringList Reasons) {
  constexpr int kShownReasons = 10;
  Reasons.removeAll(QString());
  if (Reasons.isEmpty()) return;
  Lines << QString();
  const int shown = std::min<int>(kShownReasons, int(Reasons.size()));
  for (int i = 0; i < shown; ++i) Lines << Reasons[i];
  if (shown < Reasons.size()) Lines << QStringLiteral("... and %1 more.").arg(Reasons.size() - shown);
}
