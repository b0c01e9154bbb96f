/*
 * Turns the thumbnail grid's settings and scroll bar position into a layout: cell sizes, row and
 * column counts, the pixel offset of the view and the range of visible indices that are shown. The
 * vertical orientation wraps items into rows; any other orientation keeps them on one row.
 * OffsetOfPosition and PositionOfOffset convert between scroll bar positions and content pixels,
 * and ComputeBarSetup uses the second to size the bar's steps. GridRowOf, GridColumnOf and
 * GridIndexAt read a layout that ComputeGridLayout has already produced.
 */
#include "thumbs/core/lumigrid_layout_math.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

// Linear map from Min..Max to 0..ContentExtent, with the ratio capped at 1. Example: Position 60,
// Min 10, Max 110 and ContentExtent 1000 give a ratio of 0.5 and an offset of 500.
qint64 OffsetOfPosition(double Position, int Min, int Max, qint64 ContentExtent) {
  if (Max <= Min) return 0;
  const double ratio = std::min((Position - Min) / double(Max - Min), 1.0);
  return tw::Round64(ratio * double(ContentExtent));
}

// Inverse of OffsetOfPosition. With no content it returns Min, so the bar rests at its start.
qint64 PositionOfOffset(double Offset, int Min, int Max, qint64 ContentExtent) {
  if (ContentExtent <= 0) return Min;
  return tw::Round64(Offset / double(ContentExtent) * double(Max - Min)) + Min;
}

TLumigridLayout ComputeGridLayout(const TLumigridLayoutInput& In) {
  TLumigridLayout L;
  const bool vert = In.Orientation == lgo_vert;
  const int spacing2 = 2 * In.Spacing;
  if (vert) {
    // A visible bar takes its extent from the side it sits on, and the buffer never drops below 1
    // pixel.
    L.BufferWidth = std::max(1, In.GridWidth - (In.BarVisible ? In.BarExtent : 0));
    L.BufferHeight = std::max(1, In.GridHeight);
  } else {
    // A horizontal strip is at most one cell tall, even in a taller grid.
    L.BufferHeight = std::max(
        1, std::min(In.GridHeight - (In.BarVisible ? In.BarExtent : 0), spacing2 + In.ItemHeight));
    L.BufferWidth = std::max(1, In.GridWidth);
  }
  L.CellWidth = spacing2 + In.ItemWidth;
  L.CellHeight = spacing2 + In.ItemHeight;
  // A cell of no size would divide by zero below; an item always has a size, but a bad
  // setting must not crash the grid.
  const qint64 cw = std::max(1, L.CellWidth);
  const qint64 ch = std::max(1, L.CellHeight);
  L.VisibleRowsF = double(L.BufferHeight) / double(ch);
  L.VisibleColsF = double(L.BufferWidth) / double(cw);

  const qint64 n = In.Count;
  if (vert) {
    // The column count lies between 1 and n. Example: BufferWidth 500, cell width 120 and 10 items
    // give 4 columns and 3 rows (the partial row is rounded up), with LeftMargin (500-480)/2 = 10.
    L.ColCount = std::max<qint64>(1, std::min<qint64>(n, L.BufferWidth / cw));
    L.RowCount = n / L.ColCount + ((n % L.ColCount) != 0 ? 1 : 0);
    L.ColsF = std::max(std::min(double(n), double(L.BufferWidth) / double(cw)), 1.0);
    L.RowsF = double(L.RowCount);
    // Kept at 1 or more, even when all content fits in the view.
    L.MaxOffset = std::max<qint64>(1, L.RowCount * ch - L.BufferHeight);
    L.ContentExtent = std::max<qint64>(1, tw::Round64(double(ch) * L.RowsF));
    L.LeftMargin = int((L.BufferWidth - L.ColCount * cw) / 2);
  } else {
    L.RowCount = 1;
    L.ColCount = n;
    L.RowsF = 1.0;
    L.ColsF = double(n);
    L.MaxOffset = std::max<qint64>(1, L.ColCount * cw - L.BufferWidth);
    L.ContentExtent = std::max<qint64>(1, L.ColCount * cw);
    L.LeftMargin = 0;
  }

  L.Offset = OffsetOfPosition(In.BarPosition, In.BarMin, In.BarMax, L.ContentExtent);
  L.FirstRow = std::min(L.Offset / ch, L.RowCount - 1);
  // One past the last row the view touches, plus one more, so a row that is partly scrolled in is
  // drawn; LastShownIndex caps the result at the last item.
  L.LastRowEnd = std::min((L.Offset + L.BufferHeight) / ch, L.RowCount) + 1;
  L.FirstCol = std::min(L.Offset / cw, L.ColCount - 1);
  L.LastColEnd = std::min((L.Offset + L.BufferWidth) / cw, L.ColCount) + 1;
  if (vert) {
    L.FirstShownIndex = L.FirstRow * L.ColCount;
    L.LastShownIndex = std::min(L.LastRowEnd * L.ColCount - 1, n - 1);
  } else {
    L.FirstShownIndex = L.FirstCol;
    L.LastShownIndex = std::min(L.LastColEnd - 1, n - 1);
  }
  return L;
}

qint64 GridRowOf(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 I) {
  return Orientation == lgo_vert ? I / std::max<qint64>(1, L.ColCount) : 0;
}

qint64 GridColumnOf(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 I) {
  return Orientation == lgo_vert ? I % std::max<qint64>(1, L.ColCount) : I;
}

// Converts a point in the view to a visible index, or -1 when no item is there.
qint64 GridIndexAt(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 Count,
                   int X, int Y) {
  if (Count <= 0) return -1;
  const qint64 cw = std::max(1, L.CellWidth);
  const qint64 ch = std::max(1, L.CellHeight);
  qint64 index;
  if (Orientation == lgo_vert) {
    const qint64 r = std::min((Y + L.Offset) / ch, L.RowCount - 1);
    // Points past the last row or column count as that row or column; the Count check below
    // rejects the empty cells of the last row.
    const qint64 c = std::min(qint64(X - L.LeftMargin) / cw, L.ColCount - 1);
    if (r < 0 || c < 0) return -1;
    index = r * L.ColCount + c;
  } else {
    index = std::min((X + L.Offset) / cw, L.ColCount - 1);
  }
  if (index < 0 || index > Count - 1) return -1;
  return index;
}

TLumigridBarSetup ComputeBarSetup(const TLumigridLayout& L, TLG_Browser_Orientation Orientation,
                                  int ArrowSize) {
  TLumigridBarSetup S;
  S.Min = ArrowSize;
  // The range is the content's pixel extent starting at ArrowSize, capped at kMaxBarRange.
  S.Max = S.Min + int(std::clamp<qint64>(L.ContentExtent, 1, kMaxBarRange));
  const bool vert = Orientation == lgo_vert;
  const double visible = vert ? L.VisibleRowsF : L.VisibleColsF;
  // PageRatio is the total rows (or columns) divided by those in view; for example, 30 rows with 6
  // in view give 5.
  S.PageRatio = visible > 0 ? (vert ? L.RowsF : L.ColsF) / visible : 0;
  const double page = S.PageRatio > 0 ? std::trunc(double(S.Max - S.Min) / S.PageRatio) : 0;
  // Steps are pixel distances of the content turned into positions: half a cell, a whole
  // cell, and a page, none of them longer than the view, however many items there are.
  const qint64 viewport = std::max(1, vert ? L.BufferHeight : L.BufferWidth);
  const qint64 cell = std::max(1, vert ? L.CellHeight : L.CellWidth);
  // The small step is half a cell and the large step is twice that, and both are capped at the
  // viewport.
  const qint64 small = std::min(std::max<qint64>(1, cell / 2), viewport);
  const qint64 large = std::min(2 * small, viewport);
  auto positions = [&](qint64 Pixels) {
    return int(std::max<qint64>(
        1, PositionOfOffset(double(Pixels), S.Min, S.Max, L.ContentExtent) - S.Min));
  };
  // Takes the smaller of the ratio-based page and the viewport in bar units, and is never below 1.
  S.PageSize = std::max(1, std::min(int(std::min(page, double(S.Max - S.Min))), positions(viewport)));
  S.SmallStep = positions(small);
  S.LargeStep = positions(large);
  return S;
}
