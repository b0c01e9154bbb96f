// Mouse, keyboard and wheel input of the grid: click dispatch to the parts of an item, the
// selection rules of plain, Ctrl and Shift clicks, scrolling keys, moving and copying thumbnails
// inside the grid, and dragging the selected files out to other programs.
//
// Qt orders a double click press, release, double-click, release, where the grid's rules expect
// press, release, double-click, press, release: the double-click event therefore runs the
// double-click handling and then the press handling, so both releases are dispatched alike.
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_button_art.h"

// ---- Cursors ------------------------------------------------------------------------------------

void TLumigrid::SetMovingCursor(Qt::KeyboardModifiers Mods) {
  const QCursor cursor =
      (Mods & Qt::ControlModifier) ? DragPlusCursor() : QCursor(Qt::DragMoveCursor);
  if (CursorOverridden_) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    CursorOverridden_ = true;
  }
}

void TLumigrid::RestoreMovingCursor() {
  if (!CursorOverridden_) return;
  QGuiApplication::restoreOverrideCursor();
  CursorOverridden_ = false;
}

void TLumigrid::EndThumbMove() {
  MovingThumbs = false;
  RestoreMovingCursor();
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TLumigrid::PressAt(Qt::MouseButton, QPoint P, Qt::KeyboardModifiers Mods) {
  ShiftDown = Mods.testFlag(Qt::ShiftModifier);
  CtrlDown = Mods.testFlag(Qt::ControlModifier);
  EndThumbMove();
  MouseIsDown = true;
  MouseDownPoint = P;
  if (DoubleClicked) {
    // The second press of a double click.
    DoubleClicked = false;
    MouseIsDown = false;
  } else {
    setFocus(Qt::MouseFocusReason);
  }
}

void TLumigrid::mousePressEvent(QMouseEvent* Event) {
  PressAt(Event->button(), Event->position().toPoint(), Event->modifiers());
  Event->accept();
}

void TLumigrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  DoubleClicked = true;
  if (OnDblClick) OnDblClick(this);
  PressAt(Event->button(), Event->position().toPoint(), Event->modifiers());
  Event->accept();
}

void TLumigrid::mouseReleaseEvent(QMouseEvent* Event) {
  MouseIsDown = false;
  const QPoint p = Event->position().toPoint();
  if (!DoubleClicked) ClickAt(Event->button(), p.x(), p.y(), Event->modifiers());
  // A release ends a move of thumbnails also where it dropped nothing.
  if (MovingThumbs) EndThumbMove();
  Event->accept();
  // The context menu comes after the release was dispatched, so it acts on the item under the
  // pointer (ClickedItem), not on the one clicked before.
  if (Event->button() == Qt::RightButton && OnContextPopup) {
    OnContextPopup(this, Event->globalPosition().toPoint());
  }
}

void TLumigrid::mouseMoveEvent(QMouseEvent* Event) {
  if (DoubleClicked) return;
  const Qt::KeyboardModifiers mods = Event->modifiers();
  if (MovingThumbs) {
    SetMovingCursor(mods);
  } else {
    RestoreMovingCursor();
  }
  if (!MouseIsDown || !Enable_MoveThumbs) return;
  const QPoint p = Event->position().toPoint();
  if (std::abs(p.x() - MouseDownPoint.x()) <= kDragThreshold &&
      std::abs(p.y() - MouseDownPoint.y()) <= kDragThreshold) {
    return;
  }
  TThumbEx* item = ItemAtPoint(p.x(), p.y());
  if (!item) return;
  if (!MovingThumbs && !item->Selected) ClickAt(Qt::LeftButton, p.x(), p.y(), mods);
  if (OnDragRequest) {
    setCursor(Qt::ArrowCursor);
    OnDragRequest(this);
    MouseIsDown = false;  // the drag loop swallowed the release
    setCursor(Qt::PointingHandCursor);
    const QPoint now = mapFromGlobal(QCursor::pos());
    if (now.x() > 0 && now.x() < width() && now.y() > 0 && now.y() < height()) {
      // The drag ended over the grid itself: move the thumbnails there.
      MovingThumbs = true;
      // The drag loop took the key events: ask for the modifiers held now.
      ClickAt(Qt::LeftButton, now.x(), now.y(), QGuiApplication::queryKeyboardModifiers());
      if (MovingThumbs) EndThumbMove();  // no cell there: the release already happened
    }
    return;
  }
  MovingThumbs = true;
  SetMovingCursor(mods);
}

void TLumigrid::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  if (!ScrollBar_->isVisibleTo(this)) return;
  const QPoint delta = Event->angleDelta();
  WheelAccumulator_ += delta.y() != 0 ? delta.y() : delta.x();
  // One small step per notch; touchpads send many small deltas that are added up to a notch.
  if (WheelAccumulator_ <= -kWheelStep) {
    WheelAccumulator_ = 0;
    ScrollTo(double(std::min<qint64>(ScrollBar_->value() + Bar_.SmallStep,
                                     PositionOfOffset(double(Layout_.MaxOffset)))));
  } else if (WheelAccumulator_ >= kWheelStep) {
    WheelAccumulator_ = 0;
    ScrollTo(double(ScrollBar_->value() - Bar_.SmallStep));
  }
}

// ---- Keyboard ----------------------------------------------------------------------------------------

void TLumigrid::keyPressEvent(QKeyEvent* Event) {
  ShiftDown = Event->modifiers().testFlag(Qt::ShiftModifier);
  CtrlDown = Event->modifiers().testFlag(Qt::ControlModifier);
  const double p = ScrollBar_->value();
  switch (Event->key()) {
    case Qt::Key_PageUp: ScrollTo(p - Bar_.LargeStep); break;
    case Qt::Key_PageDown: ScrollTo(p + Bar_.LargeStep); break;
    case Qt::Key_End: ScrollTo(Bar_.Max); break;
    case Qt::Key_Home: ScrollTo(Bar_.Min); break;
    case Qt::Key_Up: ScrollTo(p - Bar_.SmallStep); break;
    case Qt::Key_Down: ScrollTo(p + Bar_.SmallStep); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      break;  // the grid takes them (no focus change) but they do nothing
    default:
      QWidget::keyPressEvent(Event);
      return;
  }
  Event->accept();
}

void TLumigrid::keyReleaseEvent(QKeyEvent* Event) {
  // An auto-repeat release is not a release: holding Shift must keep the range.
  if (Event->isAutoRepeat()) {
    QWidget::keyReleaseEvent(Event);
    return;
  }
  RangeStart = -1;
  RangeEnd = -1;
  ShiftDown = false;
  CtrlDown = false;
  QWidget::keyReleaseEvent(Event);
}

// ---- Click dispatch ------------------------------------------------------------------------------------

void TLumigrid::ClickAt(Qt::MouseButton Button, int X, int Y, Qt::KeyboardModifiers Shift) {
  const int i = IndexAt(X, Y);
  if (i < 0) return;
  TThumbEx* item = GetVisibleItem(i);
  ClickedItem_ = item;
  item->HitPoint = QPoint(ItemLocalX(X, i), ItemLocalY(Y, i));
  const std::uint8_t part = item->HitTest(Button, item->HitPoint.x(), item->HitPoint.y());

  if (MovingThumbs) {
    MoveSelectedItems(Shift, QPoint(X, Y));
    Relayout(true);
    EndThumbMove();
    return;
  }
  if (part != htNothing) {
    switch (part) {
      case htCheckBox: SetItemChecked(i, !item->Checked); break;
      case htRotateCounterClockwise: SetItemRotation(i, rotCounterClockwise); break;
      case htRotateNone: SetItemRotation(i, rotNone); break;
      case htRotateClockwise: SetItemRotation(i, rotClockwise); break;
      default: break;
    }
    const bool selectingPart = part == htItem || part == htCaption;
    if (!selectingPart && MultiSelect_ && SelectedCount() > 0) {
      RedrawItem(i, true);  // a control of an item: the selection stays
    } else if (MultiSelect_ && ShiftDown) {
      SelectByClick(i);
      Relayout(true);
    } else {
      QList<TThumbEx*> wereSelected;
      CollectShownItems(wereSelected, 0);
      SelectByClick(i);
      RedrawItems(wereSelected);
      RedrawItem(i, true);
    }
  }
  // An open information window follows the clicked item, whichever part was hit. A closed
  // window was released (InfoForm is null then) and stays closed.
  if (part != htNothing && InfoForm) ShowItemInfo(item);

  auto fire = [&](const TLumigridOnThumbClickedEvent& Event) {
    if (Event) Event(item, i);
  };
  switch (part) {
    case htItem: fire(OnThumbClicked); break;
    case htCaption:
      fire(OnThumbCaptionClicked);
      fire(OnThumbClicked);
      break;
    case htCheckBox: fire(OnThumbCheckClicked); break;
    case htInfoButton: fire(OnThumbInfoClicked); break;
    case htRotateCounterClockwise:
    case htRotateNone:
    case htRotateClockwise: fire(OnThumbRotateClicked); break;
    default: break;
  }
}

void TLumigrid::SelectByClick(int I) {
  const bool s = MultiSelect_ && ShiftDown;
  const bool c = MultiSelect_ && CtrlDown;
  if (!c) ClearSelection();
  if (s) {
    if (RangeStart == -1) RangeStart = I;
    if (RangeEnd != -1) Lists_.UnselectRange(RangeStart, RangeEnd);
    Lists_.SelectRange(RangeStart, I);
    RangeEnd = I;
    return;
  }
  if (!c) RangeStart = I;
  TThumbEx* item = GetVisibleItem(I);
  if (!item) return;
  if (!item->Selected) {
    SelectItem(I);
  } else if (SelectedCount() > 1 || MultiSelect_) {
    UnselectItem(I);
  }
}

// ---- Moving thumbnails inside the grid ------------------------------------------------------------

int TLumigrid::DropIndexAt(int X, int Y) const {
  const int i = IndexAt(X, Y);
  const TThumbEx* item = GetVisibleItem(i);
  if (!item) return -1;
  const int lx = ItemLocalX(X, i);
  const int half = item->ItemWidth / 2;
  if (i == VisibleCount() - 1) return lx > half ? i + 1 : i;
  return lx > half ? IndexAt(X + half, Y) : IndexAt(X, Y);
}

void TLumigrid::MoveSelectedItems(Qt::KeyboardModifiers Shift, QPoint DropPoint) {
  if (SelectedCount() == 0) return;
  const int d = DropIndexAt(DropPoint.x(), DropPoint.y());
  if (d < 0) return;
  const int a = Lists_.VisibleToAllIndex(d);  // -1: past the last item

  struct Copy {
    TThumbEx* Item;
    bool Visible;
    bool Checked;
    std::uint8_t Rotation;
  };
  const QList<TThumbEx*> selected = Lists_.SelectedItems();
  std::vector<Copy> copies;
  copies.reserve(selected.size());
  for (qsizetype k = 0; k < selected.size(); ++k) {
    const TThumbEx* source = selected[k];
    auto* copy = new TThumbEx;
    copy->Assign(*source);
    Lists_.InsertItem(a < 0 ? -1 : int(a + k), copy);
    copies.push_back({copy, source->Visible, source->Checked, source->Rotation});
  }
  const bool copying = Shift.testFlag(Qt::ControlModifier);
  for (qsizetype k = selected.size() - 1; k >= 0; --k) {
    if (copying) {
      selected[k]->SetSelected(false);
    } else {
      RemoveItem(selected[k]);
    }
  }
  // The copies join the lists through their setters, in the old selection order.
  for (const Copy& c : copies) {
    c.Item->SetVisible(c.Visible);
    c.Item->SetChecked(c.Checked);
    c.Item->SetSelected(true);
    c.Item->SetRotation(c.Rotation);
  }
  Sorted_ = false;
}

// ---- Dragging files out ---------------------------------------------------------------------------------

QMimeData* TLumigrid::MakeFileDragMimeData() const {
  QList<QUrl> urls;
  for (const TThumbEx* item : Lists_.SelectedItems()) {
    // A picture still on a camera has no file to hand over.
    if (item->IsDeviceItem || item->FileName_Full.isEmpty()) continue;
    urls.append(QUrl::fromLocalFile(item->FileName_Full));
  }
  if (urls.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

Qt::DropAction TLumigrid::ExecFileDrag() {
  QMimeData* mime = MakeFileDragMimeData();
  if (!mime) return Qt::IgnoreAction;
  QDrag drag(this);
  drag.setMimeData(mime);
  // Only copies: a drop elsewhere must never move the user's files away.
  return DragExecutor ? DragExecutor(drag, Qt::CopyAction, Qt::CopyAction) : Qt::IgnoreAction;
}
