#pragma once
// The per-folder plan of an import run: which destination folders receive pictures, in which
// order, with which group date and which progress report after each. The main window executes
// it step by step (create the folder, move or copy with the plan's list type and pick, report
// the progress, stop on Esc between folders); everything decided here is pure.
//
// Safety: the destination must be an absolute path (an empty or relative one would be taken
// relative to the working folder); every target folder must lie inside it, and a folder that
// would not is left out and counted, never imported into.
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/datetime.h"
#include "thumbs/core/destination_tree.h"

class TTW_Observer;

struct TTW_ImportFolderStep {
  QString Folder;            // absolute target folder
  bool SetGroupDate = true;  // the shell processor's GroupDate := GroupDate before the transfer
  TDateTime GroupDate = 0;
  int ProgressAfter = -1;    // the progress to report after the folder; -1 none
  bool operator==(const TTW_ImportFolderStep&) const = default;
};

struct TTW_ImportPlan {
  QString Problem;          // not empty: nothing may be imported; the message for the user
  std::uint8_t ListType = 0;  // what each step's move or copy selects with
  std::uint8_t Pick = 2;      // and its pick code
  std::vector<TTW_ImportFolderStep> Steps;
  int RefusedFolders = 0;   // groups whose folder would not lie inside the destination
};

// The plan for the settings and the nodes of TTW_Folders_Manager::BuildDestinationTree (built
// with the same settings). Folder style "Subject": one step, destination + subject, no group
// date, no progress. Otherwise one step per node with pictures, in node order: the folder is the
// destination followed by the node's path parts (divide tree on and the node has parts) or by
// its folder name; the progress after node i of N is round((i / N + 1) * 100), at least 100, so
// each folder ends with the progress display closed.
TTW_ImportPlan BuildImportPlan(const TTW_Observer& Observer,
                               const TLG_Shell_Tree_Folders_NodeArray& Nodes);

// round((I / N + 1) * 100), ties to even.
int FolderProgressPercent(int I, int N);
