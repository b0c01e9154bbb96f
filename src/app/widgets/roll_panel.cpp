/*
 * Switches a roll panel between its two heights with its button in step; ToggleRollPanel goes
 * through SetRollPanelState, so the change callback runs on every toggle.
 */
#include "app/widgets/roll_panel.h"

#include <QAbstractButton>
#include <QWidget>

void SetRollPanelState(std::uint8_t State, TRollPanelRecord& Rec) {
  if (!Rec.Control || !Rec.Button) return;
  const bool expanded = State != 0;
  // A fixed height, so that a layout holding the panel keeps it.
  Rec.Control->setFixedHeight(expanded ? Rec.ExpandedHeight : Rec.CollapsedHeight);
  // Checkable buttons show the state as checked, others as held down.
  if (Rec.Button->isCheckable())
    Rec.Button->setChecked(expanded);
  else
    Rec.Button->setDown(expanded);
  Rec.State = State;
  if (Rec.OnRollPanelStateChange) Rec.OnRollPanelStateChange(Rec);
}

void ToggleRollPanel(TRollPanelRecord& Rec) {
  if (Rec.State == 0)
    SetRollPanelState(1, Rec);
  else if (Rec.State == 1)
    SetRollPanelState(0, Rec);
}
