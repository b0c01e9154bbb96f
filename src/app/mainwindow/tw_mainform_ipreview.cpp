// The import preview frame: the destination tree of the planned import, rebuilt on every
// settings change while it is shown, and the two-way selection between its picture nodes and
// the grid's thumbnails. The frame's nodes name files, never grid items, so a click on a node
// left from an older browse finds nothing instead of reaching a freed item.
#include <QTreeWidget>

#include "app/frames/import_preview_frame.h"
#include "app/import/import_preview_tree.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Deletes the preview frame with the window. The frame has no parent while it is hidden and
// moves between hosts while shown, so no host can own it; this child of the window can.
class PreviewFrameOwner final : public QObject {
 public:
  PreviewFrameOwner(QObject* Parent, TTw_ImportPreviewFrame* Frame)
      : QObject(Parent), Frame_(Frame) {}
  ~PreviewFrameOwner() override { delete Frame_.data(); }

 private:
  QPointer<QWidget> Frame_;
};

}  // namespace

void TTW_MainForm::SetUpImportPreview() {
  auto* frame = new TTw_ImportPreviewFrame();
  frame->setObjectName(kTW_ImportPreviewFrameName);
  frame->hide();
  frame->Layout = &Observer().ImportPreviewLayout;
  frame->OnItemClick = [this](QTreeWidget* Sender, const QString& FileName) {
    PreviewNodeChosen(Sender, FileName);
  };
  new PreviewFrameOwner(this, frame);
  ImportPreviewFrame = frame;
}

TTw_ImportPreviewFrame* TTW_MainForm::PreviewFrame() const {
  return dynamic_cast<TTw_ImportPreviewFrame*>(ImportPreviewFrame.data());
}

void TTW_MainForm::RefreshImportPreview() {
  if (Observer().ShowPreviewFrame) BuildImportPreviewTree();
}

void TTW_MainForm::BuildImportPreviewTree() {
  TTw_ImportPreviewFrame* frame = PreviewFrame();
  if (!frame || ThumbsLoading) return;
  TTW_Observer& o = Observer();
  frame->SetCaption(ImportPreviewCaption(o));
  TTW_Folders_Manager& manager = Globals.FoldersManager;
  manager.BuildDestinationTree();
  const TTW_ImportPreviewTree tree = BuildImportPreviewTreeOf(
      o, manager.Folders, Grid()->VisibleItems(),
      [this, frame](int Percent) { ReportProgress(frame, Percent); });
  frame->ShowTree(tree);
}

void TTW_MainForm::PreviewNodeChosen(QTreeWidget*, const QString& FileName) {
  if (FileName.isEmpty()) return;
  Grid()->GoToFile(FileName, true);
}

void TTW_MainForm::SyncPreviewSelection(int VisibleIdx) {
  const TThumbEx* item = Grid()->GetVisibleItem(VisibleIdx);
  if (!Observer().ShowPreviewFrame) return;
  TTw_ImportPreviewFrame* frame = PreviewFrame();
  if (!item || !frame) return;
  // No pause afterwards: the selection shows at once, and blocking the main thread would
  // freeze the grid and the loader's calls for nothing.
  frame->SelectPictureNode(item->FileName_Full);
}
