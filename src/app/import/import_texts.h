#pragma once
// What the import is about to do, in words: whether there is anything to import, the counts,
// the explanation of the folder and file naming with their examples, and the lines of the
// confirmation. Read from the settings and the folders manager; widget-free.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "app/import/import_items.h"

class TTW_Observer;
class TTW_Folders_Manager;

// With check boxes shown: some item is checked (a checked item the filter hides counts);
// otherwise some item is visible.
bool HasFilesToImport(const TTW_Observer& Observer, const TTW_ImportItems& Items);

// 1 (checked items) when the settings show check boxes, else 2 (all items).
std::uint8_t ImportPickMode(const TTW_Observer& Observer);

// The explanation line of the folder naming for a folder RenameOptions and the list type the
// import selects with (4/11 year, 7/14 year and month, 8/15 day); empty when there is none.
QString FolderNamingExplanation(std::uint8_t RenameOptions, std::uint8_t ListType);
// The explanation line of the file naming for a file RenameOptions; empty when there is none.
QString FileNamingExplanation(std::uint8_t RenameOptions);

// Total := every item of the manager's grid; ToImport := the visible items that will be
// imported (with check boxes: the checked ones that pass the filter); Folders := the destination
// folders that receive a picture (the manager's tree is rebuilt). FolderLines and FileLines are
// replaced by the explanation (when there is one), an empty line and the example name. With
// the tree divided ("Cascade Folders", a dated folder style) the folder example is the path
// below the destination of the first folder the run will make ("2007/08/06/Trip/"), or the
// patterns laid out the same way when there is none; otherwise the patterns as one name
// ("YYYY-MM-DD_Trip").
void DescribeImportNaming(const TTW_Observer& Observer, TTW_Folders_Manager& FoldersManager,
                          int& Total, int& ToImport, int& Folders, QStringList& FolderLines,
                          QStringList& FileLines);

// The lines of the confirmation:
//   " You will MOVE 12 (of 40) files" (COPY in copy mode), "", "3 folders will be created
//   under: ", "", the destination in double quotes, "", the folder lines, "", the file lines.
QStringList BuildConfirmText(const TTW_Observer& Observer, TTW_Folders_Manager& FoldersManager);

// Appends, after an empty line, the first ten of Reasons (empty ones left out) and
// "... and N more." for the rest; nothing when there is no reason.
void AppendFailureReasons(QStringList& Lines, QStringList Reasons);
