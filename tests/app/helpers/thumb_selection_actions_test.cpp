// The selection actions on a real grid of generated pictures: the ApplyToSelected codes, and a
// click on one thumbnail's check box or rotate button carried over to the rest of a multiple
// selection (only when the clicked one is among at least two selected), with the settings
// notified after a check click and not after a rotate click.
#include "app/helpers/thumb_selection_actions.h"

#include <gtest/gtest.h>

#include "common/picture_grid.h"

namespace {

// Item-local points of the parts of a thumbnail (ThumbSize 100, frame 10).
const QPoint kCheckBox{15, 100};
const QPoint kClockwiseButton{10, 10};
const QPoint kCounterClockwiseButton{100, 20};

// The grid wired as the main window wires it: the spread, then the notification.
struct WiredGrid {
  PictureGrid Pictures{6};
  int Notifications = 0;
  int Repaints = 0;

  WiredGrid() {
    TLumigrid& grid = Pictures.Grid();
    grid.SetShowCheckBoxes(true);
    grid.SetShowRotateButtons(true);
    grid.OnThumbCheckClicked = [this, &grid](TThumbEx* Clicked, int) {
      if (TW_SpreadCheckClick(grid.Lists(), Clicked)) ++Repaints;
      ++Notifications;
    };
    grid.OnThumbRotateClicked = [this, &grid](TThumbEx* Clicked, int) {
      if (TW_SpreadRotateClick(grid.Lists(), Clicked)) ++Repaints;
    };
  }
  void Click(int I, QPoint Part) { Pictures.ClickAt(I, Part.x(), Part.y()); }
  std::string Checks() {
    std::string s;
    for (int i = 0; i < Pictures.Grid().VisibleCount(); ++i) s += Pictures.Item(i)->Checked ? 'x' : '.';
    return s;
  }
  std::string Marks() {
    std::string s;
    for (int i = 0; i < Pictures.Grid().VisibleCount(); ++i)
      s += char('0' + Pictures.Item(i)->Rotation);
    return s;
  }
};

TEST(ThumbClickSpread, CheckClicksTable) {
  struct Row {
    const char* Name;
    std::initializer_list<int> Selected;
    std::string CheckedBefore;  // x checked, . not
    int Clicked;
    std::string CheckedAfter;
  };
  const Row rows[] = {
      {"selected among three: all take the new check", {1, 3, 4}, "......", 3, ".x.xx."},
      {"selected among three: unchecking spreads too", {0, 2, 5}, "xxx.xx", 2, ".x..x."},
      {"only it selected: only it changes", {4}, "......", 4, "....x."},
      {"not selected, others are: only it changes", {1, 2}, "......", 5, ".....x"},
      {"nothing selected", {}, "xxxxxx", 0, ".xxxxx"},
  };
  for (const Row& row : rows) {
    WiredGrid w;
    w.Pictures.Select(row.Selected);
    for (int i = 0; i < 6; ++i) w.Pictures.Grid().SetItemChecked(i, row.CheckedBefore[i] == 'x');
    w.Click(row.Clicked, kCheckBox);
    EXPECT_EQ(w.Checks(), row.CheckedAfter) << row.Name;
    EXPECT_EQ(w.Notifications, 1) << row.Name;
    EXPECT_EQ(w.Pictures.Grid().Lists().CheckInvariants(), QString()) << row.Name;
  }
}

TEST(ThumbClickSpread, RotateClicksTable) {
  struct Row {
    const char* Name;
    std::initializer_list<int> Selected;
    int Clicked;
    std::vector<QPoint> Buttons;  // clicked in turn
    std::string MarksAfter;           // 0 clockwise, 1 none, 2 counter-clockwise
  };
  const Row rows[] = {
      {"clockwise on one of three selected", {0, 2, 3}, 2, {kClockwiseButton}, "010011"},
      {"counter-clockwise on one of two selected", {1, 5}, 5, {kCounterClockwiseButton}, "121112"},
      {"clockwise twice: no turn for all", {1, 2}, 1, {kClockwiseButton, kClockwiseButton},
       "111111"},
      {"only it selected", {3}, 3, {kCounterClockwiseButton}, "111211"},
      {"not selected, others are", {0, 1}, 4, {kClockwiseButton}, "111101"},
  };
  for (const Row& row : rows) {
    WiredGrid w;
    w.Pictures.Select(row.Selected);
    for (QPoint button : row.Buttons) w.Click(row.Clicked, button);
    EXPECT_EQ(w.Marks(), row.MarksAfter) << row.Name;
    EXPECT_EQ(w.Notifications, 0) << row.Name;
    EXPECT_EQ(w.Pictures.Grid().Lists().CheckInvariants(), QString()) << row.Name;
  }
}

TEST(ThumbClickSpread, ApplyToSelectedCodes) {
  struct Row {
    std::uint8_t Code;
    std::string Checks;
    std::string Marks;
  };
  // Selected: 3 then 1. Before: all checked, all without a mark.
  const Row rows[] = {
      {saCheck, "xxxxxx", "111111"},           {saUncheck, "x.x.xx", "111111"},
      {saMarkCounterClockwise, "xxxxxx", "121211"}, {saMarkClockwise, "xxxxxx", "101011"},
      {saMarkNoTurn, "xxxxxx", "111111"},      {7, "xxxxxx", "111111"},
  };
  for (const Row& row : rows) {
    WiredGrid w;
    w.Pictures.Select({3, 1});
    TW_ApplyToSelected(w.Pictures.Grid().Lists(), row.Code);
    EXPECT_EQ(w.Checks(), row.Checks) << int(row.Code);
    EXPECT_EQ(w.Marks(), row.Marks) << int(row.Code);
  }
  // A mark set to "no turn" really clears it.
  WiredGrid w;
  w.Pictures.Select({0, 1});
  TW_ApplyToSelected(w.Pictures.Grid().Lists(), saMarkClockwise);
  EXPECT_EQ(w.Pictures.Grid().RotationMarkedCount(), 2);
  TW_ApplyToSelected(w.Pictures.Grid().Lists(), saMarkNoTurn);
  EXPECT_EQ(w.Pictures.Grid().RotationMarkedCount(), 0);
}

TEST(ThumbOpenPauses, NoneForOnePictureAndThenSixteenHundredAndEightHundreds) {
  EXPECT_EQ(TW_OpenPauses(0), QList<int>());
  EXPECT_EQ(TW_OpenPauses(1), QList<int>());
  EXPECT_EQ(TW_OpenPauses(2), (QList<int>{1600, 800}));
  EXPECT_EQ(TW_OpenPauses(3), (QList<int>{1600, 800, 800}));
}

}  // namespace
