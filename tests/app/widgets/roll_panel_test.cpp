#include "app/widgets/roll_panel.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QWidget>

namespace {

struct RollPanelFixture {
  QWidget panel;
  QToolButton button;
  TRollPanelRecord rec;
  int changes = 0;
  RollPanelFixture() {
    button.setCheckable(true);
    rec.Control = &panel;
    rec.Button = &button;
    rec.ExpandedHeight = 120;
    rec.CollapsedHeight = 20;
    rec.OnRollPanelStateChange = [this](TRollPanelRecord& r) {
      EXPECT_EQ(&r, &rec);
      ++changes;
    };
  }
};

TEST(RollPanel, ExpandsCollapsesAndKeepsTheButtonInStep) {
  RollPanelFixture f;
  SetRollPanelState(1, f.rec);
  EXPECT_EQ(f.panel.height(), 120);
  EXPECT_TRUE(f.button.isChecked());
  EXPECT_EQ(f.rec.State, 1);
  SetRollPanelState(0, f.rec);
  EXPECT_EQ(f.panel.height(), 20);
  EXPECT_FALSE(f.button.isChecked());
  EXPECT_EQ(f.rec.State, 0);
  SetRollPanelState(7, f.rec);  // any state but 0 expands and is stored as given
  EXPECT_EQ(f.panel.height(), 120);
  EXPECT_EQ(f.rec.State, 7);
  EXPECT_EQ(f.changes, 3);
}

TEST(RollPanel, ToggleFollowsTheStoredState) {
  RollPanelFixture f;
  ToggleRollPanel(f.rec);
  EXPECT_EQ(f.rec.State, 1);
  ToggleRollPanel(f.rec);
  EXPECT_EQ(f.rec.State, 0);
  f.rec.State = 5;
  ToggleRollPanel(f.rec);  // neither 0 nor 1: left alone
  EXPECT_EQ(f.rec.State, 5);
  EXPECT_EQ(f.changes, 2);
}

TEST(RollPanel, RecordWithoutPanelOrButtonIsLeftUnchanged) {
  for (int missing = 0; missing < 2; ++missing) {
    RollPanelFixture f;
    if (missing == 0)
      f.rec.Control = nullptr;
    else
      f.rec.Button = nullptr;
    f.rec.State = 1;
    SetRollPanelState(0, f.rec);
    EXPECT_EQ(f.rec.State, 1);
    EXPECT_EQ(f.changes, 0);
    EXPECT_FALSE(f.button.isChecked());
  }
  // A panel freed before its record: the record forgets it rather than touching freed memory.
  RollPanelFixture f;
  {
    QWidget gone;
    f.rec.Control = &gone;
  }
  SetRollPanelState(1, f.rec);
  EXPECT_EQ(f.rec.State, 0);
}

}  // namespace
