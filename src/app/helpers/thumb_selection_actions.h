#pragma once
// What the main window does to the selected thumbnails, kept apart from the window: the codes of
// ApplyToSelected, how a click on one thumbnail's check box or rotate button carries over to the
// rest of a multiple selection, and the pauses between pictures opened one after another.
// Widget-free: it works on the grid's item lists; the caller repaints the grid afterwards.
#include <QList>

#include <cstdint>

#include "thumbs/core/lumigrid_item_lists.h"

// ApplyToSelected codes.
enum TW_SelectedAction : std::uint8_t {
  saCheck = 0,
  saUncheck = 1,
  saMarkCounterClockwise = 2,  // rotation mark 2
  saMarkClockwise = 3,         // rotation mark 0
  saMarkNoTurn = 4,            // rotation mark 1
};

// For every selected item in selection order: code 0 checks, 1 unchecks, 2 / 3 / 4 set the
// rotation mark 2 / 0 / 1. Any other code changes nothing.
void TW_ApplyToSelected(TLumigridItemLists& Lists, std::uint8_t Action);

// The ApplyToSelected code that gives every selected item the rotation mark Mark (0, 1 or 2);
// an unknown mark gives a code that changes nothing.
std::uint8_t TW_ActionForRotationMark(std::uint8_t Mark);

// A click on a check box or rotate button of Clicked carries over to the whole selection only
// when Clicked is one of at least two selected items.
bool TW_ClickSpreadsToSelection(const TLumigridItemLists& Lists, const TThumbEx* Clicked);

// After the grid has inverted Clicked's check: gives every selected item Clicked's new state
// when the click spreads. True when it did (the grid needs a repaint).
bool TW_SpreadCheckClick(TLumigridItemLists& Lists, const TThumbEx* Clicked);
// After the grid has set Clicked's new rotation mark: the same for the mark.
bool TW_SpreadRotateClick(TLumigridItemLists& Lists, const TThumbEx* Clicked);

// The pauses (ms) after each of Count pictures opened one after another in their associated
// program, so that the program is not flooded with start requests: none for a single picture;
// otherwise 1600 after the first and 800 after every later one, the last included.
QList<int> TW_OpenPauses(int Count);
