#include "thumbs/ui/lumigrid.h"

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

#include "platform/path_parts.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/camera_browse.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/lumigrid_filter.h"
#include "thumbs/core/lumigrid_sort.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/ui/lumigrid_button_art.h"
#include "thumbs/ui/lumigrid_loader_host.h"
#include "thumbs/ui/lumigrid_print_processor.h"

// ================================ Life cycle ===================================================

TLumigrid::TLumigrid(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);  // the arrow keys reach the grid
  // The context menu is asked for after the release has been dispatched (see the input code).
  setContextMenuPolicy(Qt::PreventContextMenu);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);

  Colors_.CaptionFont = palette().color(QPalette::WindowText);
  Colors_.CaptionFontSelected = Colors_.CaptionFont;
  Bitmaps_ = MakeLumigridButtonBitmaps();

  Lists_.OnCustomDraw = [this](int Which, int VisibleIndex, QPainter& Canvas, QRect R) {
    RelayCustomDraw(Which, VisibleIndex, Canvas, R);
  };
  Lists_.OnItemRemoving = [this](TThumbEx* Item) {
    if (Loader_) Loader_->ForgetItem(Item);
    if (ClickedItem_ == Item) ClickedItem_ = nullptr;
  };

  ScrollBar_ = new TThumbsScrollbar(this);
  ScrollBar_->setRange(Bar_.Min, Bar_.Max);
  PlaceScrollBar();
  QObject::connect(ScrollBar_, &QScrollBar::valueChanged, this,
                   [this](int Value) { OnScrollBarValueChanged(Value); });
  ScrollBar_->hide();

  BackBuffer_ = QImage(1, 1, QImage::Format_RGB32);
  BackBuffer_.fill(BackgroundColor_);
  Layout_.CellWidth = Layout_.CellHeight = ThumbSize_ + 12;

  PrintProcessor_ = std::make_unique<TLumigridPrintProcessor>(this, &ShellProcessor_);
  LoaderHost_ = MakeLumigridLoaderHost(*this);
  NewLoader();  // made, not started: there is always a loader
  // Not read from a form: the cache objects exist from the start (a location may come later).
  Cache_.CreateCacheObjects();

  DragExecutor = [](QDrag& Drag, Qt::DropActions Supported, Qt::DropAction Default) {
    return Drag.exec(Supported, Default);
  };
  PrepareTemplate();
}

TLumigrid::~TLumigrid() {
  Destroying_ = true;
  // A device browse running further up the stack returns without touching the grid again.
  if (CameraControl_) CameraControl_->Supersede();
  OnfinishedLoading = nullptr;
  OnInitialized = nullptr;
  OnStartedLoading = nullptr;
  DestroyLoader();
  RestoreMovingCursor();
  Lists_.OnItemRemoving = nullptr;
  Lists_.OnCustomDraw = nullptr;
}

void TLumigrid::BeginInit() {
  Loading_ = true;
  Cache_.SetLoading(true);
}

void TLumigrid::EndInit() {
  Loading_ = false;
  Cache_.Loaded();  // makes the cache objects and applies DBActive
}

// ================================ Properties ===================================================

void TLumigrid::SetBrowsingOrientation(TLG_Browser_Orientation Value) {
  if (Value == Orientation_) return;
  Orientation_ = Value;
  ScrollBar_->hide();
  PlaceScrollBar();
  update();
  Relayout(true);
}

void TLumigrid::SetDBLocation(const QString& Value) {
  // A relative or missing folder would put the cache somewhere unintended: keep the old one.
  if (Value.isEmpty() || !QDir::isAbsolutePath(Value) || !QFileInfo(Value).isDir()) return;
  if (Value == Cache_.DBLocation() && Cache_.Database()) return;  // nothing to re-create
  StopLoading();  // the loader's session belongs to the old objects
  Cache_.SetDBLocation(Value);
}

void TLumigrid::SetDBTableName(const QString& Value) {
  // The name becomes a table identifier and part of file names.
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  if (!valid.match(Value).hasMatch()) return;
  if (!Loading_) StopLoading();
  Cache_.SetDBTableName(Value);
}

void TLumigrid::SetDBActive(bool Value) {
  if (Value == Cache_.DBActive()) return;
  if (!Loading_) StopLoading();
  Cache_.SetDBActive(Value);
}

void TLumigrid::SetMultiSelect(bool Value) {
  if (Value == MultiSelect_) return;
  MultiSelect_ = Value;
  if (!Value && SelectedCount() > 1) SelectNone();
}

void TLumigrid::ForEachItem(const std::function<void(TThumbEx&)>& Fn) {
  Fn(Template_);
  for (TThumbEx* item : Lists_.AllItems()) Fn(*item);
}

void TLumigrid::SetThumbSize(int Value) {
  if (Value == ThumbSize_ || Value < 1) return;
  ThumbSize_ = Value;
  ForEachItem([Value](TThumbEx& t) { t.SetThumbSize(Value); });
  Relayout(true);
}

void TLumigrid::SetBuffer_ThumbSize(int Value) {
  if (Value == Buffer_ThumbSize_ || Value < 1) return;
  Buffer_ThumbSize_ = Value;
  ClearItems(true);  // stored thumbnails have the old size: the caller browses again
}

void TLumigrid::ApplyColorsTo(TThumbEx& Item) const {
  Item.BackColor = Colors_.Back;
  Item.BackSelectedColor = Colors_.BackSelected;
  Item.CaptionFontColor = Colors_.CaptionFont;
  Item.CaptionFontSelectedColor = Colors_.CaptionFontSelected;
  Item.FrameColor = Colors_.Frame;
  Item.FrameSelectedColor = Colors_.FrameSelected;
}

namespace {
// One colour field of an item, by the grid property that feeds it.
template <QColor TThumb::*Member>
void SetItemColor(TThumbEx& Item, const QColor& Value) {
  Item.*Member = Value;
}
}  // namespace

void TLumigrid::SetThumbsBackColor(const QColor& Value) {
  if (Value == Colors_.Back) return;
  Colors_.Back = Value;
  ForEachItem([&Value](TThumbEx& t) { SetItemColor<&TThumb::BackColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsBackSelectedColor(const QColor& Value) {
  if (Value == Colors_.BackSelected) return;
  Colors_.BackSelected = Value;
  ForEachItem([&Value](TThumbEx& t) { SetItemColor<&TThumb::BackSelectedColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsCaptionFontColor(const QColor& Value) {
  if (Value == Colors_.CaptionFont) return;
  Colors_.CaptionFont = Value;
  ForEachItem([&Value](TThumbEx& t) { SetItemColor<&TThumb::CaptionFontColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsCaptionFontSelectedColor(const QColor& Value) {
  if (Value == Colors_.CaptionFontSelected) return;
  Colors_.CaptionFontSelected = Value;
  ForEachItem(
      [&Value](TThumbEx& t) { SetItemColor<&TThumb::CaptionFontSelectedColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsFrameColor(const QColor& Value) {
  if (Value == Colors_.Frame) return;
  Colors_.Frame = Value;
  ForEachItem([&Value](TThumbEx& t) { SetItemColor<&TThumb::FrameColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsFrameSelectedColor(const QColor& Value) {
  if (Value == Colors_.FrameSelected) return;
  Colors_.FrameSelected = Value;
  ForEachItem([&Value](TThumbEx& t) { SetItemColor<&TThumb::FrameSelectedColor>(t, Value); });
  Relayout(true);
}

void TLumigrid::SetThumbColors(const QColor& Back, const QColor& BackSelected,
                               const QColor& CaptionFont, const QColor& CaptionFontSelected,
                               const QColor& Frame, const QColor& FrameSelected) {
  Colors_ = {Back, BackSelected, CaptionFont, CaptionFontSelected, Frame, FrameSelected};
  ForEachItem([this](TThumbEx& t) { ApplyColorsTo(t); });
  Relayout(true);
}

void TLumigrid::SetThumbsFrameSize(int Value) {
  if (Value == ThumbsFrameSize_ || Value < 0) return;
  ThumbsFrameSize_ = Value;
  ForEachItem([Value](TThumbEx& t) { t.SetFrameSize(Value); });
  Relayout(true);
}

void TLumigrid::SetThumbsSpacing(int Value) {
  if (Value == ThumbsSpacing_ || Value < 0) return;
  ThumbsSpacing_ = Value;
  Relayout(true);
}

void TLumigrid::SetResampleMethod(tw::ResampleFilter Value) {
  if (Value == ResampleMethod_) return;
  ResampleMethod_ = Value;
  ClearItems(true);  // stored thumbnails were scaled with the old filter
}

void TLumigrid::SetFilter(const QString& Value) {
  Filter_ = Value;
  ApplyWildcardFilter(Filter_);
  if (SelectedCount() > 0) {
    GoToIndex(AnchorIndex(), false);
  } else {
    Relayout(true);
  }
}

std::uint8_t TLumigrid::DisplayFlags() const {
  std::uint8_t f = 0;
  if (ShowCaptions_) f |= sfCaptions;
  if (ShowCheckBoxes_) f |= sfCheckBox;
  if (ShowRotateButtons_) f |= sfRotateButtons;
  if (ShowInfoButton_) f |= sfInfoButton;
  return f;
}

void TLumigrid::SetDisplayFlag(bool& Field, bool Value, TThumbShowFlag Flag) {
  if (Field == Value) return;
  Field = Value;
  ForEachItem([Value, Flag](TThumbEx& t) {
    t.SetShowFlags(Value ? std::uint8_t(t.ShowFlags | Flag) : std::uint8_t(t.ShowFlags & ~Flag));
  });
  Relayout(true);
}

void TLumigrid::SetShowCaptions(bool Value) { SetDisplayFlag(ShowCaptions_, Value, sfCaptions); }
void TLumigrid::SetShowCheckBoxes(bool Value) {
  SetDisplayFlag(ShowCheckBoxes_, Value, sfCheckBox);
}
void TLumigrid::SetShowRotateButtons(bool Value) {
  SetDisplayFlag(ShowRotateButtons_, Value, sfRotateButtons);
}
void TLumigrid::SetShowInfoButton(bool Value) {
  SetDisplayFlag(ShowInfoButton_, Value, sfInfoButton);
}

void TLumigrid::SetThumbCaption_Settings(TLG_Thumb_CaptionsSettings Value) {
  if (Value == CaptionSettings_) return;
  CaptionSettings_ = Value;
  ForEachItem([Value](TThumbEx& t) {
    t.SetCaptionSettings(Value);
    t.BuildCaptions();
  });
  Relayout(true);
}

void TLumigrid::SetSortType(TLG_Browser_SortType Value) {
  SortType_ = Value;
  Sort();
}

// ================================ Custom formats ===============================================

void TLumigrid::AddCustomFormat(const TLG_Browser_FileFormat& Format) {
  TLG_Browser_FileFormat f = Format;
  f.Extension = NormalizeCustomExtension(f.Extension);
  CustomFormats_.push_back(f);
}

void TLumigrid::ClearCustomFormats() { CustomFormats_.clear(); }

void TLumigrid::SetCustomFormatsEnabled(bool Value) {
  CustomFormatsEnabled_ = Value;
  StartLoading();
}

bool TLumigrid::IsCustomFormat(const QString& Ext) const {
  const QString ext = NormalizeCustomExtension(Ext);
  return std::any_of(CustomFormats_.begin(), CustomFormats_.end(),
                     [&ext](const auto& f) { return tw::AsciiEqualsNoCase(f.Extension, ext); });
}

bool TLumigrid::IsListedExtension(const QString& Ext) const {
  if (IsExtensionInTable(Ext, ReadableExtensions, 66)) return true;
  return !CustomFormats_.empty() && IsCustomFormat(Ext);
}

bool TLumigrid::IsWritableExtension(const QString& Ext) const {
  return IsExtensionInTable(Ext, WritableExtensions, 27);
}

TLG_Browser_DrawThumbnailFunc TLumigrid::CustomDrawerFor(const QString& Ext) const {
  if (!CustomFormatsEnabled_) return nullptr;
  const QString ext = NormalizeCustomExtension(Ext);
  for (const auto& f : CustomFormats_) {
    if (tw::AsciiEqualsNoCase(f.Extension, ext)) return f.DrawThumbnail;
  }
  return nullptr;
}

// ================================ Items ========================================================

void TLumigrid::RelayCustomDraw(int Which, int VisibleIndex, QPainter& Canvas, QRect R) {
  const TLG_Browser_OnItemCustomDraw* ev = Which == 0   ? &OnItemCustomDrawFrame
                                           : Which == 1 ? &OnItemCustomDrawPicture
                                                       : &OnItemCustomDrawCaption;
  if (*ev) (*ev)(VisibleIndex, Canvas, R);
}

void TLumigrid::PrepareTemplate() {
  Template_.Owner = nullptr;  // no callback while the template is set up
  Template_.Processed = false;
  Template_.Visible = true;
  Template_.ButtonBitmaps = Bitmaps_;
  Template_.ResampleMethod = ResampleMethod_;
  Template_.DisplayMethod = DisplayMethod_;
  Template_.ThumbSize = ThumbSize_;
  Template_.Buffer_ThumbSize = Buffer_ThumbSize_;
  Template_.ExifFileDate = tw::kNoDate;
  Template_.Bitmap = QImage();
  Template_.CaptionFont = font();
  Template_.CaptionSettings = CaptionSettings_;
  Template_.ShowFlags = DisplayFlags();
  Template_.FrameSize = ThumbsFrameSize_;
  ApplyColorsTo(Template_);
  Template_.CalcSize();
  Template_.Owner = &Lists_;
}

TThumbEx* TLumigrid::AddItem(bool Visible, bool Checked) {
  PrepareTemplate();
  return Lists_.AddItem(Template_, Visible, Checked);
}

void TLumigrid::PictureRewritten(TThumbEx* Item) {
  if (!Item) return;
  Cache_.DeleteCacheRecord(Item->IDString);
  Item->LoadDone = false;  // the next loading run decodes the file again
}

TThumbEx* TLumigrid::AddFile(const QString& FileName) {
  TThumbEx* item = AddItem(true, true);
  item->LoadDone = true;  // the loader must not load it again
  item->SetFileName(FileName);
  try {
    item->LoadFromFileWithDrawer(FileName, CustomDrawerFor(tw::ExtensionPart(FileName)));
  } catch (const std::exception&) {
    // An unreadable picture keeps the placeholder thumbnail the load left it with.
  }
  item->BuildCaptions();
  Sorted_ = false;
  Relayout(true);
  return item;
}

void TLumigrid::ClearItems(bool ClearFolders) {
  StopLoading();
  Lists_.Clear();
  ClickedItem_ = nullptr;
  if (ClearFolders) BrowsedFolders.clear();
  Relayout(true);
}

void TLumigrid::RemoveCheckedItems() {
  Lists_.RemoveCheckedItems();
  Relayout(true);
}

void TLumigrid::RemoveSelectedItems() {
  Lists_.RemoveSelectedItems();
  Relayout(true);
}

void TLumigrid::RemoveUncheckedItems() {
  Lists_.RemoveUncheckedItems();
  Relayout(true);
}

void TLumigrid::RemoveItemsOutsideBrowsedFolders() {
  struct RelayoutAtEnd {
    TLumigrid* G;
    ~RelayoutAtEnd() { G->Relayout(true); }
  } atEnd{this};
  int i = 0;
  while (i < VisibleCount()) {
    TThumbEx* item = GetVisibleItem(i);
    if (item->IsDeviceItem || IsInBrowsedFolder(item->FileName_Full)) {
      ++i;
    } else {
      RemoveItem(item);
    }
  }
}

bool TLumigrid::IsInBrowsedFolder(const QString& FileName) const {
  // Folder names compare exactly: two folders may differ only in case.
  return BrowsedFolders.contains(BrowsedFolderEntry(QFileInfo(FileName).path()));
}

void TLumigrid::SelectNone() {
  ClearSelection();
  Relayout(true);
}

void TLumigrid::SelectAll() {
  Lists_.SelectAllNoRepaint();
  Relayout(true);
}

void TLumigrid::CheckAll(bool Value) {
  Lists_.CheckAllNoRepaint(Value);
  Relayout(true);
}

void TLumigrid::SetAllRotations(std::uint8_t Mark) {
  Lists_.SetAllRotationsNoRepaint(Mark);
  Relayout(true);
}

void TLumigrid::CollectShownItems(QList<TThumbEx*>& List, int Kind) const {
  Lists_.CollectShownItems(List, Kind, FirstShownIndex(), LastShownIndex());
}

void TLumigrid::GoToIndex(int Index, bool Select) {
  if (VisibleCount() == 0) return;
  const int i = std::clamp(Index, 0, VisibleCount() - 1);
  ComputeLayout(GetVisibleItem(0));
  if (Orientation_ == lgo_vert) {
    ScrollToRow(RowOf(i));
  } else {
    // One row only: bring the item's column to the left edge instead.
    ScrollToOffset(double(ColumnOf(i)) * CellWidth());
  }
  if (Select) {
    if (MultiSelect_ || AnchorIndex() < 0) {
      ClearSelection();
    } else {
      UnselectItem(AnchorIndex());
    }
    SelectItem(i);
    Relayout(true);
  }
}

void TLumigrid::GoToFile(const QString& FileName, bool Select) {
  const int i = FindVisibleIndex(FileName);
  if (i >= 0) GoToIndex(i, Select);
}

// ================================ Information window callbacks ==================================

void TLumigrid::InfoItemChanged(int VisibleIndex) {
  if (VisibleIndex >= 0 && VisibleIndex < ItemCount()) RedrawItem(VisibleIndex, true);
}

void TLumigrid::InfoFileRenamed(const QString& OldName, const QString& NewName) {
  QList<TThumbEx*> renamed;
  for (TThumbEx* item : Lists_.AllItems()) {
    if (item->FileName_Full == OldName) renamed.append(item);
  }
  if (renamed.isEmpty()) {
    for (TThumbEx* item : Lists_.AllItems()) {
      if (item->FileName_Full.compare(OldName, Qt::CaseInsensitive) == 0) renamed.append(item);
    }
  }
  for (TThumbEx* item : renamed) {
    item->SetFileName(NewName);
    try {
      item->ReadInfoFromFile(NewName);
    } catch (const std::exception&) {
      // The facts stay as they were; the new name is what matters here.
    }
    item->BuildCaptions();
    const int i = IndexOfVisibleItem(item);
    if (i >= 0) RedrawItem(i, true);
  }
}

void TLumigrid::InfoFormReleased() {
  InfoForm = nullptr;
  InfoShowing_ = false;
}

// ================================ Sorting and filtering ========================================

void TLumigrid::Sort() {
  SortBy(SortType_);
  // Always drawn anew: going to the anchor only scrolls, and a scroll that does not move
  // would leave the old order on screen.
  Relayout(true);
}

void TLumigrid::SortBy(TLG_Browser_SortType Type) {
  // A loader whose thread is still building its list counts as running too: stopping it here
  // would end a browse that has just begun (the main window sorts right after its first browse).
  if (LoaderRunning() || (Loader_ && Loader_->IsRunning() && !ListBuilding_)) {
    Loader_->ResortRequested = true;  // LoaderFinished sorts and loads on
    return;
  }
  // A handler of the loader's list building (OnInitialized) sorts the new list at once: the
  // loader takes no step before that call returns, so it goes on loading afterwards.
  if (!ListBuilding_) StopLoading();
  SortItems(Type);
  ApplyWildcardFilter(Filter_);
  if (SelectedCount() > 0) {
    GoToIndex(AnchorIndex(), false);
  } else {
    Relayout(true);
  }
}

void TLumigrid::SortItems(TLG_Browser_SortType Type) {
  if (ItemCount() == 0) return;
  // Stable: items with equal keys keep their relative order.
  Lists_.ReorderAllItems(SortedThumbList(Lists_.AllItems(), Type));
  Sorted_ = true;
}

void TLumigrid::ApplyWildcardFilter(const QString& Mask) {
  // "*.*" shows everything and never hides or unselects: no update lock needed.
  Lists_.RebuildVisibleItems(WildcardFilterPredicate(Mask), Mask != kShowAllFilter);
}

void TLumigrid::FilterByPredicate() {
  if (!OnItemSearchCompare) return;
  Lists_.RebuildVisibleItems(SearchComparePredicate(OnItemSearchCompare), true);
}

void TLumigrid::ApplyItemFilter() {
  FilterByPredicate();
  Relayout(true);
}
