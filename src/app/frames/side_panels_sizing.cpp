/*
 * Pure helpers that map between align codes and dock sides and compute panel sizes from plain
 * inputs, without touching any widget. TW_SizeDockedPanel turns a TW_DockSizingInput into client
 * limits, a length and a shared thickness. TW_RestorePanelSize clamps a stored layout between a
 * least size and the available area.
 */
#include "app/frames/side_panels_sizing.h"

#include <algorithm>

#include "app/settings/settings_types.h"

TW_DockSide TW_DockSideOfAlign(int Align) {
  switch (Align) {
    case kTW_AlignTop: return TW_DockSide::Top;
    case kTW_AlignBottom: return TW_DockSide::Bottom;
    case kTW_AlignLeft: return TW_DockSide::Left;
    case kTW_AlignRight: return TW_DockSide::Right;
    default: return TW_DockSide::None;
  }
}

std::uint8_t TW_AlignOfDockSide(TW_DockSide Side) {
  switch (Side) {
    case TW_DockSide::Top: return kTW_AlignTop;
    case TW_DockSide::Bottom: return kTW_AlignBottom;
    case TW_DockSide::Left: return kTW_AlignLeft;
    case TW_DockSide::Right: return kTW_AlignRight;
    case TW_DockSide::None: break;
  }
  return kTW_AlignNone;
}

bool TW_IsHorizontalDock(TW_DockSide Side) {
  return Side == TW_DockSide::Top || Side == TW_DockSide::Bottom;
}

TW_DockSizing TW_SizeDockedPanel(const TW_DockSizingInput& In) {
  TW_DockSizing out;
  if (In.Dock == TW_DockSide::None) return out;
  // Shared means the options frame's thickness governs the dock: always for options, and for the
  // preview only when it joins the options dock.
  out.Shared = In.IsOptions || In.Dock == In.OptionsDock;
  const bool horizontal = TW_IsHorizontalDock(In.Dock);
  const QSize options = In.OptionsFrame;

  if (In.IsOptions) {
    out.Limits.MinW = options.width();
    out.Limits.MinH = options.height();
    // A length is produced only when sizing is forced or the panel is changing docks.
    if (In.Force || In.Dock != In.PanelDock) out.Length = horizontal ? options.width() : options.height();
  } else {
    out.Limits.MinW = kTW_PreviewMinWidth;
    out.Limits.MinH = In.PreviewCaption;
    if (out.Shared) {
      if (horizontal)
        out.Limits.MinH = options.height();
      else
        out.Limits.MinW = options.width();
    }
    const int extent = horizontal ? In.Area.height() : In.Area.width();
    // cap leaves room for the opposite dock and the thumbnail reserve. It can go negative, so the
    // maximum is raised to at least the minimum and to at least 1.
    const int cap = extent - In.OppositeDock - kTW_ThumbAreaReserve;
    if (horizontal)
      out.Limits.MaxH = std::max({cap, out.Limits.MinH, 1});
    else
      out.Limits.MaxW = std::max({cap, out.Limits.MinW, 1});
  }
  if (out.Shared) out.Thickness = horizontal ? options.height() : options.width();
  return out;
}

namespace {

// A stored limit: negative counts as none.
int StoredLimit(int Value) { return std::max(Value, 0); }

// One axis of a restored panel.
int RestoredExtent(int Stored, int Least, int Area) {
  // Never below Least. When Area is positive, the extent is capped at the area minus the reserve,
  // but never below Least. An Area of 0 or less means no cap.
  int extent = std::max(Least, Stored);
  if (Area > 0) extent = std::min(extent, std::max(Least, Area - kTW_ThumbAreaReserve));
  return extent;
}

}  // namespace

QSize TW_PanelLeastSize(bool IsOptions, QSize OptionsFrame) {
  return IsOptions ? OptionsFrame : QSize(kTW_PreviewMinWidth, kTW_PreviewCaptionHeight);
}

TW_PanelRestore TW_RestorePanelSize(const TTW_FormLayout& Layout, QSize Least, QSize Area,
                                    bool ApplyLimits) {
  TW_PanelRestore out;
  out.Size = QSize(RestoredExtent(Layout.EquivFrame_W, Least.width(), Area.width()),
                   RestoredExtent(Layout.EquivFrame_H, Least.height(), Area.height()));
  if (!ApplyLimits) return out;
  auto maxLimit = [](int Stored, int FrameExtent) {
    const int limit = StoredLimit(Stored);
    // A stored maximum below the frame's least extent becomes 0, meaning no maximum.
    return limit >= FrameExtent ? limit : 0;
  };
  // Minimums are clamped to the restored size, so the limits never exclude the size just computed.
  out.Limits.MinW = std::min(StoredLimit(Layout.EquivFrame_MINW), out.Size.width());
  out.Limits.MinH = std::min(StoredLimit(Layout.EquivFrame_MINH), out.Size.height());
  out.Limits.MaxW = maxLimit(Layout.EquivFrame_MAXW, std::max(Least.width(), 1));
  out.Limits.MaxH = maxLimit(Layout.EquivFrame_MAXH, std::max(Least.height(), 1));
  return out;
}
