#pragma once
// A real, shown thumbnail grid over a folder of generated JPEG pictures, for the tests of the
// main window's thumbnail commands: HOME and the XDG folders point into the fixture's own
// temporary folder (the trash included), the pictures are "p0.jpg" ... in "pics/", each item
// loaded at once (no background loader), all checked and none selected.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "common/image_fixtures.h"
#include "common/sandbox_home.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/ui/lumigrid.h"

class PictureGrid {
 public:
  explicit PictureGrid(int Count, int Width = 64, int Height = 48)
      : home_(root_.filePath(QStringLiteral("sandbox"))) {
    QDir().mkpath(Folder());
    grid_ = std::make_unique<TLumigrid>();
    grid_->resize(600, 500);
    grid_->SetMultiSelect(true);
    for (int i = 0; i < Count; ++i) {
      // Sizes differ per picture, so a turned file can be told by its size.
      const QString path = fixtures::WriteJpeg(Pic(i), fixtures::Sized(Width + 8 * i, Height));
      grid_->AddFile(path);
    }
    grid_->show();
    QApplication::processEvents();
    grid_->Relayout(true);
  }

  TLumigrid& Grid() { return *grid_; }
  const SandboxHome& Home() const { return home_; }
  QString Root() const { return root_.path(); }
  QString Folder() const { return root_.filePath(QStringLiteral("pics")); }
  QString Pic(int I) const { return Folder() + QStringLiteral("/p%1.jpg").arg(I); }
  TThumbEx* Item(int VisibleIndex) const { return grid_->GetVisibleItem(VisibleIndex); }

  // Gives the grid its real cache (table Table in the fixture's "cache" folder) and counts the
  // loads that end, for tests that run the background loader.
  void UseCache(const QString& Table) {
    const QString folder = root_.filePath(QStringLiteral("cache"));
    QDir().mkpath(folder);
    grid_->SetDBLocation(folder);
    grid_->SetDBTableName(Table);
    grid_->SetDBActive(true);
    grid_->OnfinishedLoading = [this](TLumigrid*) { ++loadsFinished_; };
  }
  // Waits (serving the loader's calls) until Count loads have ended since UseCache.
  bool WaitForLoads(int Count) {
    return tw::MainThreadInvoker::Instance().WaitServingUntil(
        [this, Count] { return loadsFinished_ >= Count; }, 30000);
  }
  // UseCache(Table), then browses the folder and waits until that first load has ended; the
  // loader is stopped either way. False when the load did not end.
  [[nodiscard]] bool BrowseWithCache(const QString& Table) {
    UseCache(Table);
    grid_->BrowseFolder(Folder());
    const bool loaded = WaitForLoads(1);
    grid_->StopLoading();
    return loaded;
  }

  // Selects the items at these visible indices, in this order (the selection order).
  void Select(std::initializer_list<int> Indices) {
    grid_->ClearSelection();
    for (int i : Indices) grid_->SelectItem(i);
    grid_->Relayout(true);
  }

  // A left click at item-local point (X, Y) of visible item I.
  void ClickAt(int I, int X, int Y) {
    const QPoint p(grid_->ItemToClientX(X, I), grid_->ItemToClientY(Y, I));
    QTest::mouseClick(grid_.get(), Qt::LeftButton, Qt::NoModifier, p);
  }

 private:
  QTemporaryDir root_;
  SandboxHome home_;
  std::unique_ptr<TLumigrid> grid_;
  int loadsFinished_ = 0;
};
