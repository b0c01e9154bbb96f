// The size rules of the docked side panels as plain arithmetic: the docks alignments name, the
// limits and extents a panel gets in a dock, and what a stored panel layout restores to.
#include "app/frames/side_panels_sizing.h"

#include <gtest/gtest.h>

#include "app/settings/settings_types.h"

namespace {

using D = TW_DockSide;
const QSize kOptions(412, 219);

TEST(SidePanelsSizing, AlignmentCodesNameTheDocks) {
  const std::pair<int, D> cases[] = {{1, D::Top},   {2, D::Bottom}, {3, D::Left}, {4, D::Right},
                                     {0, D::None},  {5, D::None},   {-1, D::None}, {255, D::None}};
  for (auto [align, side] : cases) {
    EXPECT_EQ(TW_DockSideOfAlign(align), side) << align;
    if (side != D::None) {
      EXPECT_EQ(TW_AlignOfDockSide(side), align);
    }
  }
  EXPECT_EQ(TW_AlignOfDockSide(D::None), 0);
}

TEST(SidePanelsSizing, DockedPanelTable) {
  struct Case {
    const char* what;
    bool isOptions;
    D dock, panelDock, optionsDock;
    bool force;
    QSize area;
    int opposite;
    TW_DockSizing expected;
  };
  const QSize area(1000, 700);
  const Case cases[] = {
      // The options panel: its minimum is the frame, its thickness the frame's; the extent
      // along the dock only when it moved or is forced.
      {"options stays left", true, D::Left, D::Left, D::Left, false, area, 0,
       {true, {412, 0, 219, 0}, 0, 412}},
      {"options moves left to top", true, D::Top, D::Left, D::Left, false, area, 0,
       {true, {412, 0, 219, 0}, 412, 219}},
      {"options forced in the right dock", true, D::Right, D::Right, D::Right, true, area, 0,
       {true, {412, 0, 219, 0}, 219, 412}},
      {"options forced in the bottom dock", true, D::Bottom, D::Bottom, D::Bottom, true, area, 0,
       {true, {412, 0, 219, 0}, 412, 219}},
      // The preview keeps 50 pixels of thumbnails between itself and the opposite dock.
      {"preview bottom, top empty", false, D::Bottom, D::Bottom, D::Left, false, area, 0,
       {false, {50, 0, 16, 700 - 50}, 0, 0}},
      {"preview bottom under the top options", false, D::Bottom, D::Bottom, D::Top, false, area, 225,
       {false, {50, 0, 16, 700 - 225 - 50}, 0, 0}},
      {"preview top", false, D::Top, D::Bottom, D::Left, false, area, 100,
       {false, {50, 0, 16, 700 - 100 - 50}, 0, 0}},
      {"preview right", false, D::Right, D::Bottom, D::Left, false, area, 412,
       {false, {50, 1000 - 412 - 50, 16, 0}, 0, 0}},
      {"preview left, right empty", false, D::Left, D::Bottom, D::Top, false, area, 0,
       {false, {50, 1000 - 50, 16, 0}, 0, 0}},
      // Sharing the options panel's dock (as it was before the move): the options thickness.
      {"preview joins options left", false, D::Left, D::Bottom, D::Left, false, area, 0,
       {true, {412, 1000 - 50, 16, 0}, 0, 412}},
      {"preview joins options top", false, D::Top, D::Right, D::Top, false, area, 0,
       {true, {50, 0, 219, 700 - 50}, 0, 219}},
      {"preview joins options bottom", false, D::Bottom, D::Bottom, D::Bottom, false, area, 30,
       {true, {50, 0, 219, 700 - 30 - 50}, 0, 219}},
      // A window too small for the reserve still leaves the panel its minimum.
      {"small window, preview bottom", false, D::Bottom, D::Bottom, D::Left, false, {300, 60}, 0,
       {false, {50, 0, 16, 16}, 0, 0}},
      {"small window, shared right", false, D::Right, D::Right, D::Right, false, {400, 300}, 200,
       {true, {412, 412, 16, 0}, 0, 412}},
      {"no area at all", false, D::Left, D::Left, D::Top, false, {0, 0}, 0,
       {false, {50, 50, 16, 0}, 0, 0}},
      // No dock: nothing at all.
      {"no dock", false, D::None, D::Bottom, D::Left, true, area, 0, {}},
      {"options, no dock", true, D::None, D::Left, D::Left, true, area, 0, {}},
  };
  for (const Case& c : cases) {
    TW_DockSizingInput in;
    in.IsOptions = c.isOptions;
    in.Dock = c.dock;
    in.PanelDock = c.panelDock;
    in.OptionsDock = c.optionsDock;
    in.Force = c.force;
    in.OptionsFrame = kOptions;
    in.PreviewCaption = 16;
    in.Area = c.area;
    in.OppositeDock = c.opposite;
    const TW_DockSizing got = TW_SizeDockedPanel(in);
    EXPECT_EQ(got.Shared, c.expected.Shared) << c.what;
    EXPECT_EQ(got.Limits, c.expected.Limits)
        << c.what << ": " << got.Limits.MinW << "," << got.Limits.MaxW << "," << got.Limits.MinH
        << "," << got.Limits.MaxH;
    EXPECT_EQ(got.Length, c.expected.Length) << c.what;
    EXPECT_EQ(got.Thickness, c.expected.Thickness) << c.what;
  }
}

TEST(SidePanelsSizing, RestoredPanelTable) {
  struct Case {
    const char* what;
    bool options;  // the options panel, else the preview
    int w, h, minw, maxw, minh, maxh;
    QSize area;
    bool limits;
    TW_PanelRestore expected;
  };
  const QSize area(1200, 800);
  const Case cases[] = {
      {"first start: the frame wins", true, 250, 150, 0, 0, 0, 0, area, true, {{412, 219}, {}}},
      {"larger stored size", true, 500, 300, 0, 0, 0, 0, area, true, {{500, 300}, {}}},
      {"stored limits kept", true, 500, 300, 420, 900, 230, 700, area, true,
       {{500, 300}, {420, 900, 230, 700}}},
      {"limits not applied", true, 500, 300, 420, 900, 230, 700, area, false, {{500, 300}, {}}},
      {"larger than the screen", true, 100000, 100000, 0, 0, 0, 0, area, true, {{1150, 750}, {}}},
      {"negative", true, -5, -70, -3, -1, -9, -2, area, true, {{412, 219}, {}}},
      {"zero", true, 0, 0, 0, 0, 0, 0, area, true, {{412, 219}, {}}},
      {"minimums beyond the panel, maximums below the frame", true, 450, 250, 99999, 5, 99999, 2,
       area, true, {{450, 250}, {450, 0, 250, 0}}},
      {"screen smaller than the frame", true, 900, 900, 0, 0, 0, 0, {300, 200}, true,
       {{412, 219}, {}}},
      {"area not known yet", true, 2000, 1000, 0, 0, 0, 0, {}, true, {{2000, 1000}, {}}},
      // The preview keeps its stored size however large its frame was designed: it is held
      // only at its caption strip and 50 pixels across.
      {"preview first start", false, 250, 170, 0, 0, 0, 0, area, true, {{250, 170}, {}}},
      {"preview zero", false, 0, 0, 0, 0, 0, 0, area, true, {{50, 16}, {}}},
      {"preview larger than the screen", false, 100000, 100000, 0, 0, 0, 0, area, true,
       {{1150, 750}, {}}},
      {"preview maximums: below its least dropped", false, 250, 170, 0, 40, 0, 30, area, true,
       {{250, 170}, {0, 0, 0, 30}}},
  };
  for (const Case& c : cases) {
    TTW_FormLayout layout;
    layout.EquivFrame_W = c.w;
    layout.EquivFrame_H = c.h;
    layout.EquivFrame_MINW = c.minw;
    layout.EquivFrame_MAXW = c.maxw;
    layout.EquivFrame_MINH = c.minh;
    layout.EquivFrame_MAXH = c.maxh;
    const TW_PanelRestore got =
        TW_RestorePanelSize(layout, TW_PanelLeastSize(c.options, kOptions), c.area, c.limits);
    EXPECT_EQ(got.Size, c.expected.Size) << c.what;
    EXPECT_EQ(got.Limits, c.expected.Limits)
        << c.what << ": " << got.Limits.MinW << "," << got.Limits.MaxW << "," << got.Limits.MinH
        << "," << got.Limits.MaxH;
  }
}

}  // namespace
