#pragma once
// The arithmetic of the grid's layout, as pure functions: where the cells go, which of them are
// in view, how the scroll bar's position maps to a pixel offset into the content, and which
// cell a point hits. The widget (ui/lumigrid_layout.cpp) feeds them its sizes.
//
// Everything is computed from the size of one item and the number of visible items, so a
// layout costs the same for ten items as for a hundred thousand. Products and extents are
// 64-bit; division truncates toward zero; rounding is half-to-even.
#include <QtGlobal>

#include "thumbs/core/lumigrid_types.h"

struct TLumigridLayoutInput {
  TLG_Browser_Orientation Orientation = lgo_vert;
  qint64 Count = 0;        // visible items
  int GridWidth = 0;       // the control's client size
  int GridHeight = 0;
  int BarExtent = 0;       // thickness of the scroll bar
  bool BarVisible = false;
  int ItemWidth = 0;       // one item's whole size
  int ItemHeight = 0;
  int Spacing = 0;         // ThumbsSpacing
  // The scroll bar as the offset is read from it.
  int BarPosition = 0;
  int BarMin = 0;
  int BarMax = 0;
};

struct TLumigridLayout {
  int BufferWidth = 1, BufferHeight = 1;
  int CellWidth = 0, CellHeight = 0;
  double VisibleRowsF = 0, VisibleColsF = 0;
  qint64 ColCount = 0, RowCount = 0;
  double ColsF = 0, RowsF = 0;
  qint64 MaxOffset = 1;
  qint64 ContentExtent = 1;
  int LeftMargin = 0;
  qint64 Offset = 0;  // content pixels scrolled out of view
  qint64 FirstRow = 0, LastRowEnd = 0, FirstCol = 0, LastColEnd = 0;
  qint64 FirstShownIndex = 0, LastShownIndex = 0;
};

// Buffer size, cells, rows and columns, extents, the offset from the bar's position and the
// range of rows, columns and items in view.
TLumigridLayout ComputeGridLayout(const TLumigridLayoutInput& In);

// Round(min((Position - Min) / (Max - Min), 1) x ContentExtent); 0 when the bar has no range.
qint64 OffsetOfPosition(double Position, int Min, int Max, qint64 ContentExtent);
// Round(Offset / ContentExtent x (Max - Min)) + Min.
qint64 PositionOfOffset(double Offset, int Min, int Max, qint64 ContentExtent);

// The visible index of the cell under client point (X, Y), -1 when none. A point in the
// spacing around a cell, or left of the first column by less than one cell, still hits it.
qint64 GridIndexAt(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 Count,
                   int X, int Y);

// Row and column of visible index I.
qint64 GridRowOf(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 I);
qint64 GridColumnOf(const TLumigridLayout& L, TLG_Browser_Orientation Orientation, qint64 I);

// The scroll bar's range and steps for a layout. Positions count content pixels from Min (the
// arrow size): Max - Min is the content's extent (capped at kMaxBarRange, beyond which one
// position spans several pixels), so the steps can be exact pixel distances at any item count.
// SmallStep scrolls half a cell, LargeStep a whole cell, PageSize the view; none is longer
// than the view, and each is at least one position.
inline constexpr qint64 kMaxBarRange = qint64(1) << 30;
struct TLumigridBarSetup {
  int Min = 0, Max = 1;
  double PageRatio = 0;
  int PageSize = 1;
  int SmallStep = 1, LargeStep = 2;
};
TLumigridBarSetup ComputeBarSetup(const TLumigridLayout& L, TLG_Browser_Orientation Orientation,
                                  int ArrowSize);
