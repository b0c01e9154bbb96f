#include "app/frames/import_preview_frame.h"

#include <QDockWidget>
#include <QLayout>
#include <QVBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

#include "app/frames/import_preview_window.h"
#include "app/import/import_preview_tree.h"
#include "app/settings/settings_types.h"
#include "app/widgets/window_bounds.h"
#include "ui_tw_importpreviewframe.h"

namespace {

constexpr QSize kDesignSize(320, 392);

}  // namespace

TTw_ImportPreviewFrame::TTw_ImportPreviewFrame(QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::TTw_ImportPreviewFrame>()) {
  ui->setupUi(this);
  ScreenSize = [this]() { return TW_WindowScreenSize(*this); };
  // The tree is filled in its display order; the view never re-sorts it.
  ui->TreeView1->setSortingEnabled(false);
  ui->TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(ui->TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  connect(ui->SpeedButton_CloseImportPreview, &QToolButton::clicked, this, [this] { CloseFrame(); });
}

TTw_ImportPreviewFrame::~TTw_ImportPreviewFrame() = default;

QFrame* TTw_ImportPreviewFrame::Panel_Caption() const { return ui->Panel_Caption; }
QLabel* TTw_ImportPreviewFrame::Label_Caption() const { return ui->Label_Caption; }
QToolButton* TTw_ImportPreviewFrame::SpeedButton_CloseImportPreview() const {
  return ui->SpeedButton_CloseImportPreview;
}
QTreeWidget* TTw_ImportPreviewFrame::TreeView1() const { return ui->TreeView1; }

// ---- Hosting ---------------------------------------------------------------------------------

QString TTw_ImportPreviewFrame::FrameName() const {
  return QStringLiteral("Tw_ImportPreviewFrame");
}

QSize TTw_ImportPreviewFrame::FrameSize() const { return kDesignSize; }

QWidget* TTw_ImportPreviewFrame::CreateWindowHost(QWidget* Parent) {
  return new TTW_ImportPreviewDLG_form(*this, Parent);
}

QDockWidget* TTw_ImportPreviewFrame::PanelHost() const {
  return qobject_cast<QDockWidget*>(host_.data());
}

bool TTw_ImportPreviewFrame::InPanel() const {
  return TW_FrameHostKindOf(host_) == TW_FrameHostKind::Panel;
}
bool TTw_ImportPreviewFrame::InWindow() const {
  return TW_FrameHostKindOf(host_) == TW_FrameHostKind::Window;
}

void TTw_ImportPreviewFrame::PutCaptionIntoFrame() {
  QFrame* caption = ui->Panel_Caption;
  if (caption->parentWidget() == this) return;
  if (auto* dock = qobject_cast<QDockWidget*>(caption->parentWidget())) {
    // The dock keeps an empty title bar of its own, as it had none before.
    if (dock->titleBarWidget() == caption) dock->setTitleBarWidget(new QWidget(dock));
  }
  ui->Layout_Frame->insertWidget(0, caption);
}

void TTw_ImportPreviewFrame::ShowIn(QWidget* Host) {
  if (!Host) return;
  if (Shown && host_ != Host) HideFrame();
  Shown = true;
  host_ = Host;
  if (QDockWidget* dock = PanelHost()) {
    dock->setWidget(this);
  } else if (QLayout* layout = Host->layout()) {
    layout->addWidget(this);
  } else {
    setParent(Host);
  }
  setVisible(true);
  ApplyLayout(true);
  if (InWindow())
    Host->show();
  else
    Host->setVisible(true);
  if (OnShow) OnShow(this);
}

void TTw_ImportPreviewFrame::CloseFrame() {
  if (OnClose) OnClose(this);
  if (InWindow())
    host_->close();  // the window's close hides the frame and releases the window
  else
    HideFrame();
}

void TTw_ImportPreviewFrame::HideFrame() {
  if (!Shown) return;
  SaveLayout();
  setVisible(false);
  if (QDockWidget* dock = PanelHost()) {
    dock->setVisible(false);
    PutCaptionIntoFrame();
    if (dock->widget() == this) dock->setWidget(nullptr);
  }
  // Out of the host before anything can release it: the frame lives for the whole run.
  setParent(nullptr);
  setVisible(false);
  host_ = nullptr;
  if (OnHide) OnHide(this);
  Shown = false;
}

void TTw_ImportPreviewFrame::Detach() {
  SaveLayout();
  OnItemClick = nullptr;
  OnShow = nullptr;
  OnClose = nullptr;
  // While docked the caption strip is the dock's title bar; it comes home before the dock can
  // be destroyed with it.
  PutCaptionIntoFrame();
}

// ---- Placement -------------------------------------------------------------------------------

void TTw_ImportPreviewFrame::ApplyLayout(bool ApplyLimits) {
  if (InWindow())
    RestoreWindowLayout();
  else if (InPanel())
    RestorePanelLayout(ApplyLimits);
  // The host's layout (or the dock) makes the frame fill it.
}

void TTw_ImportPreviewFrame::RestoreWindowLayout() {
  PutCaptionIntoFrame();
  ui->Panel_Caption->setVisible(false);  // the window has a title of its own
  // A panel's client limits do not follow the frame into a window.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (!Layout || !host_) return;
  // The window is sizeable: its size comes back with its place.
  TW_RestoreWindowPlace(*host_, *Layout, QSize(Layout->W, Layout->H), ScreenSize());
}

void TTw_ImportPreviewFrame::SaveWindowLayout() {
  if (!Layout || !host_) return;
  TW_SaveWindowBounds(*host_, *Layout, ScreenSize());
}

void TTw_ImportPreviewFrame::RestorePanelLayout(bool ApplyLimits) {
  QDockWidget* dock = PanelHost();
  if (dock) {
    // The strip is the dock's drag handle and carries the close button.
    dock->setTitleBarWidget(ui->Panel_Caption);
  }
  ui->Panel_Caption->setVisible(true);
  if (!Layout || !dock) return;
  // No least size: the panel takes the saved size as it stands.
  TW_RestorePanelLayout(*dock, QSize(0, 0), *Layout, ApplyLimits);
}

void TTw_ImportPreviewFrame::SavePanelLayout() {
  QDockWidget* dock = PanelHost();
  if (!Layout || !dock) return;
  TW_SavePanelLayout(*dock, *Layout);
}

void TTw_ImportPreviewFrame::SaveLayout() {
  if (InWindow())
    SaveWindowLayout();
  else if (InPanel())
    SavePanelLayout();
}

// ---- Content ---------------------------------------------------------------------------------

void TTw_ImportPreviewFrame::SetCaption(const QString& Caption) {
  ui->Label_Caption->setText(Caption);
}

void TTw_ImportPreviewFrame::ShowTree(const TTW_ImportPreviewTree& Tree) {
  QTreeWidget* view = ui->TreeView1;
  view->setUpdatesEnabled(false);
  view->clear();
  if (Tree.Nodes.empty()) {
    view->setUpdatesEnabled(true);
    return;
  }
  // The whole tree is assembled detached from the view and inserted at once: the view's model
  // then announces one insertion instead of one per node.
  std::vector<QTreeWidgetItem*> items(Tree.Nodes.size(), nullptr);
  for (std::size_t n = 0; n < Tree.Nodes.size(); ++n) {
    auto* item = new QTreeWidgetItem(QStringList{Tree.Nodes[n].Text});
    if (Tree.Nodes[n].IsPicture()) item->setData(0, kFileNameRole, Tree.Nodes[n].FileName);
    items[n] = item;
  }
  for (std::size_t n = 0; n < Tree.Nodes.size(); ++n) {
    const std::vector<int>& children = Tree.Nodes[n].Children;
    if (children.empty()) continue;
    QList<QTreeWidgetItem*> list;
    list.reserve(qsizetype(children.size()));
    for (const int c : children) list.append(items[std::size_t(c)]);
    items[n]->addChildren(list);
  }
  view->addTopLevelItem(items[TTW_ImportPreviewTree::kRoot]);
  for (const int n : Tree.NodesToExpand()) items[std::size_t(n)]->setExpanded(true);
  const int selected = Tree.InitialSelection();
  if (selected >= 0) view->setCurrentItem(items[std::size_t(selected)]);
  view->setUpdatesEnabled(true);
}

bool TTw_ImportPreviewFrame::SelectPictureNode(const QString& FileName) {
  if (FileName.isEmpty()) return false;
  QTreeWidget* view = ui->TreeView1;
  for (QTreeWidgetItemIterator it(view); *it; ++it) {
    if (NodeFileName(*it) != FileName) continue;
    view->setCurrentItem(*it);
    view->scrollToItem(*it);
    view->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

QString TTw_ImportPreviewFrame::NodeFileName(const QTreeWidgetItem* Node) {
  return Node ? Node->data(0, kFileNameRole).toString() : QString();
}

void TTw_ImportPreviewFrame::TreeView1Click() {
  const QList<QTreeWidgetItem*> selected = ui->TreeView1->selectedItems();
  if (selected.isEmpty()) return;
  const QString fileName = NodeFileName(selected.front());
  if (fileName.isEmpty() || !OnItemClick) return;
  OnItemClick(ui->TreeView1, fileName);
}
