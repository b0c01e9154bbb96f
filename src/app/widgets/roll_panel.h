#pragma once
// Roll panels: a panel switched between an expanded and a collapsed height, with a toggle
// button kept in step (down while expanded). The settings keep one record per panel of the
// options layout (folder, files, other); only the state of a record is saved.
#include <QPointer>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QWidget;

struct TRollPanelRecord {
  QPointer<QWidget> Control;  // the panel whose height is switched
  int ExpandedHeight = 0;
  int CollapsedHeight = 0;
  QPointer<QAbstractButton> Button;  // shows the state: down when expanded
  std::uint8_t State = 0;            // 1 expanded, 0 collapsed

  // Called after SetRollPanelState changed the panel, with this record.
  std::function<void(TRollPanelRecord& Rec)> OnRollPanelStateChange;
};

// Expands (State not 0) or collapses (State 0) Rec's panel, sets its button and stores State,
// then calls Rec.OnRollPanelStateChange when set. A record without a panel or without a button
// is left entirely unchanged, its state included.
void SetRollPanelState(std::uint8_t State, TRollPanelRecord& Rec);

// What a panel's toggle button does: state 0 expands, state 1 collapses, any other state is
// left alone.
void ToggleRollPanel(TRollPanelRecord& Rec);
