#pragma once
// TLumigrid, the thumbnail grid control: one item (TThumbEx) per picture or video, laid out in
// rows (or one row), drawn from a back buffer, with selection, check boxes, rotation marks,
// in-grid moves of thumbnails and click events per part of an item.
//
// The code is split by concern:
//   lumigrid.cpp         properties, defaults, setters, custom formats, life cycle, items
//   lumigrid_layout.cpp  layout, the scroll bar, scrolling, painting
//   lumigrid_input.cpp   mouse, keyboard, wheel, drag, click dispatch, moving thumbnails
//   lumigrid_loader.cpp  browsing with the background loader (TThumbsLoader), its life cycle
//                        and the grid's side of its interface (lumigrid_loader_host.h)
//   lumigrid_camera.cpp  browsing a camera (core/camera_browse.h)
//   lumigrid_info.cpp    the information window (lumigrid_infoform.h)
// The five item lists and the selection rules live in core/lumigrid_item_lists.h; the sort
// orders in core/lumigrid_sort.h, the filters in core/lumigrid_filter.h, the folder lists in
// core/folder_walk.h, the thumbnail cache in core/lumigrid_cache.h.
//
// Threads: the loader reaches the grid only through the main-thread invoker; StopLoading and
// the destructor wait for it while serving its calls. A camera browse runs on the main thread
// with event-loop turns; a new browse, StopLoading or the destructor ends it.
//
// Every change of the grid ends with Relayout(true); BeginUpdate/EndUpdate (a flag, not a
// counter) suppresses relayouts and single-item redraws during bulk changes.
// Main thread only.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/camera/camera_device.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/lumigrid_item_lists.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/lumigrid_layout_math.h"
#include "thumbs/core/thumbs_loader.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/lumigrid_types.h"
#include "thumbs/core/thumb.h"

class QDrag;
class TCameraBrowseControl;
class TLumigridLoaderHost;
class QMimeData;
class TLumigridPrintProcessor;
class TLumigrid_InfoForm;

// The grid's own scroll bar: a plain scroll bar the grid places, sizes and drives itself.
class TThumbsScrollbar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
};

class TLumigrid : public QWidget, public TLumigridItemSource {
 public:
  explicit TLumigrid(QWidget* Parent = nullptr);
  ~TLumigrid() override;

  // ---- Life cycle. Between BeginInit and EndInit (a form being read) relayouts and the cache
  // setters only store values; EndInit then applies them (the grid is "loaded").
  void BeginInit();
  void EndInit();
  bool IsLoading() const { return Loading_; }

  // ---- Loader settings copied into each background loader.
  bool LoaderQueueEnabled = true;
  int LoaderSwitchInterval = 5000;  // ms
  bool WiaStopRequested = false;    // stop request of a device browse

  // ---- Camera browsing. The camera's pictures become items (hidden and checked, then shown
  // with their facts), then their thumbnails are fetched from the camera; all on the main
  // thread with event-loop turns between items, so a stop, a new browse or the grid's end may
  // come in between (each ends the running browse). OnStartedLoading fires at the start,
  // OnfinishedLoading at the end (also after an exception, which then reaches the caller).
  // DeviceIndex: position in tw::ListCameras(); a camera that cannot be opened browses nothing.
  void BrowseWiaDevice(int DeviceIndex);
  // The same with a camera already opened (tests, or a caller that opened it itself).
  void BrowseDevice(std::shared_ptr<tw::CameraDevice> Device, int DeviceIndex = -1);
  // Removes every camera item, forgets the listed camera items, relayouts.
  void RemoveDeviceItems();
  // The camera of the last device browse (null before one) and its file items.
  tw::CameraDevice* WiaIO() const { return WiaIO_.get(); }
  std::vector<tw::CameraItemRef> WiaItems;
  int WiaDeviceIndex = -1;
  // Why the last device browse listed nothing or not everything; empty otherwise.
  QString WiaError;
  // The pause after each camera item (so the camera is not flooded). Null: sleep for the
  // given time. Tests set a function that does not sleep.
  std::function<void(int Milliseconds)> CameraPause;

  // ---- Published properties
  bool Enable_MoveThumbs = false;  // thumbnails may be dragged inside the grid

  TLG_Browser_Orientation BrowsingOrientation() const { return Orientation_; }
  void SetBrowsingOrientation(TLG_Browser_Orientation Value);

  // Thumbnail cache location, table and state (the grid's LumigridCache). Outside BeginInit /
  // EndInit each setter applies at once: a new location re-creates the cache objects and
  // re-applies DBActive; True opens the cache (creating, rebuilding or restructuring it first
  // when needed), False closes it. A location that is not an existing absolute folder is
  // ignored, a table name other than 1 to 64 of [A-Za-z0-9_] is refused. A cache that cannot
  // be opened leaves the grid loading from the files.
  QString DBLocation() const { return Cache_.DBLocation(); }
  void SetDBLocation(const QString& Value);
  QString DBTableName() const { return Cache_.DBTableName(); }
  void SetDBTableName(const QString& Value);
  bool DBActive() const { return Cache_.DBActive(); }
  void SetDBActive(bool Value);
  LumigridCache& Cache() { return Cache_; }
  // Deletes cache records (see LumigridCache::CleanCache) of the browsed folders.
  void CleanCache(bool MissingOnly, bool BrowsedOnly) {
    Cache_.CleanCache(MissingOnly, BrowsedOnly, BrowsedFolders);
  }

  QColor BackgroundColor() const { return BackgroundColor_; }
  void SetBackgroundColor(const QColor& Value) { BackgroundColor_ = Value; }

  bool MultiSelect() const { return MultiSelect_; }
  void SetMultiSelect(bool Value);

  int ThumbSize() const { return ThumbSize_; }
  void SetThumbSize(int Value);
  int Buffer_ThumbSize() const { return Buffer_ThumbSize_; }
  void SetBuffer_ThumbSize(int Value);

  QColor ThumbsBackColor() const { return Colors_.Back; }
  void SetThumbsBackColor(const QColor& Value);
  QColor ThumbsBackSelectedColor() const { return Colors_.BackSelected; }
  void SetThumbsBackSelectedColor(const QColor& Value);
  QColor ThumbsCaptionFontColor() const { return Colors_.CaptionFont; }
  void SetThumbsCaptionFontColor(const QColor& Value);
  QColor ThumbsCaptionFontSelectedColor() const { return Colors_.CaptionFontSelected; }
  void SetThumbsCaptionFontSelectedColor(const QColor& Value);
  QColor ThumbsFrameColor() const { return Colors_.Frame; }
  void SetThumbsFrameColor(const QColor& Value);
  QColor ThumbsFrameSelectedColor() const { return Colors_.FrameSelected; }
  void SetThumbsFrameSelectedColor(const QColor& Value);
  // All six at once, without comparing (a skin change).
  void SetThumbColors(const QColor& Back, const QColor& BackSelected, const QColor& CaptionFont,
                      const QColor& CaptionFontSelected, const QColor& Frame,
                      const QColor& FrameSelected);

  int ThumbsFrameSize() const { return ThumbsFrameSize_; }
  void SetThumbsFrameSize(int Value);
  int ThumbsSpacing() const { return ThumbsSpacing_; }
  void SetThumbsSpacing(int Value);

  tw::ResampleFilter ResampleMethod() const { return ResampleMethod_; }
  void SetResampleMethod(tw::ResampleFilter Value);
  tw::ResampleFilter DisplayMethod() const { return DisplayMethod_; }
  void SetDisplayMethod(tw::ResampleFilter Value) { DisplayMethod_ = Value; }  // new items

  QString Filter() const { return Filter_; }
  void SetFilter(const QString& Value);  // applies also when unchanged

  bool ShowCaptions() const { return ShowCaptions_; }
  void SetShowCaptions(bool Value);
  TLG_Thumb_CaptionsSettings ThumbCaption_Settings() const { return CaptionSettings_; }
  void SetThumbCaption_Settings(TLG_Thumb_CaptionsSettings Value);
  bool ShowCheckBoxes() const { return ShowCheckBoxes_; }
  void SetShowCheckBoxes(bool Value);
  bool ShowRotateButtons() const { return ShowRotateButtons_; }
  void SetShowRotateButtons(bool Value);
  bool ShowInfoButton() const { return ShowInfoButton_; }
  void SetShowInfoButton(bool Value);

  TLG_Browser_SortType SortType() const { return SortType_; }
  void SetSortType(TLG_Browser_SortType Value);  // sorts also when unchanged

  // ---- Events (each called only when set)
  TLG_Browser_OnQue_SetCondition OnAddToQue_SetConditions;
  TLumigridOnThumbClickedEvent OnThumbClicked;
  TLumigridOnThumbClickedEvent OnThumbCaptionClicked;
  TLumigridOnThumbClickedEvent OnThumbCheckClicked;
  TLumigridOnThumbClickedEvent OnThumbInfoClicked;
  TLumigridOnThumbClickedEvent OnThumbRotateClicked;
  TLG_Browser_OnItemCustomDraw OnItemCustomDrawPicture;
  TLG_Browser_OnItemCustomDraw OnItemCustomDrawFrame;
  TLG_Browser_OnItemCustomDraw OnItemCustomDrawCaption;
  TLumigridOnSearchCompare OnItemSearchCompare;
  std::function<void(TLumigrid* Sender)> OnDragRequest;
  std::function<void(TLumigrid* Sender)> OnStartedLoading;
  std::function<void(TLumigrid* Sender)> OnfinishedLoading;
  TLG_Browser_OnInitializedEvent OnInitialized;
  std::function<void(QObject* Sender, int Position, int Min, int Max)> OnLoadProgress;
  // Once per browse, when its list is built (a camera browse: at its end): Count picture files
  // and folders were left out because their names are not valid text (tw::fs::SkippedNamesMessage
  // gives Message, which tells files from folders). The program shows it.
  std::function<void(TLumigrid* Sender, int Count, const QString& Message)> OnNamesSkipped;
  // Inherited-style input events.
  std::function<void(TLumigrid* Sender)> OnDblClick;
  // The context menu, asked for after a right-button release has been dispatched (so
  // ClickedItem is the item under the pointer). GlobalPos is the pointer in screen coordinates.
  std::function<void(TLumigrid* Sender, QPoint GlobalPos)> OnContextPopup;

  // ---- Custom formats
  void AddCustomFormat(const TLG_Browser_FileFormat& Format);
  void ClearCustomFormats();
  void SetCustomFormatsEnabled(bool Value);
  bool CustomFormatsEnabled() const { return CustomFormatsEnabled_; }
  const std::vector<TLG_Browser_FileFormat>& CustomFormats() const { return CustomFormats_; }
  bool IsCustomFormat(const QString& Ext) const;
  bool IsListedExtension(const QString& Ext) const;
  bool IsWritableExtension(const QString& Ext) const;
  TLG_Browser_DrawThumbnailFunc CustomDrawerFor(const QString& Ext) const;

  // ---- The print processor, made with the grid over its shell processor.
  TLumigridPrintProcessor* PrintProcessor() const { return PrintProcessor_.get(); }

  // The information window, made on first use (owner the grid) and released when closed.
  TLumigrid_InfoForm* InfoForm = nullptr;
  bool InfoShowing() const { return InfoShowing_; }
  // Shows the window for Item, centred under its thumbnail (left where it is while showing);
  // nothing when no item is visible. InfoShowing is set until the window is released.
  void ShowItemInfo(TThumbEx* Item);
  // Shows the window at the grid's top-left corner for every selected item (selection order);
  // nothing when none is selected.
  void ShowSelectionInfo();
  void EnsureInfoForm();
  void PlaceInfoFormBeside(TThumbEx* Item, int VisibleIndex);
  // Client point (X, Y) of the grid in screen coordinates, kept on the screen; nothing while
  // the window is showing.
  void PlaceInfoForm(int X, int Y);
  // What the information window tells the grid: the item at VisibleIndex changed (redrawn);
  // a file got a new name (the items of OldName follow it: exact name first, ignoring case
  // only when no item has the exact name); the window was released.
  void InfoItemChanged(int VisibleIndex);
  void InfoFileRenamed(const QString& OldName, const QString& NewName);
  void InfoFormReleased();

  // ---- Browsing with the background loader (lumigrid_loader.cpp). Each browse stops what is
  // loading and replaces the loader; the loader lists its source into the items and then loads
  // every thumbnail, the items on screen first, through the cache while DBActive is set.
  // One folder (not its subfolders); empty: every browsed folder, each by its own loader.
  // A folder that does not exist (or no browsed folder): nothing. The folder is made absolute
  // and tidy first.
  void BrowseFolder(const QString& Folder);
  // A folder and all its subfolders (see CollectFolderTree); empty: every browsed folder (none:
  // nothing).
  void BrowseFolderTree(const QString& Folder);
  // Explicit files and folders (a folder gives its picture files); missing paths are skipped.
  void BrowseFiles(const QStringList& List);
  // Lists every browsed folder again (unchanged items kept, changed ones refreshed, new ones
  // added, vanished ones dropped with their cache records) and loads what is not loaded.
  // Nothing between BeginInit and EndInit.
  void StartLoading();
  // Returns with nothing loading (a re-sort asked for during the load is done, but loading does
  // not start again) and ends a running camera browse before its next item.
  void StopLoading();
  // Replaces the loader by a new one (configured, not started); OnStartedLoading fires.
  void NewLoader();
  // The end of a loader's run (and of a camera browse): a re-sort asked for during the run sorts
  // and starts loading again; otherwise, after a run that was not stopped, an order whose keys
  // the load reads is sorted again (SortAfterLoad), and OnfinishedLoading fires.
  void LoaderFinished(TThumbsLoader& Loader);
  // Sorts again by an order whose keys the load reads (the EXIF date), when the order changed:
  // the visible and selected items stay, the anchor follows its item, the scroll position stays.
  void SortAfterLoad();
  TThumbsLoader* Loader() const { return Loader_.get(); }
  bool LoaderRunning() const { return Loader_ && Loader_->Running; }
  // Seams for the loader's file loads (null: the item's own full load and facts read), handed
  // to every new loader; called in the loader thread on its work item.
  std::function<void(TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer)> LoaderDecodeFile;
  std::function<void(TThumbEx& Item)> LoaderReadInfo;

  // The folders the grid browses ("/"-terminated, exact entries: see folder_walk.h) and the
  // working list of the last folder-tree browse.
  QStringList BrowsedFolders;
  QStringList FolderTree;
  bool ReloadAllFolders = false;

  // ---- Read-only state
  bool Sorted() const { return Sorted_; }
  TThumbEx* ClickedItem() const { return ClickedItem_; }
  int AnchorIndex() const { return Lists_.AnchorIndex; }
  TThumbEx* TemplateItem() { return &Template_; }
  const TThumbButtonBitmaps& ButtonBitmaps() const { return Bitmaps_; }

  // ---- The shell processor (naming, item sets and file operations), made with the grid.
  TLumigridShellProcessor* ShellProcessor() { return &ShellProcessor_; }

  // ---- TLumigridItemSource: the lists as the shell processor reads them
  const QList<TThumbEx*>& VisibleItems() const override { return Lists_.VisibleItems(); }
  const QList<TThumbEx*>& SelectedItems() const override { return Lists_.SelectedItems(); }
  const QList<TThumbEx*>& CheckedItems() const override { return Lists_.CheckedItems(); }
  const QList<TThumbEx*>& RotationMarkedItems() const override {
    return Lists_.RotationMarkedItems();
  }
  qsizetype AllItemsIndexOf(const TThumbEx* Item) const override {
    return Lists_.IndexOfItem(Item);
  }

  // ---- Item lists (see TLumigridItemLists for the rules)
  TLumigridItemLists& Lists() { return Lists_; }
  const TLumigridItemLists& Lists() const { return Lists_; }
  int ItemCount() const { return Lists_.ItemCount(); }
  int VisibleCount() const { return Lists_.VisibleCount(); }
  int SelectedCount() const { return Lists_.SelectedCount(); }
  int CheckedCount() const { return Lists_.CheckedCount(); }
  int RotationMarkedCount() const { return Lists_.RotationMarkedCount(); }
  TThumbEx* GetItem(int Index) const { return Lists_.GetItem(Index); }
  TThumbEx* GetVisibleItem(int Index) const { return Lists_.GetVisibleItem(Index); }
  TThumbEx* GetSelectedItem(int Index) const { return Lists_.GetSelectedItem(Index); }
  TThumbEx* GetCheckedItem(int Index) const { return Lists_.GetCheckedItem(Index); }
  TThumbEx* ItemAtPoint(int X, int Y) const { return GetVisibleItem(IndexAt(X, Y)); }
  // Exact name first, then ignoring case.
  TThumbEx* FindVisibleItem(const QString& FileName) const override {
    return Lists_.FindVisibleItem(FileName);
  }
  int FindVisibleIndex(const QString& FileName) const { return Lists_.FindVisibleIndex(FileName); }
  int IndexOfVisibleItem(const TThumbEx* Item) const { return Lists_.IndexOfVisibleItem(Item); }

  void SelectItem(int I) { Lists_.SelectItem(I); }
  void UnselectItem(int I) { Lists_.UnselectItem(I); }
  void SetItemChecked(int I, bool Value) { Lists_.SetItemChecked(I, Value); }
  void SetItemRotation(int I, std::uint8_t Mark) { Lists_.SetItemRotation(I, Mark); }
  void ClearSelection() { Lists_.ClearSelection(); }
  void SelectNone();
  void SelectAll();
  void CheckAll(bool Value);
  void SetAllRotations(std::uint8_t Mark);
  void CollectShownItems(QList<TThumbEx*>& List, int Kind) const;
  void GoToIndex(int Index, bool Select);
  void GoToFile(const QString& FileName, bool Select);

  // Refreshes TemplateItem from the grid's settings (display sizes, flags, colours, bitmaps,
  // font, caption settings, filters, callbacks).
  void PrepareTemplate();
  TThumbEx* AddItem(bool Visible, bool Checked);
  // A new visible, checked item loaded at once from FileName (no background loader needed).
  // A picture that cannot be decoded keeps a placeholder thumbnail.
  TThumbEx* AddFile(const QString& FileName) override;
  TThumbEx* AllItemAt(qsizetype Index) const override {
    return Index < 0 || Index > INT_MAX ? nullptr : GetItem(int(Index));
  }
  tw::CameraDevice* Device() const override { return WiaIO(); }
  void PictureRewritten(TThumbEx* Item) override;
  void RemoveItem(TThumbEx* Item) { Lists_.RemoveItem(Item); }
  void RemoveItemAt(int Index) { Lists_.RemoveItemAt(Index); }
  void ClearItems(bool ClearFolders);
  void RemoveCheckedItems();
  void RemoveSelectedItems();
  void RemoveUncheckedItems();
  void RemoveItemsOutsideBrowsedFolders();
  bool IsInBrowsedFolder(const QString& FileName) const;

  void BeginUpdate() override { Lists_.BeginUpdate(); }
  void EndUpdate() override { Lists_.EndUpdate(); }
  bool UpdateLocked() const { return Lists_.UpdateLocked; }
  void UpdateDisplay() { Relayout(true); }

  // ---- Sorting and filtering of the list (stable; the key table of the sort orders)
  // Sort: SortBy(SortType), then Relayout(true). SortBy: SortItems(Type), the mask again, then
  // the anchor shown when something is selected (else a relayout). While a loader runs the sort
  // is only asked for: the load ends after the item in hand, then LoaderFinished sorts and
  // loads on.
  void Sort();
  void SortBy(TLG_Browser_SortType Type);
  void SortItems(TLG_Browser_SortType Type);
  void ApplyWildcardFilter(const QString& Mask);
  void ApplyItemFilter();
  void FilterByPredicate();

  // ================= Layout, scrolling, painting (lumigrid_layout.cpp) =================
  void Relayout(bool Draw);
  void ComputeLayout(TThumbEx* Item);
  void SetupScrollBar();
  void PlaceScrollBar();
  void ScrollTo(double Position);
  void ScrollToOffset(double Offset);
  void ScrollToRow(qint64 Row);
  qint64 OffsetOfPosition(double Position) const;
  qint64 PositionOfOffset(double Offset) const;
  qint64 Offset() const;
  void RedrawItem(int VisibleIndex, bool Blit);
  void RedrawItems(const QList<TThumbEx*>& List);
  void BlitBuffer();
  void BlitRect(const QRect& R);

  qint64 RowOf(int I) const;
  qint64 ColumnOf(int I) const;
  int ItemLocalX(int X, int I) const;
  int ItemLocalY(int Y, int I) const;
  int ItemToClientX(int LX, int I) const;
  int ItemToClientY(int LY, int I) const;
  QRect ItemClientRect(int I) const;
  int IndexAt(int X, int Y) const;

  const TLumigridLayout& Layout() const { return Layout_; }
  int CellWidth() const { return Layout_.CellWidth; }
  int CellHeight() const { return Layout_.CellHeight; }
  int LeftMargin() const { return Layout_.LeftMargin; }
  int FirstShownIndex() const { return int(Layout_.FirstShownIndex); }
  int LastShownIndex() const { return int(Layout_.LastShownIndex); }
  double PageRatio() const { return Bar_.PageRatio; }
  const TLumigridBarSetup& BarSetup() const { return Bar_; }
  TThumbsScrollbar* ScrollBar() const { return ScrollBar_; }
  const QImage& BackBuffer() const { return BackBuffer_; }
  // How many items the last full draw of the buffer drew (the bench and tests read it).
  int LastDrawnCount() const { return LastDrawnCount_; }
  // After a full draw, while the event loop is idle, the items of a page below and a page above
  // the view are made ready to draw (TThumbEx::PrepareDrawing), a few per turn of the event
  // loop, nearest first, so that scrolling to them does not decode on the way. The pages are
  // cut so that they and the view stay within the items kept decoded. (Public for tests and
  // the bench: one call prepares up to Items items; true when more are left.)
  bool PrepareNeighbourPages(int Items);
  static constexpr int kNeighboursPerTurn = 8;

  // ================= Input (lumigrid_input.cpp) =================
  bool ShiftDown = false;
  bool CtrlDown = false;
  bool DoubleClicked = false;
  bool MouseIsDown = false;
  QPoint MouseDownPoint;
  bool MovingThumbs = false;
  int RangeStart = -1;
  int RangeEnd = -1;

  void ClickAt(Qt::MouseButton Button, int X, int Y, Qt::KeyboardModifiers Shift);
  void SelectByClick(int I);
  void MoveSelectedItems(Qt::KeyboardModifiers Shift, QPoint DropPoint);
  int DropIndexAt(int X, int Y) const;
  void EndThumbMove();

  // Files of the selected items as a drag to other programs: file URLs, copy action only.
  QMimeData* MakeFileDragMimeData() const;
  // Starts that drag and returns when it ends (the main window's drag request calls it).
  Qt::DropAction ExecFileDrag();
  // Runs a prepared drag offering Supported with Default first (QDrag::exec); replaceable so
  // that tests can see the drag without a drag loop.
  std::function<Qt::DropAction(QDrag& Drag, Qt::DropActions Supported, Qt::DropAction Default)>
      DragExecutor;

  // A movement of more than this many pixels in either direction from the press starts a drag.
  static constexpr int kDragThreshold = 5;
  // Angle delta of one wheel step; smaller deltas (touchpads) are added up to it.
  static constexpr int kWheelStep = 120;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  struct ThumbColors {
    QColor Back{255, 255, 255};
    QColor BackSelected{255, 255, 255};
    QColor CaptionFont;
    QColor CaptionFontSelected;
    QColor Frame{0, 128, 255};
    QColor FrameSelected{255, 127, 0};
  };

  // Stops the loader (serving its synchronised calls while waiting) and frees it.
  void DestroyLoader();
  // The loader's events.
  void LoaderItemLoaded(TThumbsLoader* Sender);
  void LoaderListBuilt(TThumbsLoader* Sender);
  // BrowseFolder of one folder, and the outermost BrowseFolderTree step.
  void BrowseOneFolder(const QString& Folder);
  void BrowseOneTree(const QString& Folder);
  void BrowseFileList(const QStringList& List);
  // Names that are not valid text, counted over one browse and reported once (OnNamesSkipped)
  // when its (last) list is built.
  void BeginBrowse();
  void AddSkippedNames(int Count);
  // Folders of a tree browse: said as folders, whose pictures are left out with them.
  void AddSkippedFolders(int Count);
  void ReportSkippedNames();
  // Applies a change of the item appearance to the template and every item, then relayouts.
  void ForEachItem(const std::function<void(TThumbEx&)>& Fn);
  void ApplyColorsTo(TThumbEx& Item) const;
  std::uint8_t DisplayFlags() const;
  void SetDisplayFlag(bool& Field, bool Value, TThumbShowFlag Flag);
  void RelayCustomDraw(int Which, int VisibleIndex, QPainter& Canvas, QRect R);
  void OnScrollBarValueChanged(int Value);
  void PressAt(Qt::MouseButton Button, QPoint P, Qt::KeyboardModifiers Mods);
  void SetMovingCursor(Qt::KeyboardModifiers Mods);
  void RestoreMovingCursor();

  // Settings
  bool Loading_ = false;
  bool Destroying_ = false;
  TLG_Browser_Orientation Orientation_ = lgo_vert;
  LumigridCache Cache_;
  QColor BackgroundColor_{255, 255, 255};
  bool MultiSelect_ = false;
  int ThumbSize_ = 100;
  int Buffer_ThumbSize_ = 100;
  ThumbColors Colors_;
  int ThumbsFrameSize_ = 10;
  int ThumbsSpacing_ = 6;
  tw::ResampleFilter ResampleMethod_ = tw::ResampleFilter::Lanczos3;
  tw::ResampleFilter DisplayMethod_ = tw::ResampleFilter::Lanczos3;
  QString Filter_ = QStringLiteral("*.*");
  bool ShowCaptions_ = false;
  TLG_Thumb_CaptionsSettings CaptionSettings_ = kDefaultThumbCaptionSettings;
  bool ShowCheckBoxes_ = false;
  bool ShowRotateButtons_ = false;
  bool ShowInfoButton_ = false;
  TLG_Browser_SortType SortType_ = stNameA;
  bool CustomFormatsEnabled_ = false;
  std::vector<TLG_Browser_FileFormat> CustomFormats_;
  bool Sorted_ = false;
  bool InfoShowing_ = false;
  TThumbButtonBitmaps Bitmaps_;

  // Items
  TLumigridItemLists Lists_;
  TThumbEx Template_;
  TLumigridShellProcessor ShellProcessor_{this};
  std::unique_ptr<TLumigridPrintProcessor> PrintProcessor_;
  TThumbEx* ClickedItem_ = nullptr;
  friend class TLumigridLoaderHost;
  std::unique_ptr<TLumigridLoaderHost> LoaderHost_;
  std::unique_ptr<TThumbsLoader> Loader_;
  // The loader is building its list (inside its synchronised call, before Running is set): a
  // sort asked for by a handler then sorts the new list without stopping the loader.
  bool ListBuilding_ = false;
  int SkippedNames_ = 0;              // of the current browse: picture files
  int SkippedFolders_ = 0;            // and folders (of a tree browse)
  // The folders whose left-out pictures and subfolders the current browse has counted: a folder
  // its trees list twice (browsed of its own and inside another browsed tree) says them once.
  CountedFolders SkippedFilesCountedIn_;
  CountedFolders SkippedFoldersCountedIn_;
  bool SkippedNamesReported_ = false;
  int BrowseSerial_ = 0;              // counts browses begun: whose skipped names these are
  bool ChainedBrowse_ = false;        // a browse of every browsed folder is starting its loaders
  std::shared_ptr<tw::CameraDevice> WiaIO_;
  std::shared_ptr<TCameraBrowseControl> CameraControl_;  // of the running device browse

  // Layout
  TThumbsScrollbar* ScrollBar_ = nullptr;
  TLumigridLayout Layout_;
  TLumigridBarSetup Bar_;
  QImage BackBuffer_;
  // "The scroll bar's change handler is attached": off while a relayout runs, so that moving
  // the bar from inside a relayout does not start another one (see ScrollTo).
  bool ChangeAttached_ = true;
  int LastDrawnCount_ = 0;
  QTimer* NeighbourTimer_ = nullptr;  // single-shot, 0 ms: PrepareNeighbourPages while idle
  void ScheduleNeighbourPages();

  // Input
  int WheelAccumulator_ = 0;
  bool CursorOverridden_ = false;
};
