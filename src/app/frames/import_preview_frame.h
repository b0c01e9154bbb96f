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
// Hosting: ShowIn puts the frame into a host (a QDockWidget is a panel host, any other widget a
// window host), HideFrame takes it out again, CloseFrame is the close button. The frame is
// created once and lives for the whole run; hosts come and go around it.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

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

class TTw_ImportPreviewFrame : public QWidget {
 public:
  // The full file name a picture node carries (Qt::UserRole of column 0).
  static constexpr int kFileNameRole = Qt::UserRole;

  explicit TTw_ImportPreviewFrame(QWidget* Parent = nullptr);
  ~TTw_ImportPreviewFrame() override;

  QFrame* Panel_Caption() const;
  QLabel* Label_Caption() const;
  QToolButton* SpeedButton_CloseImportPreview() const;
  QTreeWidget* TreeView1() const;

  bool Shown = false;  // the frame is placed in a host
  // Where the frame's placement is kept (the settings' import preview layout; not owned). The
  // layout operations do nothing while it is null.
  TTW_FormLayout* Layout = nullptr;
  // A picture node was clicked: Sender is the tree view, FileName the picture's full name.
  std::function<void(QTreeWidget* Sender, const QString& FileName)> OnItemClick;
  std::function<void(TTw_ImportPreviewFrame* Sender)> OnHide;
  std::function<void(TTw_ImportPreviewFrame* Sender)> OnClose;
  std::function<void(TTw_ImportPreviewFrame* Sender)> OnShow;

  // ---- Hosting
  // Nothing without a host. Shown; into the host; visible; the layout applied with its limits;
  // a window host is shown, a panel host made visible; OnShow. The settings are not touched.
  void ShowIn(QWidget* Host);
  // OnClose; a window host is closed (its close hides the frame and releases the window),
  // otherwise HideFrame. The close button calls it.
  void CloseFrame();
  // Nothing unless Shown. The layout saved; the frame hidden, a panel host too; out of its
  // host; OnHide; not Shown.
  void HideFrame();
  // Before the program ends: the layout saved and the events cleared.
  void Detach();
  // The host the frame sits in; null when it is not placed.
  QWidget* Host() const { return host_; }
  bool InPanel() const;   // the host is a dock panel
  bool InWindow() const;  // the host is a window of its own

  // ---- Placement (see TTW_FormLayout)
  void ApplyLayout(bool ApplyLimits);
  // Window host: the caption strip hidden (the window has its own title); the saved bounds
  // restored when the screen is at least as wide as when saved and at least as tall as the
  // saved window.
  void RestoreWindowLayout();
  void SaveWindowLayout();
  // Panel host: the caption strip shown; the panel's limits cleared, its size and place from
  // the docked values, then (ApplyLimits) the saved limits, 0 meaning none.
  void RestorePanelLayout(bool ApplyLimits);
  void SavePanelLayout();
  void SaveLayout();  // by the host's kind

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
};
