// Layout, scrolling and painting of the grid. The arithmetic is in core/lumigrid_layout_math;
// this file feeds it the widget's sizes and the scroll bar, keeps the back buffer and draws the
// items in view into it. Only the items from FirstShownIndex to LastShownIndex are drawn, so a
// relayout and a repaint cost the same whatever the number of items.
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <climits>

#include "platform/rounding.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// Puts a flag back when a scope ends, also by an exception.
struct RestoreFlag {
  bool& Flag;
  bool Value;
  ~RestoreFlag() { Flag = Value; }
};

}  // namespace

// ---- Scroll bar and offset ---------------------------------------------------------------------

void TLumigrid::PlaceScrollBar() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBar_);
  if (Orientation_ == lgo_vert) {
    ScrollBar_->setOrientation(Qt::Vertical);
    ScrollBar_->setGeometry(width() - extent, 0, extent, height());
  } else {
    ScrollBar_->setOrientation(Qt::Horizontal);
    ScrollBar_->setGeometry(0, height() - extent, width(), extent);
  }
}

qint64 TLumigrid::OffsetOfPosition(double Position) const {
  return ::OffsetOfPosition(Position, Bar_.Min, Bar_.Max, Layout_.ContentExtent);
}

qint64 TLumigrid::PositionOfOffset(double Offset) const {
  return ::PositionOfOffset(Offset, Bar_.Min, Bar_.Max, Layout_.ContentExtent);
}

qint64 TLumigrid::Offset() const { return OffsetOfPosition(ScrollBar_->value()); }

void TLumigrid::SetupScrollBar() {
  const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBar_);
  Bar_ = ComputeBarSetup(Layout_, Orientation_, arrow);
  // A scroll bar with a page stops its position at Max - Page + 1; give the Qt bar that range
  // so the thumb does not snap back at the end.
  const bool was = ChangeAttached_;
  ChangeAttached_ = false;
  ScrollBar_->setRange(Bar_.Min, std::max(Bar_.Min, Bar_.Max - Bar_.PageSize + 1));
  ScrollBar_->setPageStep(Bar_.PageSize);
  ScrollBar_->setSingleStep(Bar_.SmallStep);
  ChangeAttached_ = was;
}

// ---- Layout -------------------------------------------------------------------------------------

void TLumigrid::ComputeLayout(TThumbEx* Item) {
  if (!Item) return;
  TLumigridLayoutInput in;
  in.Orientation = Orientation_;
  in.Count = VisibleCount();
  in.GridWidth = width();
  in.GridHeight = height();
  in.BarExtent = Orientation_ == lgo_vert ? ScrollBar_->width() : ScrollBar_->height();
  in.BarVisible = ScrollBar_->isVisibleTo(this);
  in.ItemWidth = Item->ItemWidth;
  in.ItemHeight = Item->ItemHeight;
  in.Spacing = ThumbsSpacing_;
  in.BarPosition = ScrollBar_->value();
  in.BarMin = Bar_.Min;
  in.BarMax = Bar_.Max;
  Layout_ = ComputeGridLayout(in);
  // Reallocate only on a change of size: a single-item redraw computes the layout too and must
  // not wipe the rest of the buffer.
  if (BackBuffer_.width() != Layout_.BufferWidth || BackBuffer_.height() != Layout_.BufferHeight) {
    BackBuffer_ = QImage(Layout_.BufferWidth, Layout_.BufferHeight, QImage::Format_RGB32);
    BackBuffer_.fill(BackgroundColor_);
  }
}

void TLumigrid::Relayout(bool Draw) {
  if (Loading_ || Destroying_ || UpdateLocked() || !ChangeAttached_) return;
  if (VisibleCount() == 0) {
    // Nothing is shown: readers of the shown range (loader, main window) must not see the
    // range of the last non-empty layout.
    Layout_.FirstShownIndex = 0;
    Layout_.LastShownIndex = -1;
    ScrollBar_->hide();
    BackBuffer_.fill(BackgroundColor_);
    LastDrawnCount_ = 0;
    BlitBuffer();
    return;
  }
  // A layout that had to make a new buffer (its size changed, if only while the scroll bar was
  // tried) left it blank: it is drawn again even when no drawing was asked for.
  const qint64 bufferBefore = BackBuffer_.cacheKey();
  {
    ChangeAttached_ = false;
    RestoreFlag restore{ChangeAttached_, true};
    ScrollBar_->show();
    TThumbEx* first = GetVisibleItem(0);
    ComputeLayout(first);
    const bool fits = Orientation_ == lgo_vert
                          ? Layout_.RowCount * Layout_.CellHeight + ThumbsSpacing_ <=
                                Layout_.BufferHeight
                          : Layout_.ColCount * Layout_.CellWidth <= Layout_.BufferWidth;
    if (fits) {
      ScrollTo(ScrollBar_->minimum());
      ChangeAttached_ = false;  // ScrollTo attached the handler again
      ScrollBar_->hide();
      ComputeLayout(first);
    } else {
      SetupScrollBar();
      ComputeLayout(first);  // the bar's range changed the offset mapping
    }
  }
  update();
  if (BackBuffer_.cacheKey() != bufferBefore) Draw = true;
  if (Draw) {
    BackBuffer_.fill(BackgroundColor_);
    QPainter p(&BackBuffer_);
    const bool fast = LoaderRunning();
    const qint64 offset = Layout_.Offset;
    const int cw = Layout_.CellWidth, ch = Layout_.CellHeight;
    int drawn = 0;
    if (Orientation_ == lgo_vert) {
      const int x0 = ThumbsSpacing_ + Layout_.LeftMargin;
      int x = x0;
      int y = ThumbsSpacing_ - int(offset % std::max(1, ch));
      qint64 col = 0;
      for (qint64 i = Layout_.FirstShownIndex; i <= Layout_.LastShownIndex; ++i) {
        GetVisibleItem(int(i))->DrawItem(&p, x, y, fast);
        ++drawn;
        if (++col == Layout_.ColCount) {
          col = 0;
          x = x0;
          y += ch;
        } else {
          x += cw;
        }
      }
    } else {
      int x = ThumbsSpacing_ - int(offset % std::max(1, cw));
      const int y = ThumbsSpacing_ + Layout_.LeftMargin;
      for (qint64 i = Layout_.FirstShownIndex; i <= Layout_.LastShownIndex; ++i) {
        GetVisibleItem(int(i))->DrawItem(&p, x, y, fast);
        ++drawn;
        x += cw;
      }
    }
    LastDrawnCount_ = drawn;
    p.end();
    BlitBuffer();
    ScheduleNeighbourPages();
  }
}

// ---- Pictures of the pages beside the view ------------------------------------------------------

void TLumigrid::ScheduleNeighbourPages() {
  if (!NeighbourTimer_) {
    NeighbourTimer_ = new QTimer(this);
    NeighbourTimer_->setSingleShot(true);
    NeighbourTimer_->setInterval(0);
    QObject::connect(NeighbourTimer_, &QTimer::timeout, this, [this] {
      if (PrepareNeighbourPages(kNeighboursPerTurn)) NeighbourTimer_->start();
    });
  }
  NeighbourTimer_->start();
}

bool TLumigrid::PrepareNeighbourPages(int Items) {
  // Items are found by their place at the time of the call, never held between calls.
  if (Loading_ || Destroying_ || UpdateLocked() || VisibleCount() == 0) return false;
  const qint64 first = Layout_.FirstShownIndex, last = Layout_.LastShownIndex;
  if (first < 0 || last < first) return false;
  const qint64 shown = last - first + 1;
  const qint64 span =
      std::min<qint64>(shown, std::max<qint64>(0, (TThumbEx::DecodedBudget() - shown) / 2));
  const bool fast = LoaderRunning();
  int done = 0;
  for (qint64 k = 1; k <= span; ++k) {
    for (const qint64 i : {last + k, first - k}) {  // below first: scrolling down is the rule
      if (i < 0 || i >= VisibleCount()) continue;
      TThumbEx* item = GetVisibleItem(int(i));
      if (!item || !item->NeedsDecodeToDraw()) continue;
      if (done == Items) return true;
      item->PrepareDrawing(fast);
      ++done;
    }
  }
  return false;
}

// ---- Scrolling ------------------------------------------------------------------------------------

void TLumigrid::OnScrollBarValueChanged(int Value) {
  if (!ChangeAttached_) return;  // the handler is "unassigned"
  ScrollTo(Value);
}

void TLumigrid::ScrollTo(double Position) {
  qint64 p = std::max<qint64>(tw::Round64(Position), ScrollBar_->minimum());
  const qint64 off = OffsetOfPosition(double(p));
  if (off >= 0 && off > Layout_.MaxOffset) p = PositionOfOffset(double(Layout_.MaxOffset));
  if (p != ScrollBar_->value()) {
    ChangeAttached_ = false;
    {
      RestoreFlag restore{ChangeAttached_, true};
      ScrollBar_->setValue(int(std::clamp<qint64>(p, INT_MIN, INT_MAX)));
    }
  }
  if (VisibleCount() > 0) Relayout(true);
}

void TLumigrid::ScrollToOffset(double Offset) {
  if (!ScrollBar_->isVisibleTo(this)) {
    Relayout(false);
    return;
  }
  Offset = std::clamp(Offset, 0.0, double(Layout_.ContentExtent));
  ScrollTo(double(PositionOfOffset(Offset)));
  Relayout(true);
}

void TLumigrid::ScrollToRow(qint64 Row) { ScrollToOffset(double(Row) * Layout_.CellHeight); }

// ---- Geometry of items -----------------------------------------------------------------------------

qint64 TLumigrid::RowOf(int I) const { return GridRowOf(Layout_, Orientation_, I); }
qint64 TLumigrid::ColumnOf(int I) const { return GridColumnOf(Layout_, Orientation_, I); }

int TLumigrid::ItemLocalX(int X, int I) const {
  if (VisibleCount() == 0) return -1;
  const qint64 c = ColumnOf(I);
  if (Orientation_ == lgo_vert) {
    return int(X - c * Layout_.CellWidth - ThumbsSpacing_ - Layout_.LeftMargin);
  }
  return int(X + Offset() - c * Layout_.CellWidth - ThumbsSpacing_);
}

int TLumigrid::ItemLocalY(int Y, int I) const {
  if (VisibleCount() == 0) return -1;
  if (Orientation_ == lgo_vert) {
    return int(Y + Offset() - RowOf(I) * Layout_.CellHeight - ThumbsSpacing_);
  }
  return Y - ThumbsSpacing_ - Layout_.LeftMargin;
}

int TLumigrid::ItemToClientX(int LX, int I) const {
  const qint64 c = ColumnOf(I);
  if (Orientation_ == lgo_vert) {
    return int(LX + c * Layout_.CellWidth + ThumbsSpacing_ + Layout_.LeftMargin);
  }
  return int(LX - Offset() + c * Layout_.CellWidth + ThumbsSpacing_);
}

int TLumigrid::ItemToClientY(int LY, int I) const {
  if (Orientation_ == lgo_vert) {
    return int(LY - Offset() + RowOf(I) * Layout_.CellHeight + ThumbsSpacing_);
  }
  return LY + ThumbsSpacing_ + Layout_.LeftMargin;
}

QRect TLumigrid::ItemClientRect(int I) const {
  const TThumbEx* item = GetVisibleItem(I);
  if (!item) return {};
  const QRect r = item->ItemRect;
  return QRect(QPoint(ItemToClientX(r.left(), I), ItemToClientY(r.top(), I)),
               QPoint(ItemToClientX(r.right(), I), ItemToClientY(r.bottom(), I)));
}

int TLumigrid::IndexAt(int X, int Y) const {
  return int(GridIndexAt(Layout_, Orientation_, VisibleCount(), X, Y));
}

// ---- Drawing ---------------------------------------------------------------------------------------

void TLumigrid::RedrawItem(int VisibleIndex, bool Blit) {
  if (UpdateLocked() || Destroying_) return;
  TThumbEx* item = GetVisibleItem(VisibleIndex);
  if (!item) return;
  ComputeLayout(item);
  const bool inView =
      Orientation_ == lgo_vert
          ? (RowOf(VisibleIndex) >= Layout_.FirstRow && RowOf(VisibleIndex) <= Layout_.LastRowEnd)
          : (ColumnOf(VisibleIndex) >= Layout_.FirstCol &&
             ColumnOf(VisibleIndex) <= Layout_.LastColEnd);
  if (!inView) return;
  {
    QPainter p(&BackBuffer_);
    item->DrawItem(&p, ItemToClientX(0, VisibleIndex), ItemToClientY(0, VisibleIndex),
                   LoaderRunning());
  }
  if (Blit) BlitRect(ItemClientRect(VisibleIndex));
}

void TLumigrid::RedrawItems(const QList<TThumbEx*>& List) {
  for (TThumbEx* item : List) RedrawItem(IndexOfVisibleItem(item), false);
  BlitBuffer();
}

void TLumigrid::BlitBuffer() { update(); }

void TLumigrid::BlitRect(const QRect& R) { update(R); }

void TLumigrid::paintEvent(QPaintEvent* Event) {
  QPainter p(this);
  const QRect dirty = Event->rect();
  const QRect buffer(0, 0, BackBuffer_.width(), BackBuffer_.height());
  const QRect shown = dirty & buffer;
  if (!shown.isEmpty()) p.drawImage(shown.topLeft(), BackBuffer_, shown);
  // Below the one-cell-high buffer of the horizontal orientation, and anywhere the buffer does
  // not reach, the background shows.
  const QRegion rest = QRegion(dirty) - QRegion(buffer);
  for (const QRect& r : rest) p.fillRect(r, BackgroundColor_);
}

void TLumigrid::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (ScrollBar_->hasFocus()) {
    setFocus();
    ScrollBar_->update();
  }
  PlaceScrollBar();
  Relayout(false);
  Relayout(true);
}
