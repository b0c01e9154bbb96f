#pragma once
// The import preview frame: a caption strip and a tree view showing the destination tree the
// import would create (import/import_preview_tree.h builds it). It lives in a dock panel of the
// main window or in its own window (TTW_ImportPreviewDLG_form); the main window decides where,
// and rebuilds the tree whenever the settings change while the frame is shown.
//
// Picture nodes carry the picture's full file name (Qt::UserRole), never a pointer to a grid
// item: the grid may drop its items while the old tree is still shown, and a click on such a
// node must not reach a freed item. The main window goes to the picture by name instead.
//
// Hosting follows the side frames' protocol (frames/frame_hosting.h): ShowIn puts the frame into
// a host (a QDockWidget is a panel host, whose title bar the caption strip becomes; any other
// top-level widget a window host), HideFrame takes it out again, CloseFrame is the close button.
// Unlike the options frame it neither registers in the open-forms list nor touches the
// settings, and its panel is not kept at least as large as the frame. The frame is created once
// and lives for the whole run; a host must give it back before the host is destroyed: a dock
// through HideFrame or Detach (which also take the caption strip back from the dock's title
// bar), its own window by unparenting it, as that window does itself.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/frames/frame_hosting.h"

class QDockWidget;
class QFrame;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTW_FormLayout;
class TTW_ImportPreviewTree;
namespace Ui {
class TTw_ImportPreviewFrame;
}

class TTw_ImportPreviewFrame : public QWidget, public TW_HostedFrame {
 public:
  // The full file name a picture node carries (Qt::UserRole of column 0).
  static constexpr int kFileNameRole = Qt::UserRole;

  explicit TTw_ImportPreviewFrame(QWidget* Parent = nullptr);
  ~TTw_ImportPreviewFrame() override;

  QFrame* Panel_Caption() const;
  QLabel* Label_Caption() const;
  QToolButton* SpeedButton_CloseImportPreview() const;
  QTreeWidget* TreeView1() const;

  // Where the frame's placement is kept (the settings' import preview layout; not owned). The
  // layout operations do nothing while it is null.
  TTW_FormLayout* Layout = nullptr;
  // A picture node was clicked: Sender is the tree view, FileName the picture's full name.
  std::function<void(QTreeWidget* Sender, const QString& FileName)> OnItemClick;

  // ---- Hosting (TW_HostedFrame; Shown, OnShow, OnHide and OnClose come from there)
  QWidget* FrameWidget() override { return this; }
  QString FrameName() const override;  // "Tw_ImportPreviewFrame"
  QSize FrameSize() const override;    // the design size, 320 x 392
  QWidget* Host() const override { return host_; }
  // A new TTW_ImportPreviewDLG_form, not shown.
  QWidget* CreateWindowHost(QWidget* Parent) override;
  // Nothing without a host. Shown; into the host; visible; the layout applied with its limits;
  // a window host is shown, a panel host made visible; OnShow. The settings are not touched.
  void ShowIn(QWidget* Host) override;
  // OnClose; a window host is closed (its close hides the frame and releases the window),
  // otherwise HideFrame. The close button calls it.
  void CloseFrame() override;
  // Nothing unless Shown. The layout saved; the frame hidden, a panel host too; out of its
  // host; OnHide; not Shown.
  void HideFrame() override;
  // At the main window's close: the layout saved, OnItemClick, OnShow and OnClose cleared, the
  // caption strip back in the frame. The host and Shown stay as they are.
  void Detach() override;
  bool InPanel() const;   // the host is a dock panel
  bool InWindow() const;  // the host is a window of its own

  // ---- Placement (see TTW_FormLayout)
  void ApplyLayout(bool ApplyLimits) override;
  // Window host: the caption strip hidden (the window has its own title); the saved bounds
  // restored when the screen is at least as wide as when saved and at least as tall as the
  // saved window.
  void RestoreWindowLayout();
  void SaveWindowLayout();
  // Panel host: the caption strip shown; the panel's limits cleared, its size and place from
  // the docked values, then (ApplyLimits) the saved limits, 0 meaning none.
  void RestorePanelLayout(bool ApplyLimits);
  void SavePanelLayout();
  void SaveLayout() override;  // by the host's kind

  // ---- Content
  void SetCaption(const QString& Caption);
  // Replaces the nodes with Tree's, in its order; opens the nodes a fresh tree opens and selects
  // the root's first child (nothing when the root has no child).
  void ShowTree(const TTW_ImportPreviewTree& Tree);
  // Selects the first node, scanning in tree order, that stands for FileName, and gives the
  // tree the focus; false (nothing changed) when no node does.
  bool SelectPictureNode(const QString& FileName);
  // The picture's full file name of a node; empty for the root and the folders.
  static QString NodeFileName(const QTreeWidgetItem* Node);

  // The screen size the window layout is compared with; tests replace it.
  std::function<QSize()> ScreenSize;

 protected:
  void TreeView1Click();

 private:
  std::unique_ptr<Ui::TTw_ImportPreviewFrame> ui;
  QPointer<QWidget> host_;
  QDockWidget* PanelHost() const;
  void PutCaptionIntoFrame();
};
