// The grid's item lists: selection anchor, order of re-shown items, removal, nearest marked
// item, name lookup, the update flag, and the invariants under long random operation
// sequences.
#include <gtest/gtest.h>

#include <random>

#include "thumbs/core/lumigrid_item_lists.h"

namespace {

// Holds the lists and the Template that every AddItem call is given. The Template's Owner points
// at L, and each item created in the constructor is named /p/f<i>.jpg with i its all-item index.
struct Lists {
  TLumigridItemLists L;
  TThumbEx Template;

  explicit Lists(int Count, bool Visible = true) {
    Template.Owner = &L;
    Template.Checked = false;
    for (int i = 0; i < Count; ++i) {
      TThumbEx* item = L.AddItem(Template, Visible, false);
      item->SetFileName(QStringLiteral("/p/f%1.jpg").arg(i));
    }
  }
  TThumbEx* All(int i) { return L.GetItem(i); }
  // Maps each visible item back to its all-item index, so that tests can check the visible order
  // against the full order.
  QList<int> VisibleAllIndices() const {
    QList<int> out;
    for (const TThumbEx* t : L.VisibleItems()) out.append(L.IndexOfItem(t));
    return out;
  }
};

// The anchor is the most recently selected item, and selecting an already selected item does not
// move it. Unselecting the anchor falls back to the last remaining selected entry, or to -1 when
// that entry is hidden.
TEST(LumigridItemLists, AnchorFollowsSelectionAndUnselection) {
  Lists s(6);
  s.L.SelectItem(2);
  s.L.SelectItem(4);
  EXPECT_EQ(s.L.AnchorIndex, 4);
  s.L.SelectItem(2);  // already selected: no duplicate, anchor unchanged
  EXPECT_EQ(s.L.SelectedCount(), 2);
  EXPECT_EQ(s.L.AnchorIndex, 4);
  s.L.UnselectItem(4);
  EXPECT_EQ(s.L.AnchorIndex, 2);  // the last remaining entry
  s.All(2)->SetVisible(false);
  s.L.SelectItem(0);
  s.L.UnselectItem(0);
  EXPECT_EQ(s.L.AnchorIndex, -1) << "last remaining selected item is hidden";
  s.All(2)->SetSelected(false);
  EXPECT_EQ(s.L.AnchorIndex, -1);
  EXPECT_EQ(s.L.CheckInvariants(), QString());
}

// Removing all-item 3, which comes after the anchor, leaves the anchor's visible index at 1.
// Removing the anchor item itself clears both the anchor and the selection.
TEST(LumigridItemLists, RemovingTheAnchorClearsItOtherSelectedItemsDoNot) {
  Lists s(6);
  s.L.SelectItem(3);
  s.L.SelectItem(1);
  ASSERT_EQ(s.L.AnchorIndex, 1);
  s.L.RemoveItem(s.All(3));
  EXPECT_EQ(s.L.AnchorIndex, 1);
  s.L.RemoveItemAt(1);  // the anchor item
  EXPECT_EQ(s.L.AnchorIndex, -1);
  EXPECT_EQ(s.L.SelectedCount(), 0);
  EXPECT_EQ(s.L.CheckInvariants(), QString());
}

// Items are shown again in the order 4, 0, 1, yet the visible list ends up in all-item order.
TEST(LumigridItemLists, ReshownItemTakesItsPlaceByAllItemsOrder) {
  Lists s(6);
  s.All(1)->SetVisible(false);
  s.All(4)->SetVisible(false);
  s.All(0)->SetVisible(false);
  EXPECT_EQ(s.VisibleAllIndices(), (QList<int>{2, 3, 5}));
  s.All(4)->SetVisible(true);
  s.All(0)->SetVisible(true);
  s.All(1)->SetVisible(true);
  EXPECT_EQ(s.VisibleAllIndices(), (QList<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(s.L.CheckInvariants(), QString());
}

TEST(LumigridItemLists, ConversionsReturnMinusOneOutsideOrAbsent) {
  Lists s(4);
  s.All(1)->SetVisible(false);
  // With item 1 hidden, all-item 2 is visible index 1. SelectItem takes a visible index, so
  // SelectItem(2) selects all-item 3, which is selected index 0. Indices that are out of range or
  // not in the target list give -1.
  EXPECT_EQ(s.L.AllToVisibleIndex(1), -1);
  EXPECT_EQ(s.L.AllToVisibleIndex(2), 1);
  EXPECT_EQ(s.L.VisibleToAllIndex(1), 2);
  EXPECT_EQ(s.L.VisibleToAllIndex(3), -1);
  EXPECT_EQ(s.L.VisibleToAllIndex(-1), -1);
  s.L.SelectItem(2);
  EXPECT_EQ(s.L.AllToSelectedIndex(3), 0);
  EXPECT_EQ(s.L.SelectedToVisibleIndex(0), 2);
  EXPECT_EQ(s.L.SelectedToVisibleIndex(1), -1);
  EXPECT_EQ(s.L.VisibleToSelectedIndex(0), -1);
  s.All(3)->SetRotation(rotClockwise);
  EXPECT_EQ(s.L.AllToRotationMarkedIndex(3), 0);
  EXPECT_EQ(s.L.AllToRotationMarkedIndex(0), -1);
}

TEST(LumigridItemLists, FindNearestMarkedPrefersItselfThenTheNearerBackOnTies) {
  Lists s(10);
  struct Case {
    QList<int> Selected;
    int Index;
    int Expected;
  };
  const Case cases[] = {
      {{5}, 5, 5}, {{3, 7}, 5, 3}, {{2, 6}, 5, 6}, {{8}, 2, 8}, {{1}, 9, 1}, {{}, 4, -1},
      {{4}, 10, -1}, {{4}, -1, -1},
  };
  for (const Case& c : cases) {
    s.L.ClearSelection();
    for (int i : c.Selected) s.L.SelectItem(i);
    EXPECT_EQ(s.L.FindNearestMarked(c.Index, 0), c.Expected) << "index " << c.Index;
  }
  EXPECT_EQ(s.L.FindNearestMarked(4, 2), 4) << "kind 2: every item qualifies";
}

TEST(LumigridItemLists, FindVisibleIndexExactNameFirstThenIgnoringCase) {
  Lists s(3);
  s.All(0)->SetFileName(QStringLiteral("/p/IMG.jpg"));
  s.All(2)->SetFileName(QStringLiteral("/p/img.jpg"));
  // An exact name match wins wherever it is. Only when none exists does a case-insensitive search
  // return the first match, here index 0 for "/p/Img.JPG".
  EXPECT_EQ(s.L.FindVisibleIndex(QStringLiteral("/p/img.jpg")), 2);
  EXPECT_EQ(s.L.FindVisibleIndex(QStringLiteral("/p/IMG.jpg")), 0);
  EXPECT_EQ(s.L.FindVisibleIndex(QStringLiteral("/p/Img.JPG")), 0) << "fallback: first match";
  s.All(1)->SetVisible(false);
  EXPECT_EQ(s.L.FindVisibleIndex(QStringLiteral("/p/f1.jpg")), -1) << "hidden items are not found";
  Lists empty(0);
  EXPECT_EQ(empty.L.FindVisibleIndex(QStringLiteral("/p/f1.jpg")), -1);
}

// Two BeginUpdate calls are ended by a single EndUpdate, and RebuildVisibleItems also clears the
// flag.
TEST(LumigridItemLists, UpdateLockIsAFlagEndedByAnInnerRebuild) {
  Lists s(4);
  s.L.BeginUpdate();
  s.L.BeginUpdate();
  s.L.EndUpdate();
  EXPECT_FALSE(s.L.UpdateLocked) << "a flag, not a counter";
  s.L.BeginUpdate();
  s.L.RebuildVisibleItems([](TThumbEx*) { return true; }, true);
  EXPECT_FALSE(s.L.UpdateLocked);
}

TEST(LumigridItemLists, RebuildHidesAndUnselectsAndKeepsTheAnchorItem) {
  Lists s(6);
  s.L.SelectItem(1);
  s.L.SelectItem(4);
  // Hiding all-item 1 also unselects it. The anchor item 4 moves down to visible index 3 because
  // one visible item before it is gone.
  s.L.RebuildVisibleItems([&](TThumbEx* t) { return s.L.IndexOfItem(t) != 1; }, true);
  EXPECT_FALSE(s.All(1)->Selected);
  EXPECT_EQ(s.L.SelectedCount(), 1);
  EXPECT_EQ(s.L.AnchorIndex, 3) << "item 4 is now at visible index 3";
  EXPECT_EQ(s.L.CheckInvariants(), QString());
}

// Of the six items, only the checked item 0 and the hidden item 2 remain, so hidden items are
// never removed here even when unchecked.
TEST(LumigridItemLists, RemoveUncheckedItemsLeavesHiddenItems) {
  Lists s(6);
  s.All(0)->SetChecked(true);
  s.All(2)->SetVisible(false);
  s.L.RemoveUncheckedItems();
  ASSERT_EQ(s.L.ItemCount(), 2);
  EXPECT_TRUE(s.L.GetItem(0)->Checked);
  EXPECT_FALSE(s.L.GetItem(1)->Visible);
  EXPECT_EQ(s.L.CheckInvariants(), QString());
}

TEST(LumigridItemLists, RemovalTellsTheLoaderBeforeTheItemIsFreed) {
  Lists s(3);
  QList<const TThumbEx*> told;
  // The callback gets the item pointer before it is freed, and the test only compares that
  // pointer, never reads through it.
  s.L.OnItemRemoving = [&](TThumbEx* t) { told.append(t); };
  const TThumbEx* second = s.All(1);
  s.L.RemoveItemAt(1);
  EXPECT_EQ(told, (QList<const TThumbEx*>{second}));
}

TEST(LumigridItemLists, CheckInvariantsReportsAViolation) {
  Lists s(3);
  // Writing the field directly bypasses the lists' bookkeeping, so CheckInvariants must report a
  // mismatch.
  s.All(1)->Selected = true;  // written past the setter: the lists do not know
  EXPECT_FALSE(s.L.CheckInvariants().isEmpty());
}

// Seeded random sequences of every list operation; the invariants must hold after each step.
class LumigridItemListsRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(LumigridItemListsRandom, InvariantsHoldAfterEveryStep) {
  std::mt19937 rng(GetParam());
  Lists s(40);
  auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
  // Returns -1 to VisibleCount, one past each end, so every operation is also tried with invalid
  // indices.
  auto visible = [&] { return pick(s.L.VisibleCount() + 2) - 1; };  // may be out of range
  for (int step = 0; step < 2000; ++step) {
    const int op = pick(17);
    switch (op) {
      case 0: s.L.SelectItem(visible()); break;
      case 1: s.L.UnselectItem(visible()); break;
      case 2: s.L.ToggleSelected(visible()); break;
      case 3: s.L.SetItemChecked(visible(), pick(2) == 0); break;
      case 4: s.L.SetItemRotation(visible(), std::uint8_t(pick(3))); break;
      case 5: s.L.SelectRange(visible(), visible()); break;
      case 6: s.L.UnselectRange(visible(), visible()); break;
      case 7: s.L.ToggleCheckRange(visible(), visible()); break;
      case 8: {
        const int mod = pick(4) + 1, rest = pick(mod);
        s.L.RebuildVisibleItems(
            [&](TThumbEx* t) { return s.L.IndexOfItem(t) % mod != rest; }, pick(2) == 0);
        break;
      }
      case 9: if (TThumbEx* t = s.L.GetItem(pick(s.L.ItemCount()))) t->SetVisible(pick(2) == 0); break;
      case 10: s.L.RemoveItemAt(pick(s.L.ItemCount())); break;
      case 11: {
        TThumbEx* t = s.L.AddItem(s.Template, pick(2) == 0, pick(2) == 0);
        t->SetFileName(QStringLiteral("/p/n%1.jpg").arg(step));
        break;
      }
      case 12: {  // move: copy an item to another place, then drop the original
        TThumbEx* src = s.L.GetItem(pick(s.L.ItemCount()));
        if (!src) break;
        auto* copy = new TThumbEx;
        copy->Assign(*src);
        // The flags are read from src before RemoveItem and are applied to the copy through the
        // setters afterwards, so the lists register the copy's visible, checked, selected and
        // rotation state.
        const bool v = src->Visible, c = src->Checked, sel = src->Selected;
        const std::uint8_t r = src->Rotation;
        s.L.InsertItem(pick(s.L.ItemCount() + 1), copy);
        s.L.RemoveItem(src);
        copy->SetVisible(v);
        copy->SetChecked(c);
        copy->SetSelected(sel);
        copy->SetRotation(r);
        break;
      }
      case 13: s.L.ClearSelection(); break;
      case 14: s.L.SelectAllNoRepaint(); break;
      case 15:
        if (pick(8) == 0) s.L.RemoveSelectedItems(); else s.L.CheckAllNoRepaint(pick(2) == 0);
        break;
      case 16:
        if (pick(8) == 0) s.L.RemoveCheckedItems(); else s.L.SetAllRotationsNoRepaint(std::uint8_t(pick(3)));
        break;
    }
    // Tops the list up by 20 whenever removals leave fewer than 10 items, so the later steps
    // always have items to work on.
    if (s.L.ItemCount() < 10) {
      for (int k = 0; k < 20; ++k) s.L.AddItem(s.Template, true, false);
    }
    const QString problem = s.L.CheckInvariants();
    ASSERT_TRUE(problem.isEmpty()) << "step " << step << " op " << op << ": "
                                   << problem.toStdString();
    if (s.L.AnchorIndex >= 0) {
      ASSERT_LT(s.L.AnchorIndex, s.L.VisibleCount() + 200);  // stale is allowed, garbage not
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LumigridItemListsRandom, ::testing::Values(1u, 7u, 42u, 2024u, 99991u),
                         [](const auto& i) { return "Seed" + std::to_string(i.param); });

}  // namespace
