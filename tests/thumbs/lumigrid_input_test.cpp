// Real mouse, key and wheel input on a shown grid: selection rules, the hot zones of an item
// and their events, double clicks, scrolling keys, the drag threshold, moving and copying
// thumbnails inside the grid and dragging files out.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include <random>

#include "lumigrid_test_support.h"
#include "thumbs/ui/lumigrid_infoform.h"

namespace {

using gridtest::Centre;
using gridtest::Click;
using gridtest::ItemPoint;
using gridtest::MakeGrid;
using gridtest::SelectedIndices;

// Builds the event with the local point and its global position from mapToGlobal, and sendEvent
// delivers it at once, so the grid has handled it when this returns. Button is the button that
// changed, and Buttons is the set held after the event, which is why releases pass Qt::NoButton.
void SendMouse(TLumigrid& Grid, QEvent::Type Type, QPoint P, Qt::MouseButton Button,
               Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent e(Type, QPointF(P), QPointF(Grid.mapToGlobal(P)), Button, Buttons, Mods);
  QApplication::sendEvent(&Grid, &e);
}

// The event always lands at (50,50) with no pixel delta and only a vertical angle delta; 120 is
// one standard wheel notch, and a negative DeltaY scrolls the view down.
void SendWheel(TLumigrid& Grid, int DeltaY) {
  const QPoint p(50, 50);
  QWheelEvent e(QPointF(p), QPointF(Grid.mapToGlobal(p)), QPoint(), QPoint(0, DeltaY),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Grid, &e);
}

// ---- Selection by clicks -------------------------------------------------------------------

struct ClickStep {
  // A negative Item makes the step send a Shift key release instead of a click, and then Mods is
  // ignored.
  int Item;                      // -1: release Shift (a key release)
  Qt::KeyboardModifiers Mods;
};

struct SelectionCase {
  const char* Name;
  bool MultiSelect;
  std::vector<ClickStep> Steps;
  // The order matters: in CtrlShiftKeepsOtherItems the items 0 and 3 picked first come before the
  // Ctrl+Shift range 1, 2, 4, 5 that is added afterwards.
  QList<int> Selected;  // in selection order
  // The expected AnchorIndex, or -1 when the steps leave nothing selected.
  int Anchor;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.Name; }

class LumigridClickSelection : public ::testing::TestWithParam<SelectionCase> {};

// Each case starts from a new 12-item grid, so no selection or Shift state carries over between
// cases. After the steps, the selection order, the anchor and an empty invariant report must all
// match.
TEST_P(LumigridClickSelection, GivesTheSelection) {
  const SelectionCase& c = GetParam();
  auto grid = MakeGrid(12);
  grid->SetMultiSelect(c.MultiSelect);
  for (const ClickStep& s : c.Steps) {
    if (s.Item < 0) {
      QTest::keyRelease(grid.get(), Qt::Key_Shift);
    } else {
      Click(*grid, Centre(*grid, s.Item), s.Mods);
    }
  }
  EXPECT_EQ(SelectedIndices(*grid), c.Selected);
  EXPECT_EQ(grid->AnchorIndex(), c.Anchor);
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Trace for ShiftClicksReplaceTheirRange: a click on 3 sets the anchor, Shift+7 selects 3..7, then
// Shift+5 replaces that range with 3..5, which gives {3,4,5} with the anchor on 5. In
// KeyReleaseEndsTheRange the Shift release between the two Shift clicks means the second one does
// not extend from 3, so only 9 stays selected.
INSTANTIATE_TEST_SUITE_P(
    Table, LumigridClickSelection,
    ::testing::Values(
        SelectionCase{"PlainClickSelectsOnlyThatItem", true, {{3, kNone}, {5, kNone}}, {5}, 5},
        SelectionCase{"CtrlClickAddsAndToggles", true, {{3, kNone}, {5, kCtrl}, {8, kCtrl}, {5, kCtrl}},
                      {3, 8}, 8},
        SelectionCase{"ShiftClicksReplaceTheirRange", true,
                      {{3, kNone}, {7, kShift}, {5, kShift}}, {3, 4, 5}, 5},
        SelectionCase{"ShiftRangeBackwards", true, {{6, kNone}, {2, kShift}}, {2, 3, 4, 5, 6}, 6},
        SelectionCase{"KeyReleaseEndsTheRange", true,
                      {{3, kNone}, {7, kShift}, {-1, kNone}, {9, kShift}}, {9}, 9},
        SelectionCase{"CtrlShiftKeepsOtherItems", true,
                      {{0, kNone}, {3, kCtrl}, {5, kCtrl | kShift}}, {0, 3, 1, 2, 4, 5}, 5},
        SelectionCase{"CtrlShiftRangeIsReplacedToo", true,
                      {{0, kNone}, {3, kCtrl}, {6, kCtrl | kShift}, {4, kCtrl | kShift}},
                      {0, 1, 2, 3, 4}, 4},
        SelectionCase{"CtrlClickOnTheOnlySelectedItemLeavesNone", true, {{4, kNone}, {4, kCtrl}},
                      {}, -1},
        SelectionCase{"WithoutMultiSelectCtrlAndShiftAreIgnored", false,
                      {{3, kNone}, {5, kCtrl}, {9, kShift}}, {9}, 9},
        SelectionCase{"WithoutMultiSelectAClickOnTheSelectedItemKeepsIt", false,
                      {{3, kNone}, {3, kNone}}, {3}, 3}),
    [](const auto& i) { return std::string(i.param.Name); });

// ---- Hot zones --------------------------------------------------------------------------------

struct Recorder {
  // One entry per callback fired, formatted as Name(FileName,Index), so one comparison checks
  // which events fired, their order and their arguments.
  QStringList Events;
  // Overwrites the grid's five thumb callbacks. Each lambda captures this, so the Recorder must
  // stay alive for as long as the grid can fire them.
  void Attach(TLumigrid& G) {
    auto rec = [this](const char* Name) {
      return [this, Name](TThumbEx* Item, int Index) {
        Events << QStringLiteral("%1(%2,%3)").arg(Name).arg(Item->FileName).arg(Index);
      };
    };
    G.OnThumbClicked = rec("Clicked");
    G.OnThumbCaptionClicked = rec("Caption");
    G.OnThumbCheckClicked = rec("Check");
    G.OnThumbInfoClicked = rec("Info");
    G.OnThumbRotateClicked = rec("Rotate");
  }
};

// Turns on check boxes, rotate buttons, the info button and multi-select, so that every hot zone
// the tests click exists on each item.
std::unique_ptr<TLumigrid> GridWithControls(int Count) {
  auto grid = MakeGrid(Count);
  grid->SetShowCheckBoxes(true);
  grid->SetShowRotateButtons(true);
  grid->SetShowInfoButton(true);
  grid->SetMultiSelect(true);
  return grid;
}

TEST(LumigridHotZones, EachPartActsAndFiresItsEventWithTheVisibleIndex) {
  auto grid = GridWithControls(8);
  // Hiding item 0 shifts every later item down one visible index; the Relayout that follows places
  // the items on those new positions before any point is computed.
  grid->GetItem(0)->SetVisible(false);  // visible index 4 is item img005
  grid->Relayout(true);
  Recorder r;
  r.Attach(*grid);
  TThumbEx* item = grid->GetVisibleItem(4);
  ASSERT_EQ(item->FileName, QStringLiteral("img005.jpg"));
  // The check box's state is saved first, so the test expects a toggle whatever state the item
  // started in.
  const bool checked = item->Checked;

  Click(*grid, ItemPoint(*grid, 4, 23, 109));  // the check box's bottom-right corner counts
  EXPECT_EQ(item->Checked, !checked);
  Click(*grid, ItemPoint(*grid, 4, 10, 10));  // clockwise button
  EXPECT_EQ(item->Rotation, rotClockwise);
  EXPECT_EQ(grid->RotationMarkedCount(), 1);
  // A second click on the clockwise button of an item already turned clockwise resets it to
  // rotNone, and it still fires a Rotate event. That is why three Rotate entries are expected for
  // three rotate clicks.
  Click(*grid, ItemPoint(*grid, 4, 20, 20));  // again: no turn
  EXPECT_EQ(item->Rotation, rotNone);
  Click(*grid, ItemPoint(*grid, 4, 109, 10));  // counter-clockwise button
  EXPECT_EQ(item->Rotation, rotCounterClockwise);
  Click(*grid, ItemPoint(*grid, 4, 100, 100));  // info button
  Click(*grid, ItemPoint(*grid, 4, 60, 60));    // the picture
  // (2,2) minus (5,5) is (-3,-3) from the item's corner, a point in the gap before it, so no event
  // is added to the list.
  Click(*grid, ItemPoint(*grid, 4, 2, 2) - QPoint(5, 5));  // the spacing: no part

  EXPECT_EQ(r.Events, (QStringList{"Check(img005.jpg,4)", "Rotate(img005.jpg,4)",
                                   "Rotate(img005.jpg,4)", "Rotate(img005.jpg,4)",
                                   "Info(img005.jpg,4)", "Clicked(img005.jpg,4)"}));
  // Only the picture click fires Clicked, yet ClickedItem is still this item after the spacing
  // click.
  EXPECT_EQ(grid->ClickedItem(), item);
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
}

// The info window only appears through ShowItemInfo. Once it is open, a click on any hot zone of
// another item makes the window show that item, and clicks that hit no part leave it alone.
TEST(LumigridHotZones, AnOpenInformationWindowFollowsEveryPartClicked) {
  auto grid = GridWithControls(8);
  Click(*grid, Centre(*grid, 1));
  EXPECT_EQ(grid->InfoForm, nullptr) << "a click opens no window";
  grid->ShowItemInfo(grid->GetVisibleItem(0));
  ASSERT_NE(grid->InfoForm, nullptr);
  EXPECT_EQ(grid->InfoForm->ItemIndex, 0);

  struct PartClick {
    const char* Part;
    int Index;
    QPoint Local;
    // Shown stays 6 for the spacing row because that click hits no part, so the window keeps the
    // item clicked before it.
    int Shown;  // the item the window shows afterwards
  };
  const PartClick clicks[] = {
      {"check box", 3, {23, 109}, 3},     {"rotate button", 4, {10, 10}, 4},
      {"info button", 5, {100, 100}, 5},  {"picture", 6, {60, 60}, 6},
      {"spacing (no part)", 7, {-3, -3}, 6},
  };
  for (const PartClick& c : clicks) {
    Click(*grid, ItemPoint(*grid, c.Index, c.Local.x(), c.Local.y()));
    ASSERT_NE(grid->InfoForm, nullptr) << c.Part;
    EXPECT_EQ(grid->InfoForm->ItemIndex, c.Shown) << c.Part;
    EXPECT_EQ(grid->InfoForm->FileName, grid->GetVisibleItem(c.Shown)->FileName_Full) << c.Part;
  }
  // Right clicks are checked separately: the window stays on item 6.
  Click(*grid, Centre(*grid, 2), kNone, Qt::RightButton);
  EXPECT_EQ(grid->InfoForm->ItemIndex, 6) << "a right click hits no part";

  grid->InfoForm->close();  // the window is released; clicks open no new one
  // Runs the queued events so the window's close is complete before the test expects InfoForm to
  // be null.
  QApplication::processEvents();
  EXPECT_EQ(grid->InfoForm, nullptr);
  Click(*grid, Centre(*grid, 3));
  EXPECT_EQ(grid->InfoForm, nullptr);
}

// The Recorder is attached after the two selection clicks, so only the check box click is
// recorded. That click toggles the box on item 7 without touching the multi-selection of {2,5} and
// fires Check but not Clicked.
TEST(LumigridHotZones, ControlClickKeepsAMultiSelection) {
  auto grid = GridWithControls(10);
  Click(*grid, Centre(*grid, 2));
  Click(*grid, Centre(*grid, 5), kCtrl);
  Recorder r;
  r.Attach(*grid);
  Click(*grid, ItemPoint(*grid, 7, 15, 100));
  EXPECT_TRUE(grid->GetVisibleItem(7)->Checked);
  EXPECT_EQ(SelectedIndices(*grid), (QList<int>{2, 5}));
  EXPECT_EQ(r.Events, QStringList{"Check(img007.jpg,7)"});
}

// With multi-select off, a click on the counter-clockwise button at (100,20) both turns item 6 and
// replaces the selection of item 2 with item 6.
TEST(LumigridHotZones, WithoutMultiSelectARotateClickAlsoSelects) {
  auto grid = GridWithControls(10);
  grid->SetMultiSelect(false);
  Click(*grid, Centre(*grid, 2));
  Click(*grid, ItemPoint(*grid, 6, 100, 20));
  EXPECT_EQ(grid->GetVisibleItem(6)->Rotation, rotCounterClockwise);
  EXPECT_EQ(SelectedIndices(*grid), QList<int>{6});
}

TEST(LumigridHotZones, CaptionClickFiresCaptionThenClicked) {
  auto grid = MakeGrid(4);
  grid->SetShowCaptions(true);
  Recorder r;
  r.Attach(*grid);
  const TThumbEx* item = grid->GetVisibleItem(1);
  // The caption must be taller than 2 pixels so that bottom() - 1 is still inside CaptionRect and
  // not on its border.
  ASSERT_GT(item->CaptionRect.height(), 2);
  Click(*grid, ItemPoint(*grid, 1, item->CaptionRect.center().x(), item->CaptionRect.bottom() - 1));
  EXPECT_EQ(r.Events, (QStringList{"Caption(img001.jpg,1)", "Clicked(img001.jpg,1)"}));
  EXPECT_EQ(SelectedIndices(*grid), QList<int>{1});
}

// A right click makes item 4 the ClickedItem before OnContextPopup runs, fires no thumb event and
// leaves the selection on item 1.
TEST(LumigridHotZones, RightClickOnlySetsTheClickedItemThenAsksForTheMenu) {
  auto grid = MakeGrid(6);
  Click(*grid, Centre(*grid, 1));
  Recorder r;
  r.Attach(*grid);
  TThumbEx* atMenu = nullptr;
  grid->OnContextPopup = [&](TLumigrid* G, QPoint) { atMenu = G->ClickedItem(); };
  Click(*grid, Centre(*grid, 4), kNone, Qt::RightButton);
  EXPECT_EQ(atMenu, grid->GetVisibleItem(4));
  EXPECT_TRUE(r.Events.isEmpty());
  EXPECT_EQ(SelectedIndices(*grid), QList<int>{1});
}

TEST(LumigridHotZones, DoubleClickFiresDblClickAndBothReleasesDispatch) {
  auto grid = MakeGrid(4);
  Recorder r;
  r.Attach(*grid);
  int dbl = 0;
  grid->OnDblClick = [&](TLumigrid*) { ++dbl; };
  const QPoint p = Centre(*grid, 2);
  // Qt's order: press, release, double-click, release.
  SendMouse(*grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  // Each release fires Clicked, so the double click adds two Clicked entries but only one
  // OnDblClick call. After the final release, DoubleClicked must be false again.
  SendMouse(*grid, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  SendMouse(*grid, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*grid, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(r.Events, (QStringList{"Clicked(img002.jpg,2)", "Clicked(img002.jpg,2)"}));
  EXPECT_EQ(SelectedIndices(*grid), QList<int>{2});
  EXPECT_FALSE(grid->DoubleClicked);
}

// ---- Keys and wheel -------------------------------------------------------------------------------

TEST(LumigridKeys, ScrollKeysMoveTheViewAndArrowsSidewaysDoNothing) {
  auto grid = MakeGrid(60);
  ASSERT_TRUE(grid->ScrollBar()->isVisible());
  // Key steps: End goes to the bar position of the layout's MaxOffset, Left and Right change
  // nothing, Home returns to BarSetup().Min, PageDown adds LargeStep and Up subtracts SmallStep.
  // Each expected value is built from these fields, not from pixel numbers.
  const int min = grid->BarSetup().Min;
  QTest::keyClick(grid.get(), Qt::Key_End);
  const int end = grid->ScrollBar()->value();
  EXPECT_EQ(end, grid->PositionOfOffset(double(grid->Layout().MaxOffset)));
  QTest::keyClick(grid.get(), Qt::Key_Left);
  QTest::keyClick(grid.get(), Qt::Key_Right);
  EXPECT_EQ(grid->ScrollBar()->value(), end);
  QTest::keyClick(grid.get(), Qt::Key_Home);
  EXPECT_EQ(grid->ScrollBar()->value(), min);
  QTest::keyClick(grid.get(), Qt::Key_PageDown);
  EXPECT_EQ(grid->ScrollBar()->value(), min + grid->BarSetup().LargeStep);
  QTest::keyClick(grid.get(), Qt::Key_Up);
  EXPECT_EQ(grid->ScrollBar()->value(), min + grid->BarSetup().LargeStep - grid->BarSetup().SmallStep);
}

TEST(LumigridKeys, AutoRepeatReleaseKeepsTheShiftRange) {
  auto grid = MakeGrid(12);
  grid->SetMultiSelect(true);
  Click(*grid, Centre(*grid, 2));
  Click(*grid, Centre(*grid, 6), kShift);
  // The last argument marks this as an auto-repeat release, which the grid must not treat as
  // letting go of Shift. RangeStart stays at 2, and the next Shift click replaces the range 2..6
  // with 2..4.
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
  QApplication::sendEvent(grid.get(), &repeat);
  EXPECT_EQ(grid->RangeStart, 2);
  Click(*grid, Centre(*grid, 4), kShift);
  EXPECT_EQ(SelectedIndices(*grid), (QList<int>{2, 3, 4}));
}

TEST(LumigridKeys, WheelScrollsOneSmallStepPerNotchOnlyWithTheBar) {
  // Three items need no scroll bar, so a wheel notch leaves Offset at 0.
  auto few = MakeGrid(3);
  SendWheel(*few, -120);
  EXPECT_EQ(few->Offset(), 0);

  auto grid = MakeGrid(60);
  const int start = grid->ScrollBar()->value();
  const int step = grid->BarSetup().SmallStep;
  SendWheel(*grid, -120);
  EXPECT_EQ(grid->ScrollBar()->value(), start + step);
  SendWheel(*grid, -480);  // one step per message, whatever its size
  EXPECT_EQ(grid->ScrollBar()->value(), start + 2 * step);
  // Three deltas of -40 add up to -120, one notch, and the test expects exactly one SmallStep from
  // the three messages together.
  for (int i = 0; i < 3; ++i) SendWheel(*grid, -40);  // touchpad: small deltas add up
  EXPECT_EQ(grid->ScrollBar()->value(), start + 3 * step);
  SendWheel(*grid, 120);
  EXPECT_EQ(grid->ScrollBar()->value(), start + 2 * step);
}

TEST(LumigridKeys, StepsScrollHalfARowAndOneRowInABigFolder) {
  // 2,000 items in rows of 132 pixels: a notch or an arrow is half a row, a page key one row.
  auto grid = MakeGrid(2000);
  ASSERT_TRUE(grid->ScrollBar()->isVisible());
  SendWheel(*grid, -120);
  // Tracing the offsets: a notch is 66 (half of 132), Down gives 132, PageDown adds a full 132 to
  // reach 264, which is FirstRow 264 / 132 = 2, and Up takes off 66 to leave 198.
  EXPECT_EQ(grid->Offset(), 66);
  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(grid->Offset(), 132);
  QTest::keyClick(grid.get(), Qt::Key_PageDown);
  EXPECT_EQ(grid->Offset(), 264);
  EXPECT_EQ(grid->Layout().FirstRow, 2) << "no row was skipped unseen";
  QTest::keyClick(grid.get(), Qt::Key_Up);
  EXPECT_EQ(grid->Offset(), 198);
}

// ---- Dragging -----------------------------------------------------------------------------------------

TEST(LumigridDrag, AMoveWithinFivePixelsStaysAClick) {
  auto grid = MakeGrid(5);
  grid->Enable_MoveThumbs = true;
  const QPoint p = Centre(*grid, 0);
  SendMouse(*grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  // A move of 5 on both axes stays a click, while 6 on only one axis below starts the drag, so the
  // limit is checked per axis, not on the straight-line distance (about 7.1 here).
  SendMouse(*grid, QEvent::MouseMove, p + QPoint(5, -5), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(grid->MovingThumbs);
  EXPECT_EQ(grid->SelectedCount(), 0);
  SendMouse(*grid, QEvent::MouseMove, p + QPoint(0, 6), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(grid->MovingThumbs);
  EXPECT_EQ(SelectedIndices(*grid), QList<int>{0}) << "the dragged item is selected first";
  // Releasing over the dragged item itself drops it in place: the order is unchanged and
  // MovingThumbs is cleared.
  SendMouse(*grid, QEvent::MouseButtonRelease, p + QPoint(0, 6), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(grid->MovingThumbs);
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{0, 1, 2, 3, 4})) << "dropped on itself";
}

// The first 10-pixel move passes the drag threshold and starts the thumbnail move. The second move
// and the release carry ReleaseMods, so a Ctrl meant for copying is seen both while moving and on
// the drop.
void DragItem(TLumigrid& Grid, int From, QPoint To, Qt::KeyboardModifiers ReleaseMods) {
  const QPoint p = Centre(Grid, From);
  SendMouse(Grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(Grid, QEvent::MouseMove, p + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(Grid, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton, ReleaseMods);
  SendMouse(Grid, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton, ReleaseMods);
}

// In a 700x300 horizontal grid, dropping item 0 on the right half of item 2 inserts it after item
// 2. A move gives {1,2,0,3,4}. A copy with Ctrl keeps the original and inserts the new item at
// all-item index 3, and that copy becomes the one selected item. After either drop the grid no
// longer counts as sorted.
TEST(LumigridDrag, MovingAndCopyingThumbnailsInsideTheGrid) {
  struct Case {
    const char* Name;
    Qt::KeyboardModifiers Mods;
    QList<int> Order;
    int SelectedAt;  // all-item index of the selected copy
  };
  const Case cases[] = {
      {"move", kNone, {1, 2, 0, 3, 4}, 2},
      {"copy", kCtrl, {0, 1, 2, 0, 3, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto grid = MakeGrid(5, 700, 300);
    grid->SetBrowsingOrientation(lgo_horz);
    grid->SetMultiSelect(true);
    grid->Enable_MoveThumbs = true;
    DragItem(*grid, 0, ItemPoint(*grid, 2, 90, 60), c.Mods);  // right half of item 2
    EXPECT_EQ(gridtest::AllOrder(*grid), c.Order);
    ASSERT_EQ(grid->SelectedCount(), 1);
    EXPECT_EQ(grid->Lists().IndexOfItem(grid->GetSelectedItem(0)), c.SelectedAt);
    EXPECT_FALSE(grid->Sorted());
    EXPECT_FALSE(grid->MovingThumbs);
    EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
  }
}

TEST(LumigridDrag, DropIndexOnTheHalvesOfItems) {
  auto grid = MakeGrid(5, 700, 300);
  grid->SetBrowsingOrientation(lgo_horz);
  const auto at = [&](int I, int LX) {
    const QPoint p = ItemPoint(*grid, I, LX, 60);
    return grid->DropIndexAt(p.x(), p.y());
  };
  EXPECT_EQ(at(1, 30), 1);
  EXPECT_EQ(at(1, 90), 2);
  EXPECT_EQ(at(4, 30), 4) << "left half of the last item: before it";
  EXPECT_EQ(at(4, 90), 5) << "right half: after it";
  EXPECT_EQ(grid->DropIndexAt(-200, 60), -1) << "no item there";
}

TEST(LumigridDrag, DraggingOutOffersFileUrlsForCopyingOnly) {
  auto grid = MakeGrid(6);
  // Items 1 and 3 are selected so the dragged-out list can be checked for both content and order.
  grid->SetMultiSelect(true);
  grid->Enable_MoveThumbs = true;
  Click(*grid, Centre(*grid, 1));
  Click(*grid, Centre(*grid, 3), kCtrl);
  QList<QUrl> urls;
  Qt::DropActions offered;
  // DragExecutor receives the QDrag and the allowed actions. This one records them, moves the
  // pointer far off the grid so the drop counts as elsewhere, and reports CopyAction.
  grid->DragExecutor = [&](QDrag& Drag, Qt::DropActions Supported, Qt::DropAction) {
    urls = Drag.mimeData()->urls();
    offered = Supported;
    QCursor::setPos(-5000, -5000);  // dropped somewhere else
    return Qt::CopyAction;
  };
  int requests = 0;
  grid->OnDragRequest = [&](TLumigrid* G) {
    ++requests;
    G->ExecFileDrag();
  };
  const QPoint p = Centre(*grid, 3);
  SendMouse(*grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  // An (8,8) move from item 3 passes the threshold, and that fires OnDragRequest once. Its
  // ExecFileDrag offers the two selected files as local-file URLs with only CopyAction allowed,
  // and the grid order stays unchanged. Afterwards both MouseIsDown and MovingThumbs must be
  // cleared.
  SendMouse(*grid, QEvent::MouseMove, p + QPoint(8, 8), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(urls, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/pics/img001.jpg")),
                               QUrl::fromLocalFile(QStringLiteral("/pics/img003.jpg"))}));
  EXPECT_EQ(offered, Qt::DropActions(Qt::CopyAction));
  EXPECT_FALSE(grid->MouseIsDown);
  EXPECT_FALSE(grid->MovingThumbs);
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{0, 1, 2, 3, 4, 5}));
}

}  // namespace

namespace {

// Random clicks, moves, copies, filters, sorts and removals on a real grid: the lists stay
// consistent and the grid keeps drawing.
class LumigridRandomUse : public ::testing::TestWithParam<unsigned> {};

TEST_P(LumigridRandomUse, ListsStayConsistent) {
  std::mt19937 rng(GetParam());
  // pick returns 0 for n <= 0, so the operations below can call it on an empty grid without a
  // modulo by zero.
  auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
  auto grid = MakeGrid(40, 420, 500);
  grid->SetShowCheckBoxes(true);
  grid->SetShowRotateButtons(true);
  grid->Enable_MoveThumbs = true;
  const Qt::KeyboardModifiers mods[] = {kNone, kCtrl, kShift, kCtrl | kShift};
  int moves = 0;
  for (int step = 0; step < 600; ++step) {
    const int op = pick(10);
    const int n = grid->VisibleCount();
    switch (op) {
      case 0:
      case 1:
      case 2: {
        if (n == 0) break;
        const int i = pick(n);
        grid->ScrollToRow(grid->RowOf(i));
        // The held-key flags are drawn independently of the modifiers passed to ClickAt, so clicks
        // also run with flags and modifiers that disagree.
        grid->ShiftDown = pick(2) == 0;
        grid->CtrlDown = pick(2) == 0;
        const TThumbEx* item = grid->GetVisibleItem(i);
        const QPoint p = ItemPoint(*grid, i, pick(item->ItemWidth), pick(item->ItemHeight));
        grid->ClickAt(Qt::LeftButton, p.x(), p.y(), mods[pick(4)]);
        break;
      }
      case 3: {
        if (n == 0 || grid->SelectedCount() == 0) break;
        const int i = pick(n);
        grid->ScrollToRow(grid->RowOf(i));
        // MovingThumbs is set by hand, and ClickAt at a random x inside item i acts as the drop,
        // with or without Ctrl. The check after the switch requires that click to clear the flag
        // again.
        grid->MovingThumbs = true;
        ++moves;
        const QPoint p = ItemPoint(*grid, i, pick(120), 60);
        grid->ClickAt(Qt::LeftButton, p.x(), p.y(), pick(2) ? kCtrl : kNone);
        break;
      }
      case 4: grid->SetMultiSelect(pick(2) == 0); break;
      case 5: {
        const QString masks[] = {"*.*", "*.jpg", "*.png", "[RAW FILES]"};
        // Sometimes renames a random item to a .png name first, so each mask hides a different set
        // of items over time.
        if (pick(3) == 0) grid->GetItem(pick(grid->ItemCount()))->SetFileName(
            QStringLiteral("/pics/img%1.png").arg(100 + pick(800)));
        grid->SetFilter(masks[pick(4)]);
        break;
      }
      // Random sort types 0..15 cover every value the cast can produce here.
      case 6: grid->SetSortType(TLG_Browser_SortType(pick(16))); break;
      case 7:
        if (pick(4) == 0) grid->RemoveSelectedItems(); else if (pick(4) == 0) grid->RemoveUncheckedItems();
        break;
      // pick(n + 2) - 1 ranges from -1 to n, so both ends just outside the visible items are
      // tried.
      case 8: grid->GoToIndex(pick(n + 2) - 1, pick(2) == 0); break;
      case 9:
        // Refills with ten named items when the grid drops below 20, so removals cannot empty it
        // for the rest of the run.
        if (grid->ItemCount() < 20) {
          for (int k = 0; k < 10; ++k) gridtest::NameItem(*grid->AddItem(true, pick(2) == 0), 500 + step + k);
          grid->Relayout(true);
        }
        QTest::keyClick(grid.get(), pick(2) ? Qt::Key_PageDown : Qt::Key_Up);
        break;
    }
    const QString problem = grid->Lists().CheckInvariants();
    ASSERT_TRUE(problem.isEmpty()) << "step " << step << " op " << op << ": " << problem.toStdString();
    ASSERT_FALSE(grid->MovingThumbs);
    // Besides the list invariants, the last shown index must never point past the visible items
    // after any operation.
    ASSERT_LE(grid->LastShownIndex(), grid->VisibleCount() - 1);
  }
  // Requires the move branch to run more than 20 times, so the seeds really exercise drops.
  EXPECT_GT(moves, 20);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LumigridRandomUse, ::testing::Values(3u, 17u, 123u),
                         [](const auto& i) { return "Seed" + std::to_string(i.param); });

}  // namespace

namespace {

TEST(LumigridDrag, ADragRequestEndingOverTheGridMovesTheThumbnailsThere) {
  auto grid = MakeGrid(5, 700, 300);
  grid->SetBrowsingOrientation(lgo_horz);
  grid->Enable_MoveThumbs = true;
  const QPoint target = grid->mapToGlobal(ItemPoint(*grid, 3, 90, 60));  // right half of item 3
  // Here the executor puts the real pointer over the right half of item 3 and reports
  // IgnoreAction, and the grid is expected to move item 0 after item 3, which gives {1,2,3,0,4}.
  grid->DragExecutor = [&](QDrag&, Qt::DropActions, Qt::DropAction) {
    QCursor::setPos(target);
    return Qt::IgnoreAction;
  };
  grid->OnDragRequest = [](TLumigrid* G) { G->ExecFileDrag(); };
  // A plain click beside the items: the application's idea of the held keys is "none" again
  // (earlier tests clicked with Ctrl).
  Click(*grid, QPoint(690, 250));
  const QPoint p = Centre(*grid, 0);
  SendMouse(*grid, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*grid, QEvent::MouseMove, p + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
  // If the platform ignores QCursor::setPos, no move over the grid happens, so the test is skipped
  // rather than failed.
  if (QCursor::pos() != target) GTEST_SKIP() << "this platform cannot place the pointer";
  EXPECT_EQ(gridtest::AllOrder(*grid), (QList<int>{1, 2, 3, 0, 4}));
  EXPECT_FALSE(grid->MovingThumbs);
}

}  // namespace
