/*
 * Turns the settings and destination-tree nodes into an ordered list of folder steps, checking the
 * destination first and refusing any folder that would not lie inside it. The path check compares
 * lexically cleaned paths, so a target equal to the destination itself also passes. A
 * subject-style folder format yields at most one step, and FolderProgressPercent gives each other
 * step its progress value.
 */
#include "app/import/import_plan.h"

#include "app/helpers/tw_utils.h"
#include "app/import/folders_manager.h"
#include "app/settings/observer.h"
#include "platform/rounding.h"
#include "platform/safe_name.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// The target lies in the destination or is the destination itself (a folder named by an empty
// subject).
bool WithinDestination(const QString& Destination, const QString& Target) {
  return tw::LexicalCleanPath(Destination) == tw::LexicalCleanPath(Target) ||
         tw::IsInsideFolder(Destination, Target);
}

}  // namespace

int FolderProgressPercent(int I, int N) {
  if (N <= 0) return 100;
  return int(tw::Round((double(I) / double(N) + 1.0) * 100.0));
}

TTW_ImportPlan BuildImportPlan(const TTW_Observer& Observer,
                               const TLG_Shell_Tree_Folders_NodeArray& Nodes) {
  TTW_ImportPlan plan;
  const QString destination = Observer.DestPath;
  // A failing check fills Problem and returns a plan with no steps, so nothing is imported.
  if (!tw::CheckDestination(destination, &plan.Problem)) return plan;

  const TLG_Shell_FolderRenameFormat format = ResolveFolderFormat(Observer.GetFolderFormat());
  const TTW_ImportSelection selection =
      TTW_ImportSelectionOf(Observer.GetFolderFormat(), Observer.GetPickMode());
  plan.ListType = selection.ListType;
  plan.Pick = Observer.ShowCheckBoxes ? kTW_PickChecked : kTW_PickAll;

  if (selection.SingleFolder) {
    QString folder;
    QStringList parts;
    if (BuildFolderName(format, 0, destination, folder, parts) &&
        WithinDestination(destination, folder)) {
      TTW_ImportFolderStep step;
      step.Folder = folder;
      step.SetGroupDate = false;
      plan.Steps.push_back(step);
    } else {
      ++plan.RefusedFolders;
    }
    return plan;
  }

  const int n = int(Nodes.size());
  const bool divide = Observer.GetDivideTree();
  for (int i = 0; i < n; ++i) {
    const TLG_Shell_Tree_Folder_Node& node = Nodes[std::size_t(i)];
    // Nodes without pictures get no step, but their index still counts toward the progress.
    if (node.FileCount <= 0) continue;
    QString name;
    QStringList parts;
    if (!BuildFolderName(format, node.Date, QString(), name, parts)) {
      ++plan.RefusedFolders;
      continue;
    }
    QString path = EnsureTrailingBackslash(destination);
    // With divide on, empty parts add nothing to the path; otherwise the single folder name is
    // appended.
    if (divide && !parts.isEmpty()) {
      for (const QString& part : parts)
        if (!part.isEmpty()) path += EnsureTrailingBackslash(part);
    } else {
      path += EnsureTrailingBackslash(name);
    }
    if (!WithinDestination(destination, path)) {
      ++plan.RefusedFolders;
      continue;
    }
    TTW_ImportFolderStep step;
    step.Folder = path;
    step.GroupDate = node.Date;
    step.ProgressAfter = FolderProgressPercent(i, n);
    plan.Steps.push_back(step);
  }
  return plan;
}
