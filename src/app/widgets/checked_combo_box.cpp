/*
 * Implements the multi-tick combo: a read-only line edit, a hand-painted arrow button, and a
 * frameless popup holding a checkable list whose context menu ticks or clears every item. A tick
 * in the list reaches ApplyChecked through itemChanged; ApplyChecked edits the shown text with the
 * CheckCombo text helpers, keeps CheckedCount_ in step and fires OnChange. Ticks the control sets
 * itself go through SetListTick, whose SettingTicks_ guard stops them from coming back as clicks.
 * An event filter on the edit and the list opens the popup, swaps the focus colours and closes on
 * Escape, and DropDown sizes and places the popup each time it opens.
 */
#include "app/widgets/checked_combo_box.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

#include "app/widgets/message_box_prompter.h"

namespace {

// AdjustLayout gives the edit the control's width less this and 3 pixels.
constexpr int kDropButtonWidth = 16;
// The popup flips above the control when it would come closer than this to the screen's bottom.
constexpr int kScreenBottomMargin = 20;

}  // namespace

// The button beside the edit part: a down arrow that opens and closes the list when pressed.
class TCheckComboDropButton : public QWidget {
 public:
  explicit TCheckComboDropButton(QWidget* Parent) : QWidget(Parent) {}
  std::function<void()> OnPress;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    // Insets the arrow by 3 pixels on the left and the right.
    option.rect = rect().adjusted(3, 0, -3, 0);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &p, this);
  }
  // The press is accepted whatever the button, so it never reaches the parent; only a left press
  // toggles the list.
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (e->button() == Qt::LeftButton && OnPress) OnPress();
  }
};

// The drop-down window. A click outside it closes it; when that click lands on the control's
// edit part or button it is not passed on, so that it closes the list instead of opening it
// again.
class TCheckComboDropForm : public QWidget {
 public:
  // The Qt::Popup flag makes this a window of its own, while the owner stays its parent and
  // deletes it.
  explicit TCheckComboDropForm(TCheckedComboBox* Owner)
      : QWidget(Owner, Qt::Popup | Qt::FramelessWindowHint), owner_(Owner) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Only presses outside the popup are checked; a press inside it is handled as usual.
    if (!rect().contains(e->position().toPoint())) {
      const QPoint global = e->globalPosition().toPoint();
      const QPoint inEdit = owner_->EditBox_->mapFromGlobal(global);
      const QPoint inButton = owner_->DropButton_->mapFromGlobal(global);
      const QSize edit = owner_->EditBox_->size(), button = owner_->DropButton_->size();
      const bool onEdit = inEdit.x() > 0 && inEdit.x() < edit.width() && inEdit.y() > 0 &&
                          inEdit.y() < edit.height();
      const bool onButton = inButton.x() >= 1 && inButton.x() < button.width() &&
                            inButton.y() >= 1 && inButton.y() < button.height();
      // With WA_NoMouseReplay set, Qt does not replay the closing click to the widget under it, so
      // the edit's or button's own toggle does not reopen the list it has just closed. DropDown
      // clears the flag again on each opening.
      setAttribute(Qt::WA_NoMouseReplay, onEdit || onButton);
    }
    QWidget::mousePressEvent(e);  // closes the popup on a click outside it
  }

 private:
  TCheckedComboBox* owner_;
};

TCheckedComboBox::TCheckedComboBox(QWidget* Parent) : QFrame(Parent) {
  CapSelectAll_ = QStringLiteral("&Select All");
  CapDeSelectAll_ = QStringLiteral("&DeSelect All");
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  // Only a start width counts: AdjustLayout then fixes the height to the font.
  resize(121, 24);

  EditBox_ = new QLineEdit(this);
  EditBox_->setReadOnly(true);
  EditBox_->setCursor(Qt::ArrowCursor);
  // The filter opens the list on a left press and swaps the edit's colour when focus enters or
  // leaves.
  EditBox_->installEventFilter(this);
  SetEditColor(BackColor_);

  DropButton_ = new TCheckComboDropButton(this);
  DropButton_->OnPress = [this] { ToggleDropDown(); };

  DropForm_ = new TCheckComboDropForm(this);
  DropForm_->setBackgroundRole(QPalette::Window);
  CheckList_ = new QListWidget(DropForm_);
  CheckList_->setFrameShape(QFrame::NoFrame);
  CheckList_->setUniformItemSizes(true);
  // The filter closes the popup on Escape.
  CheckList_->installEventFilter(this);
  QPalette listColors = CheckList_->palette();
  listColors.setColor(QPalette::Base, BackColor_);
  CheckList_->setPalette(listColors);
  connect(CheckList_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* Item) { CheckListClickCheck(Item); });

  ListMenu_ = new QMenu(CheckList_);
  SelectAllItem_ = ListMenu_->addAction(CapSelectAll_);
  DeSelectAllItem_ = ListMenu_->addAction(CapDeSelectAll_);
  connect(SelectAllItem_, &QAction::triggered, this, [this] { SelectAllClick(); });
  connect(DeSelectAllItem_, &QAction::triggered, this, [this] { DeSelectAllClick(); });
  CheckList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(CheckList_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ListMenu_->popup(CheckList_->viewport()->mapToGlobal(At)); });

  AdjustLayout();
}

TCheckedComboBox::~TCheckedComboBox() = default;

QWidget* TCheckedComboBox::DropButton() const { return DropButton_; }
QWidget* TCheckedComboBox::DropForm() const { return DropForm_; }

// ---- Ticks and text

void TCheckedComboBox::SetChecked(int Index, bool Value) { ApplyChecked(Index, Value); }

// Returns true only when the text changed; only then are the tick set, the text written and
// OnChange fired. After NoRoom the user is told, yet false is still returned, so
// CheckListClickCheck takes the on-screen tick back.
bool TCheckedComboBox::ApplyChecked(int Index, bool Value) {
  if (Index < 0 || Index >= CheckList_->count()) return false;
  // Without ticks the edit may show a text put there by SetText; it is not a list of items.
  QString text = CheckedCount_ < 1 ? QString() : EditBox_->text();
  const QString item = CheckList_->item(Index)->text();
  bool changed = false;
  if (Value) {
    // Only Added counts as a change; any other result leaves the count and the text as they were.
    const TCheckComboAdd added = CheckComboAddToText(item, text);
    if (added == TCheckComboAdd::NoRoom) {
      const QString message = QStringLiteral("There is no room for Selected");
      // A prompter that was set is used; otherwise a message box on this control's window is made
      // for this one message.
      if (Prompter_) {
        Prompter_->Message(TW_UserPrompter::Kind::Information, message);
      } else {
        MessageBoxPrompter boxes(window());
        boxes.Message(TW_UserPrompter::Kind::Information, message);
      }
    }
    changed = added == TCheckComboAdd::Added;
    if (changed) ++CheckedCount_;
  } else {
    changed = CheckComboRemoveFromText(item, text);
    if (changed) --CheckedCount_;
  }
  if (!changed) return false;
  // Set under the guard, so itemChanged does not call ApplyChecked a second time.
  SetListTick(Index, Value);
  EditBox_->setText(text);
  if (OnChange) OnChange(this);
  return true;
}

bool TCheckedComboBox::IsChecked(int Index) const {
  if (Index < 0 || Index >= CheckList_->count()) return false;
  return CheckList_->item(Index)->checkState() == Qt::Checked;
}

// The edit holds the unquoted text; QuoteStyle_ is applied only here, on reading.
QString TCheckedComboBox::GetText() const {
  return CheckComboQuotedText(EditBox_->text(), QuoteStyle_);
}

void TCheckedComboBox::SetText(const QString& Value) { EditBox_->setText(Value); }

// The guard's previous value is restored rather than cleared, so a call made while another guarded
// step runs keeps the guard up.
void TCheckedComboBox::SetListTick(int Index, bool Value) {
  const bool was = SettingTicks_;
  SettingTicks_ = true;
  CheckList_->item(Index)->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
  SettingTicks_ = was;
}

// itemChanged also fires for changes the control makes itself; those come under the guard and are
// ignored. Otherwise the row's new state goes through ApplyChecked.
void TCheckedComboBox::CheckListClickCheck(QListWidgetItem* Item) {
  if (SettingTicks_) return;
  const int index = CheckList_->row(Item);
  const bool value = Item->checkState() == Qt::Checked;
  // A tick that cannot be taken (no room, or the same text already there) must not stay on
  // the screen: the box would then disagree with the text and the count.
  if (!ApplyChecked(index, value)) SetListTick(index, !value);
}

// Ticks each unticked item under the guard and rebuilds the text from every item in list order,
// not tick order, without the room check ApplyChecked makes. OnChange fires even when every item
// was already ticked.
void TCheckedComboBox::SelectAllClick() {
  QStringList texts;
  for (int i = 0; i < CheckList_->count(); ++i) {
    if (!IsChecked(i)) SetListTick(i, true);
    texts.append(CheckList_->item(i)->text());
  }
  // Not limited in length: every item is shown.
  EditBox_->setText(texts.join(u','));
  CheckedCount_ = CheckList_->count();
  EditBox_->update();
  if (OnChange) OnChange(this);
}

// The count is cleared first; the items are unticked under the guard and the text is emptied.
// OnChange fires even when nothing was ticked.
void TCheckedComboBox::DeSelectAllClick() {
  CheckedCount_ = 0;
  for (int i = 0; i < CheckList_->count(); ++i)
    if (IsChecked(i)) SetListTick(i, false);
  EditBox_->clear();
  if (OnChange) OnChange(this);
}

// Rebuilds the rows from Items_, all unticked; the guard keeps the new rows' check states from
// reaching CheckListClickCheck. The text and the count are reset and OnChange is not fired.
void TCheckedComboBox::ItemsChanged() {
  const bool was = SettingTicks_;
  SettingTicks_ = true;
  CheckList_->clear();
  for (const QString& text : Items_) {
    auto* item = new QListWidgetItem(text, CheckList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  SettingTicks_ = was;
  EditBox_->clear();
  CheckedCount_ = 0;
}

// ---- Properties

void TCheckedComboBox::SetItems(const QStringList& Value) {
  Items_ = Value;
  if (Sorted_) Items_.sort(Qt::CaseInsensitive);
  ItemsChanged();
}

// Turning sorting off keeps the current order. Turning it on sorts and rebuilds the list, which
// drops every tick and the text.
void TCheckedComboBox::SetSorted(bool Value) {
  if (Value == Sorted_) return;
  Sorted_ = Value;
  if (Sorted_) {
    Items_.sort(Qt::CaseInsensitive);
    ItemsChanged();
  }
}

// Wrapping is on only above one column; DropDown sets each column's width through the grid size.
void TCheckedComboBox::SetColumns(int Value) {
  if (Value == Columns_) return;
  Columns_ = Value;
  // More than one column: the items run down each column in turn, as in a multi-column list.
  CheckList_->setFlow(QListView::TopToBottom);
  CheckList_->setWrapping(Columns_ > 1);
  CheckList_->setResizeMode(QListView::Adjust);
}

void TCheckedComboBox::SetDropDownLines(int Value) {
  if (Value >= 1 && Value <= 1000) DropDownLines_ = Value;
}

void TCheckedComboBox::SetBackColor(const QColor& Value) {
  BackColor_ = Value;
  SetEditColor(BackColor_);
  QPalette colors = CheckList_->palette();
  colors.setColor(QPalette::Base, BackColor_);
  CheckList_->setPalette(colors);
}

// Takes effect at once only while the edit has no focus; otherwise it applies at the next
// focus-out.
void TCheckedComboBox::SetNotFocusColor(const QColor& Value) {
  if (Value == NotFocusColor_) return;
  NotFocusColor_ = Value;
  if (!EditBox_->hasFocus()) SetEditColor(NotFocusColor_);
}

void TCheckedComboBox::SetEditColor(const QColor& Value) {
  QPalette colors = EditBox_->palette();
  colors.setColor(QPalette::Base, Value);
  EditBox_->setPalette(colors);
}

QColor TCheckedComboBox::EditColor() const { return EditBox_->palette().color(QPalette::Base); }

// ---- Drop-down

QRect TCheckedComboBox::DropFormRect(QPoint BottomLeft, int ControlWidth, int ControlHeight,
                                     int ItemHeight, int Lines, int ScreenBottom) {
  const int height = ItemHeight * Lines + 4;
  int top = BottomLeft.y();
  if (ScreenBottom - kScreenBottomMargin < BottomLeft.y() + height)
    top = BottomLeft.y() - height - ControlHeight;
  return {BottomLeft.x(), top, ControlWidth, height};
}

int TCheckedComboBox::ItemHeight() const {
  // The first row's size hint, at least 1; an empty list falls back to the font height plus 2.
  if (CheckList_->count() > 0) return std::max(1, CheckList_->sizeHintForRow(0));
  return CheckList_->fontMetrics().height() + 2;
}

void TCheckedComboBox::DropDown() {
  // The stored line count is replaced by CheckComboDropDownLines' result for the current lines,
  // columns and item count, so it can change with each opening.
  DropDownLines_ = CheckComboDropDownLines(DropDownLines_, Columns_, CheckList_->count());
  const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
  // SetCapSelectAll and SetCapDeSelectAll only store the strings; the menu picks them up here, on
  // each opening.
  SelectAllItem_->setText(CapSelectAll_);
  DeSelectAllItem_->setText(CapDeSelectAll_);
  DropForm_->setFont(font());
  const QScreen* where = screen();
  // Without a screen the bottom is 0, which makes every placement flip above the control.
  const int screenBottom = where ? where->geometry().y() + where->geometry().height() : 0;
  const QRect place =
      DropFormRect(bottomLeft, width(), height(), ItemHeight(), DropDownLines_, screenBottom);
  DropForm_->setGeometry(place);
  CheckList_->setGeometry(DropForm_->rect());
  // The Columns_ > 1 test keeps the division away from the default of 0 columns; each cell is the
  // popup's width divided by the columns, and an empty QSize gives the list back its own item
  // sizes.
  if (Columns_ > 1)
    CheckList_->setGridSize(QSize(place.width() / Columns_, ItemHeight()));
  else
    CheckList_->setGridSize(QSize());
  DropForm_->setAttribute(Qt::WA_NoMouseReplay, false);
  DropForm_->show();
  // PopupFocusReason is ignored by the edit's filter, so opening neither recolours the edit nor
  // fires OnExit.
  CheckList_->setFocus(Qt::PopupFocusReason);
}

void TCheckedComboBox::CloseUp() { DropForm_->close(); }

bool TCheckedComboBox::IsDroppedDown() const { return DropForm_->isVisible(); }

void TCheckedComboBox::ToggleDropDown() {
  if (DropForm_->isVisible())
    CloseUp();
  else
    DropDown();
}

// ---- Layout, focus and events

void TCheckedComboBox::AdjustLayout() {
  // As tall as an edit field for the control's font.
  const int h = fontMetrics().height() + 8;
  // The height is fixed only when it differs. Example: width 121 gives an edit 121-16-3 = 102 wide
  // and puts the button at x 103, 2 pixels down and 2 pixels shorter than the control.
  if (height() != h) setFixedHeight(h);
  const int editWidth = width() - kDropButtonWidth - 3;
  EditBox_->setGeometry(0, 0, editWidth, h);
  DropButton_->setGeometry(editWidth + 1, 2, kDropButtonWidth, h - 2);
}

void TCheckedComboBox::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  AdjustLayout();
}

void TCheckedComboBox::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    // A new font changes the fixed height, so the parts are laid out again.
    AdjustLayout();
    update();
  }
}

bool TCheckedComboBox::event(QEvent* e) {
  // The edit part and the button take the control's cursor (the main window shows a hand).
  if (e->type() == QEvent::CursorChange) {
    EditBox_->setCursor(cursor());
    DropButton_->setCursor(cursor());
  }
  return QFrame::event(e);
}

bool TCheckedComboBox::eventFilter(QObject* Watched, QEvent* e) {
  if (Watched == EditBox_) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        // The press still goes on to the edit; the filter only adds the toggle.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) ToggleDropDown();
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        // Opening the list or switching windows leaves the edit part the focused control of
        // this window: that is not entering or leaving it.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
        const bool in = e->type() == QEvent::FocusIn;
        // The focused edit is always white whatever BackColor_ is; leaving it restores
        // NotFocusColor_, not BackColor_.
        SetEditColor(in ? QColor(255, 255, 255) : NotFocusColor_);
        if (in && OnEnter) OnEnter(this);
        if (!in && OnExit) OnExit(this);
        break;
      }
      default:
        break;
    }
  } else if (Watched == CheckList_ && e->type() == QEvent::KeyPress) {
    // Escape is consumed after closing the popup; every other key goes on to the list.
    if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      CloseUp();
      return true;
    }
  }
  return QFrame::eventFilter(Watched, e);
}
