/*
 * Carries a command or a single click over to every selected thumbnail. The spread functions first
 * test the click with TW_ClickSpreadsToSelection, then call TW_ApplyToSelected with a code taken
 * from the clicked item's new check state or, through TW_ActionForRotationMark, from its new
 * rotation mark.
 */
#include "app/helpers/thumb_selection_actions.h"

void TW_ApplyToSelected(TLumigridItemLists& Lists, std::uint8_t Action) {
  // A copy: the setters below keep the lists, and a later change to the selection must not
  // move the walk.
  const QList<TThumbEx*> selected = Lists.SelectedItems();
  for (TThumbEx* item : selected) {
    switch (Action) {
      case saCheck:
        item->SetChecked(true);
        break;
      case saUncheck:
        item->SetChecked(false);
        break;
      case saMarkCounterClockwise:
        item->SetRotation(rotCounterClockwise);
        break;
      case saMarkClockwise:
        item->SetRotation(rotClockwise);
        break;
      case saMarkNoTurn:
        item->SetRotation(rotNone);
        break;
      default:
        break;
    }
  }
}

std::uint8_t TW_ActionForRotationMark(std::uint8_t Mark) {
  switch (Mark) {
    case rotClockwise:
      return saMarkClockwise;
    case rotNone:
      return saMarkNoTurn;
    case rotCounterClockwise:
      return saMarkCounterClockwise;
    default:
      // 255 matches no case of TW_ApplyToSelected, so it falls to the default there and changes
      // nothing.
      return 255;
  }
}

bool TW_ClickSpreadsToSelection(const TLumigridItemLists& Lists, const TThumbEx* Clicked) {
  // Clicked is tested first, so a null pointer is never read; a single selected item gives false
  // and leaves the grid's own change to that one item as it is.
  return Clicked && Clicked->Selected && Lists.SelectedCount() > 1;
}

bool TW_SpreadCheckClick(TLumigridItemLists& Lists, const TThumbEx* Clicked) {
  if (!TW_ClickSpreadsToSelection(Lists, Clicked)) return false;
  TW_ApplyToSelected(Lists, Clicked->Checked ? saCheck : saUncheck);
  return true;
}

bool TW_SpreadRotateClick(TLumigridItemLists& Lists, const TThumbEx* Clicked) {
  if (!TW_ClickSpreadsToSelection(Lists, Clicked)) return false;
  TW_ApplyToSelected(Lists, TW_ActionForRotationMark(Clicked->Rotation));
  return true;
}

QList<int> TW_OpenPauses(int Count) {
  QList<int> pauses;
  if (Count <= 1) return pauses;
  // Count 3 gives 1600, 800, 800: the pause after the last picture is kept.
  for (int i = 0; i < Count; ++i) pauses.append(i == 0 ? 1600 : 800);
  return pauses;
}
