/*
 * Implements the shell processor's naming and picking. The constructor resolves the factory
 * formats into the current ones. The naming methods choose the current format or a passed one and
 * hand the work to the free functions of name_building.h. CollectFiles and BuildFolderTree read
 * the grid's item lists through Browser. The date fields and MinimumYear set on the object are
 * read by CollectFiles' list tests and by the grouping, while Today is computed again on each
 * call.
 */
#include "thumbs/core/lumigrid_shell_processor.h"

#include <cmath>
#include <vector>

#include "thumbs/core/name_building.h"

namespace {

// Prefix of a device picture's entry in the list that CollectFiles fills; the number after it is
// the item's position in the grid's list of all items, not in the list being walked.
const QString kDeviceToken = QStringLiteral("***WIA***");

}  // namespace

TLumigridShellProcessor::TLumigridShellProcessor(TLumigridItemSource* Owner) : Browser(Owner) {
  // All three dates start at today's midnight, so a date test run before any of them is set
  // compares against the current day.
  GroupDate = RangeStartDate = RangeEndDate = Today();
  MinimumYear = 1970;
  DefaultFileRenameFormat = FactoryFileRenameFormat();
  DefaultFolderRenameFormat = FactoryFolderRenameFormat();
  // The setters resolve the placeholders, so the current formats can differ from the stored
  // factory defaults, which stay unresolved.
  SetFolderRenameFormat(DefaultFolderRenameFormat);
  SetFileRenameFormat(DefaultFileRenameFormat);
  Aborted = true;
}

// Flooring drops the fraction, which holds the time of day: 45000.75 (18:00) gives 45000.0,
// midnight of that date.
TDateTime TLumigridShellProcessor::Today() { return std::floor(tw::Now()); }

void TLumigridShellProcessor::SetFileRenameFormat(const TLG_Shell_FileRenameFormat& Format) {
  FileRenameFormat = ResolveFileFormat(Format);
}

void TLumigridShellProcessor::SetFolderRenameFormat(const TLG_Shell_FolderRenameFormat& Format) {
  FolderRenameFormat = ResolveFolderFormat(Format);
}

TLG_Shell_FileRenameFormat TLumigridShellProcessor::ResolveFileFormat(
    const TLG_Shell_FileRenameFormat& Format) const {
  return ::ResolveFileFormat(Format);
}

TLG_Shell_FolderRenameFormat TLumigridShellProcessor::ResolveFolderFormat(
    const TLG_Shell_FolderRenameFormat& Format) const {
  return ::ResolveFolderFormat(Format);
}

QString TLumigridShellProcessor::BuildTargetFileName(bool UseCurrent, const QString& SourceFile,
                                                     const QString& TargetFolder, int Index,
                                                     const TLG_Shell_FileRenameFormat& Format,
                                                     bool MakeUnique) const {
  // A passed Format is used unresolved here; only FileRenameFormat has been through the resolver.
  const TLG_Shell_FileRenameFormat& format = UseCurrent ? FileRenameFormat : Format;
  TLG_NameFacts facts;
  facts.SourceFile = SourceFile;
  facts.Index = Index;
  // The dates matter only for the date-time names; other names never consult the item.
  if (format.RenameOptions <= 1) {
    // The grid's item carries the EXIF date read when it was loaded; a file that is no visible
    // item gets only its disk date, and its ExifFileDate keeps the default of TLG_NameFacts.
    const TThumbEx* item = Browser ? Browser->FindVisibleItem(SourceFile) : nullptr;
    if (item) {
      facts.FileDate = item->FileDate;
      facts.ExifFileDate = item->ExifFileDate;
    } else {
      facts.FileDate = tw::FileDate(SourceFile);
    }
  }
  // MinimumYear goes along so the builder can ignore EXIF dates before that year.
  return ::BuildTargetFileName(format, facts, TargetFolder, MinimumYear, MakeUnique);
}

bool TLumigridShellProcessor::BuildTargetFolder(TLG_Shell_Tree_Folder_Node& Node, bool UseCurrent,
                                                const QString& BaseFolder,
                                                const TLG_Shell_FolderRenameFormat& Format) const {
  // Unlike PreviewFolderName, a passed Format reaches BuildFolderName unresolved.
  return BuildFolderName(UseCurrent ? FolderRenameFormat : Format, Node.Date, BaseFolder,
                         Node.Folder, Node.PathParts);
}

QString TLumigridShellProcessor::PreviewFileName(bool UseCurrent,
                                                 const TLG_Shell_FileRenameFormat& Format) const {
  return PreviewFileNameOf(UseCurrent ? FileRenameFormat : ResolveFileFormat(Format));
}

QString TLumigridShellProcessor::PreviewFolderName(
    bool UseCurrent, const TLG_Shell_FolderRenameFormat& Format) const {
  return PreviewFolderNameOf(UseCurrent ? FolderRenameFormat : ResolveFolderFormat(Format));
}

void TLumigridShellProcessor::CollectFiles(QStringList& List, std::uint8_t ListType,
                                           std::uint8_t Pick) const {
  List.clear();
  // A ListType above 16 gives an empty list. Types 0 and 4 to 16 fall to the default branch and
  // all walk the visible items, so PassesListTest alone tells them apart.
  if (!Browser || ListType > 16) return;
  const QList<TThumbEx*>* items = nullptr;
  switch (ListType) {
    case 1:
      items = &Browser->SelectedItems();
      break;
    case 2:
      items = &Browser->CheckedItems();
      break;
    case 3:
      items = &Browser->RotationMarkedItems();
      break;
    default:
      items = &Browser->VisibleItems();
      break;
  }
  // The bounds are read once from the fields, so every item is tested against the same dates.
  const TLG_DateTestBounds bounds{GroupDate, RangeStartDate, RangeEndDate, MinimumYear};
  for (const TThumbEx* item : *items) {
    if (!item) continue;
    if (!PassesListTest(ListType, item->FileDate, item->ExifFileDate, bounds)) continue;
    if (!PassesPick(Pick, item->Selected, item->Checked)) continue;
    // A device picture is listed by token plus position: the item at all-items position 12 gives
    // "***WIA***12".
    if (item->IsDeviceItem)
      List << kDeviceToken + QString::number(Browser->AllItemsIndexOf(item));
    else
      List << item->FileName_Full;
  }
}

void TLumigridShellProcessor::BuildFolderTree(TLG_Shell_Tree_Folders_NodeArray& Nodes,
                                              std::uint8_t Level, bool UseFileDate,
                                              std::uint8_t Pick) const {
  Nodes.clear();
  if (!Browser) return;
  // The visible items are always the ones grouped; Pick is applied by BuildFolderTreeOf to the
  // Selected and Checked flags copied into the facts.
  BuildFolderTreeOf(Nodes, TreeFactsOf(Browser->VisibleItems()), Level, UseFileDate, Pick,
                    MinimumYear, Today());
}

std::vector<TLG_TreeItemFacts> TLumigridShellProcessor::TreeFactsOf(const QList<TThumbEx*>& Items) {
  std::vector<TLG_TreeItemFacts> facts;
  facts.reserve(std::size_t(Items.size()));
  for (const TThumbEx* item : Items) {
    TLG_TreeItemFacts f;
    // A null item still adds a default entry, so facts[i] always belongs to Items[i].
    if (item) {
      f.FileDate = item->FileDate;
      f.ExifFileDate = item->ExifFileDate;
      f.Selected = item->Selected;
      f.Checked = item->Checked;
    }
    facts.push_back(f);
  }
  return facts;
}
