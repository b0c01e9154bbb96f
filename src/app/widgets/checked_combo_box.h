#pragma once
// TCheckedComboBox: looks like a drop-down list but lets the user tick several items. A
// read-only edit shows the ticked items' texts joined by "," in the order they were ticked; the
// button beside it opens a borderless list with check boxes, whose context menu ticks or clears
// all items at once. The main window chooses the thumbnail caption lines with one.
#include <QColor>
#include <QFrame>
#include <QRect>
#include <QStringList>
#include <functional>

#include "app/widgets/checked_combo_text.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TW_UserPrompter;
class TCheckComboDropButton;
class TCheckComboDropForm;

class TCheckedComboBox : public QFrame {
 public:
  explicit TCheckedComboBox(QWidget* Parent = nullptr);
  ~TCheckedComboBox() override;

  // ---- Events: a change of the ticks (by the user or SetChecked), entering and leaving the
  // edit part.
  std::function<void(QObject* Sender)> OnChange;
  std::function<void(QObject* Sender)> OnEnter;
  std::function<void(QObject* Sender)> OnExit;

  // How "There is no room for Selected" is told; a message box on the window when unset.
  void SetPrompter(TW_UserPrompter* Prompter) { Prompter_ = Prompter; }

  // Ticks or clears the item at Index, keeping the text and the count in step; OnChange when
  // something changed. An index outside the items does nothing.
  void SetChecked(int Index, bool Value);
  // The tick of the item at Index; false outside the items.
  bool IsChecked(int Index) const;
  // The edit part's text, quoted per QuoteStyle.
  QString GetText() const;
  // Shows Value in the edit part without touching the ticks or the count; the next tick
  // replaces it.
  void SetText(const QString& Value);
  void DropDown();
  void CloseUp();
  bool IsDroppedDown() const;

  // ---- Properties
  const QStringList& Items() const { return Items_; }
  void SetItems(const QStringList& Value);  // a new list: all unticked, text empty, no OnChange
  bool Sorted() const { return Sorted_; }
  void SetSorted(bool Value);
  TCHBQuoteStyle QuoteStyle() const { return QuoteStyle_; }
  void SetQuoteStyle(TCHBQuoteStyle Value) { QuoteStyle_ = Value; }
  int CheckedCount() const { return CheckedCount_; }
  int Columns() const { return Columns_; }
  void SetColumns(int Value);
  int DropDownLines() const { return DropDownLines_; }
  void SetDropDownLines(int Value);  // only 1..1000; other values are ignored
  QColor BackColor() const { return BackColor_; }
  void SetBackColor(const QColor& Value);  // the edit part and the list
  QColor NotFocusColor() const { return NotFocusColor_; }
  void SetNotFocusColor(const QColor& Value);  // the edit part while it has no focus
  QString CapSelectAll() const { return CapSelectAll_; }
  void SetCapSelectAll(const QString& Value) { CapSelectAll_ = Value; }
  QString CapDeSelectAll() const { return CapDeSelectAll_; }
  void SetCapDeSelectAll(const QString& Value) { CapDeSelectAll_ = Value; }

  // The drop-down's screen rectangle for a control whose bottom-left corner is at BottomLeft:
  // below the control, or above it when it would come within 20 pixels of the screen's bottom.
  static QRect DropFormRect(QPoint BottomLeft, int ControlWidth, int ControlHeight, int ItemHeight,
                            int Lines, int ScreenBottom);

  // The popup menu's two commands (also reachable for tests).
  void SelectAllClick();
  void DeSelectAllClick();

  // Parts, for the window that hosts the control and for tests.
  QLineEdit* EditBox() const { return EditBox_; }
  QColor EditColor() const;  // the edit part's background
  QWidget* DropButton() const;
  QWidget* DropForm() const;
  QListWidget* CheckList() const { return CheckList_; }
  QMenu* ListMenu() const { return ListMenu_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  friend class TCheckComboDropForm;
  bool ApplyChecked(int Index, bool Value);  // true when the tick was taken
  void AdjustLayout();
  void ToggleDropDown();
  void ItemsChanged();
  void CheckListClickCheck(QListWidgetItem* Item);
  void SetListTick(int Index, bool Value);  // without reporting it as the user's click
  void SetEditColor(const QColor& Value);
  int ItemHeight() const;

  TW_UserPrompter* Prompter_ = nullptr;
  QColor BackColor_{255, 255, 255};
  QColor NotFocusColor_{255, 255, 255};
  QString CapSelectAll_;
  QString CapDeSelectAll_;
  QLineEdit* EditBox_ = nullptr;
  TCheckComboDropButton* DropButton_ = nullptr;
  QStringList Items_;
  TCheckComboDropForm* DropForm_ = nullptr;
  QListWidget* CheckList_ = nullptr;
  QMenu* ListMenu_ = nullptr;
  QAction* SelectAllItem_ = nullptr;
  QAction* DeSelectAllItem_ = nullptr;
  bool Sorted_ = false;
  TCHBQuoteStyle QuoteStyle_ = qsNone;
  int CheckedCount_ = 0;
  int Columns_ = 0;
  int DropDownLines_ = 6;
  bool SettingTicks_ = false;  // ticks set by the control, not clicked by the user
};
