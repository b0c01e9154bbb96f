#pragma once
// The size rules of the two docked side panels (the import options panel and the import preview
// panel), as plain arithmetic over sizes: which dock an alignment names, the client limits and
// extents a panel gets when it is put into a dock, and the size a stored panel layout restores
// to. No widgets here; side_panels.cpp applies the results to the dock widgets.
#include <QSize>

#include <cstdint>

class TTW_FormLayout;

// The four docks around the thumbnail area.
enum class TW_DockSide : std::uint8_t { None, Top, Bottom, Left, Right };

// A layout's EquivFrame_Align names a dock: 1 top, 2 bottom, 3 left, 4 right; anything else none.
TW_DockSide TW_DockSideOfAlign(int Align);
// The alignment that names Side (0 for none).
std::uint8_t TW_AlignOfDockSide(TW_DockSide Side);
bool TW_IsHorizontalDock(TW_DockSide Side);  // top or bottom: its thickness is a height

// A panel's client limits; 0 means no limit.
struct TW_ClientLimits {
  int MinW = 0, MaxW = 0, MinH = 0, MaxH = 0;
  bool operator==(const TW_ClientLimits&) const = default;
};

// The distance a docked preview keeps from the opposite dock, so the thumbnails stay in sight.
inline constexpr int kTW_ThumbAreaReserve = 50;
// The height of the import preview frame's caption strip, the least a docked preview shows.
inline constexpr int kTW_PreviewCaptionHeight = 16;
// The least width of a docked preview.
inline constexpr int kTW_PreviewMinWidth = 50;

// The least a panel is given of its frame: the options panel never shows less than the options
// frame (OptionsFrame), while the preview, whose tree scrolls, shows as little as its caption
// strip, whatever its frame's design size.
QSize TW_PanelLeastSize(bool IsOptions, QSize OptionsFrame);

struct TW_DockSizingInput {
  bool IsOptions = false;                     // the panel sized is the options panel
  TW_DockSide Dock = TW_DockSide::None;       // the dock it is put into
  TW_DockSide PanelDock = TW_DockSide::None;  // its dock before the move
  TW_DockSide OptionsDock = TW_DockSide::None;  // the options panel's dock before the move
  bool Force = false;
  QSize OptionsFrame;      // the options frame's own size (412 x 219 as designed)
  int PreviewCaption = 0;  // height of the preview frame's caption strip
  QSize Area;              // the thumbnail area the docks surround, docks included
  int OppositeDock = 0;    // thickness of the dock opposite Dock (0 while empty)
};

struct TW_DockSizing {
  // The options panel is in Dock (it is the panel, or it was there before the move): every
  // panel in Dock then gets the options frame's thickness, so both line up.
  bool Shared = false;
  TW_ClientLimits Limits;
  int Length = 0;     // the panel's extent along the dock; 0 leaves it as it is
  int Thickness = 0;  // when Shared: the thickness of every panel in Dock; 0 otherwise
};

// The rules of putting a panel into Dock. A preview's limit towards the opposite dock never
// drops below its own minimum, so a small window still shows a usable panel.
TW_DockSizing TW_SizeDockedPanel(const TW_DockSizingInput& In);

// What a panel takes from its stored layout when a frame is shown in it: at least Least (the
// panel's TW_PanelLeastSize), at most what leaves the thumbnail area its reserve (never less
// than Least), and with ApplyLimits the stored client limits, where negative ones count as
// none, minimums are kept within the restored size and maximums below Least are dropped.
struct TW_PanelRestore {
  QSize Size;
  TW_ClientLimits Limits;
};
TW_PanelRestore TW_RestorePanelSize(const TTW_FormLayout& Layout, QSize Least, QSize Area,
                                    bool ApplyLimits);
