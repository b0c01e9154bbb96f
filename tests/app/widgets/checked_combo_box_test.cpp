#include "app/widgets/checked_combo_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/widgets/checked_combo_text.h"
#include "common/scripted_prompter.h"

namespace {

const QStringList kCaptionItems{" Name",  " Date",   " Exif Date", " Size",
                                " Title", " Author", " Comment"};

TEST(CheckComboText, AddToTextTable) {
  struct Case {
    QString item, text;
    TCheckComboAdd result;
    QString after;
  };
  const QString t250(250, u'x'), t251(251, u'x');
  const Case cases[] = {
      {"x", "", TCheckComboAdd::Added, "x"},
      {" Size", " Name", TCheckComboAdd::Added, " Name, Size"},  // each keeps its blank
      {"b", "a,b,c", TCheckComboAdd::AlreadyThere, "a,b,c"},
      {"a,b", "a,b", TCheckComboAdd::AlreadyThere, "a,b"},    // the whole text counts too
      {"A", "a", TCheckComboAdd::Added, "a,A"},               // case-sensitive
      {"abcd", t250, TCheckComboAdd::Added, t250 + ",abcd"},  // 255 characters
      {"abcd", t251, TCheckComboAdd::NoRoom, t251},           // would reach 256
      {QString(255, u'y'), "", TCheckComboAdd::NoRoom, ""},
      {QString(254, u'y'), "", TCheckComboAdd::Added, QString(254, u'y')},
  };
  for (const Case& c : cases) {
    QString text = c.text;
    EXPECT_EQ(CheckComboAddToText(c.item, text), c.result) << c.item.left(8).toStdString();
    EXPECT_EQ(text, c.after) << c.item.left(8).toStdString();
  }
}

TEST(CheckComboText, RemoveFromTextTable) {
  struct Case {
    QString item, text;
    bool removed;
    QString after;
  };
  const QString longPart(200, u'p');
  const Case cases[] = {
      {"b", "a,b,c", true, "a,c"},
      {"a", "a,b,c", true, "b,c"},
      {"c", "a,b,c", true, "a,b"},
      {"a", "a", true, ""},
      {"a", "a,a", true, "a"},  // only the first
      {" Name", " Name, Size", true, " Size"},
      {"x", "a,b", false, "a,b"},
      {"a", "", false, ""},
      {"B", "a,b", false, "a,b"},
      {"b", "ab,b", true, "ab"},  // whole parts only
      // Texts built by "Select All" may exceed 255 characters; nothing is cut.
      {"z", longPart + "," + longPart + ",z", true, longPart + "," + longPart},
      {longPart, "q," + longPart + ",r", true, "q,r"},
  };
  for (const Case& c : cases) {
    QString text = c.text;
    EXPECT_EQ(CheckComboRemoveFromText(c.item, text), c.removed) << c.item.left(8).toStdString();
    EXPECT_EQ(text, c.after) << c.item.left(8).toStdString();
  }
}

TEST(CheckComboText, ContainsPartAndQuoting) {
  EXPECT_TRUE(CheckComboContainsPart("b", "a,b"));
  EXPECT_TRUE(CheckComboContainsPart("a,b", "a,b"));
  EXPECT_FALSE(CheckComboContainsPart("a,", "a,b"));
  EXPECT_FALSE(CheckComboContainsPart("B", "a,b"));

  struct Case {
    QString text;
    TCHBQuoteStyle style;
    QString read;
  };
  const Case cases[] = {
      {"A,B", qsNone, "A,B"},
      {"A,B", qsSingle, "'A','B'"},
      {"A,B", qsDouble, "\"A\",\"B\""},
      {"A", qsSingle, "'A'"},
      {"", qsSingle, ""},
      {"", qsDouble, ""},
      {" Name, Size", qsSingle, "' Name',' Size'"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckComboQuotedText(c.text, c.style), c.read);
}

TEST(CheckComboText, DropDownLinesAndPlacement) {
  struct Lines {
    int lines, columns, count, expected;
  };
  const Lines lines[] = {
      {6, 0, 7, 6}, {6, 1, 7, 6}, {6, 2, 7, 4}, {6, 3, 7, 3}, {6, 2, 0, 1}, {6, 2, 5000, 1000},
  };
  for (const Lines& c : lines)
    EXPECT_EQ(CheckComboDropDownLines(c.lines, c.columns, c.count), c.expected)
        << c.columns << " columns, " << c.count << " items";

  // A list 8 x 20 + 4 = 164 high under a 24 high control on a screen whose bottom is at 1080.
  struct Place {
    int bottomY, expectedTop;
  };
  const Place places[] = {
      {480, 480},  // 600 pixels above the bottom: below the control
      {896, 896},  // 896 + 164 = 1060: just fits
      {897, 709},  // 897 + 164 > 1060: above the control (897 - 164 - 24)
      {1070, 882},
  };
  for (const Place& c : places) {
    const QRect r = TCheckedComboBox::DropFormRect({30, c.bottomY}, 121, 24, 20, 8, 1080);
    EXPECT_EQ(r, QRect(30, c.expectedTop, 121, 164)) << c.bottomY;
  }
}

struct ComboFixture {
  TCheckedComboBox box;
  ScriptedPrompter prompter;
  int changes = 0;
  ComboFixture() {
    box.SetPrompter(&prompter);
    box.SetItems(kCaptionItems);
    box.OnChange = [this](QObject* Sender) {
      EXPECT_EQ(Sender, &box);
      ++changes;
    };
  }
  QString Shown() const { return box.EditBox()->text(); }
};

TEST(CheckedComboBox, TicksJoinInTickingOrder) {
  ComboFixture f;
  f.box.SetChecked(3, true);  // " Size" first
  f.box.SetChecked(0, true);
  EXPECT_EQ(f.Shown(), " Size, Name");
  EXPECT_EQ(f.box.CheckedCount(), 2);
  EXPECT_TRUE(f.box.IsChecked(0));
  EXPECT_TRUE(f.box.IsChecked(3));
  EXPECT_EQ(f.changes, 2);
  f.box.SetChecked(3, false);
  EXPECT_EQ(f.Shown(), " Name");
  EXPECT_FALSE(f.box.IsChecked(3));
  f.box.SetChecked(0, true);  // already ticked: nothing changes, no event
  f.box.SetChecked(5, false);
  EXPECT_EQ(f.changes, 3);
  EXPECT_EQ(f.box.CheckedCount(), 1);

  f.box.SetChecked(7, true);  // beyond the items
  f.box.SetChecked(-1, true);
  EXPECT_FALSE(f.box.IsChecked(7));
  EXPECT_EQ(f.changes, 3);

  f.box.SetQuoteStyle(qsSingle);
  f.box.SetChecked(1, true);
  EXPECT_EQ(f.box.GetText(), "' Name',' Date'");
}

TEST(CheckedComboBox, SetTextIsReplacedByTheFirstTick) {
  ComboFixture f;
  f.box.SetText("No Captions");
  EXPECT_EQ(f.box.GetText(), "No Captions");
  EXPECT_EQ(f.changes, 0);
  f.box.SetChecked(1, true);
  EXPECT_EQ(f.Shown(), " Date");
}

TEST(CheckedComboBox, SelectAllDeSelectAllAndNewItems) {
  ComboFixture f;
  f.box.SetChecked(2, true);
  f.box.SelectAllClick();
  EXPECT_EQ(f.Shown(), kCaptionItems.join(','));  // list order, whatever was ticked before
  EXPECT_EQ(f.box.CheckedCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(f.box.IsChecked(i));
  EXPECT_EQ(f.changes, 2);
  f.box.SetChecked(6, false);  // a long text loses its last part
  EXPECT_EQ(f.Shown(), kCaptionItems.mid(0, 6).join(','));
  f.box.DeSelectAllClick();
  EXPECT_EQ(f.Shown(), "");
  EXPECT_EQ(f.box.CheckedCount(), 0);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(f.box.IsChecked(i));
  EXPECT_EQ(f.changes, 4);  // "DeSelect All" reported once

  f.box.SetChecked(0, true);
  const int before = f.changes;
  f.box.SetItems({"b", "A", "c"});  // a new list: nothing ticked, empty, not reported
  EXPECT_EQ(f.Shown(), "");
  EXPECT_EQ(f.box.CheckedCount(), 0);
  EXPECT_FALSE(f.box.IsChecked(0));
  f.box.SetSorted(true);
  EXPECT_EQ(f.box.Items(), QStringList({"A", "b", "c"}));
  EXPECT_EQ(f.box.CheckList()->item(0)->text(), "A");
  EXPECT_EQ(f.changes, before);
}

// The user toggles item Row in the open list with the space bar.
void UserToggles(TCheckedComboBox& Box, int Row) {
  Box.CheckList()->setCurrentRow(Row);
  QTest::keyClick(Box.CheckList(), Qt::Key_Space);
}

TEST(CheckedComboBox, UserTickThatCannotBeTakenIsUndone) {
  ComboFixture f;
  f.box.SetItems({QString(200, u'a'), QString(60, u'b'), "c", "c"});
  f.box.DropDown();
  UserToggles(f.box, 0);
  EXPECT_TRUE(f.box.IsChecked(0));
  EXPECT_EQ(f.box.CheckedCount(), 1);
  UserToggles(f.box, 1);  // 200 + 60 + 1 >= 256
  ASSERT_EQ(f.prompter.messages, QStringList{"There is no room for Selected"});
  EXPECT_FALSE(f.box.IsChecked(1));  // the box agrees with the text again
  EXPECT_EQ(f.Shown(), QString(200, u'a'));
  EXPECT_EQ(f.box.CheckedCount(), 1);
  EXPECT_EQ(f.changes, 1);

  UserToggles(f.box, 2);
  UserToggles(f.box, 3);  // the same text a second time is not taken
  EXPECT_TRUE(f.box.IsChecked(2));
  EXPECT_FALSE(f.box.IsChecked(3));
  EXPECT_EQ(f.Shown(), QString(200, u'a') + ",c");
  UserToggles(f.box, 0);  // and clearing by the user works
  EXPECT_EQ(f.Shown(), "c");
  EXPECT_EQ(f.box.CheckedCount(), 1);
  EXPECT_EQ(f.changes, 3);
  f.box.CloseUp();
}

TEST(CheckedComboBox, DropDownGeometryAndClosing) {
  QWidget host;
  const QRect screen = host.screen()->geometry();
  host.setGeometry(screen.x() + 10, screen.y() + 10, 300, 60);
  auto* box = new TCheckedComboBox(&host);
  box->move(5, 5);
  box->SetItems(kCaptionItems);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  box->SetColumns(2);
  box->DropDown();
  EXPECT_EQ(box->DropDownLines(), 4);  // 7 items in 2 columns
  const QRect below = box->DropForm()->geometry();
  EXPECT_EQ(below.topLeft(), box->mapToGlobal(QPoint(0, box->height())));
  EXPECT_EQ(below.width(), box->width());
  EXPECT_EQ(below.height(), box->CheckList()->sizeHintForRow(0) * 4 + 4);
  EXPECT_EQ(box->ListMenu()->actions()[0]->text(), "&Select All");
  EXPECT_EQ(box->ListMenu()->actions()[1]->text(), "&DeSelect All");
  QTest::keyClick(box->CheckList(), Qt::Key_Escape);
  EXPECT_FALSE(box->IsDroppedDown());

  // Near the bottom of the screen the list opens above the control.
  host.move(screen.x() + 10, screen.bottom() - 80);
  box->SetColumns(0);
  box->DropDown();
  const QRect above = box->DropForm()->geometry();
  EXPECT_EQ(above.bottom() + 1, box->mapToGlobal(QPoint(0, 0)).y());
  box->CloseUp();

  box->SetDropDownLines(0);  // out of range: ignored
  box->SetDropDownLines(1001);
  EXPECT_EQ(box->DropDownLines(), 4);
}

TEST(CheckedComboBox, ClickOnTheOpenControlClosesTheListForGood) {
  QWidget host;
  auto* box = new TCheckedComboBox(&host);
  box->SetItems(kCaptionItems);
  host.resize(300, 60);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  QTest::mouseClick(box->DropButton(), Qt::LeftButton);
  EXPECT_TRUE(box->IsDroppedDown());
  QTest::mouseClick(box->DropButton(), Qt::LeftButton);  // toggles
  EXPECT_FALSE(box->IsDroppedDown());
  QTest::mouseClick(box->EditBox(), Qt::LeftButton, {}, {10, 5});
  EXPECT_TRUE(box->IsDroppedDown());

  // The open list receives the press outside it. On the button it closes the list and keeps
  // the press from reaching the button (which would open it again); elsewhere the press goes
  // on to its target.
  QWidget* form = box->DropForm();
  const QPoint onButton = box->DropButton()->mapToGlobal(QPoint(5, 5));
  QTest::mousePress(form, Qt::LeftButton, {}, form->mapFromGlobal(onButton));
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_TRUE(form->testAttribute(Qt::WA_NoMouseReplay));
  QTest::mouseRelease(form, Qt::LeftButton, {}, form->mapFromGlobal(onButton));

  box->DropDown();
  EXPECT_FALSE(form->testAttribute(Qt::WA_NoMouseReplay));
  const QPoint elsewhere = host.mapToGlobal(QPoint(250, 50));
  QTest::mousePress(form, Qt::LeftButton, {}, form->mapFromGlobal(elsewhere));
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_FALSE(form->testAttribute(Qt::WA_NoMouseReplay));
  QTest::mouseRelease(form, Qt::LeftButton, {}, form->mapFromGlobal(elsewhere));
}

// The same through the window system's event path, where the open list really takes the press.
// (Qt on X11 and offscreen does not pass the closing press on to the widget under the mouse at
// all; where a platform does, the attribute above keeps it from reopening the list.)
TEST(CheckedComboBox, PressOnTheButtonThroughTheWindowSystemLeavesTheListClosed) {
  QWidget host;
  auto* box = new TCheckedComboBox(&host);
  box->SetItems(kCaptionItems);
  auto* other = new QLineEdit(&host);
  other->setGeometry(0, 100, 100, 24);
  host.resize(300, 200);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QWindow* window = host.windowHandle();
  const QPoint onButton = box->DropButton()->mapTo(&host, QPoint(5, 5));
  const QPoint onEdit = box->EditBox()->mapTo(&host, QPoint(10, 5));

  for (const QPoint& at : {onButton, onEdit}) {
    box->DropDown();
    ASSERT_TRUE(box->IsDroppedDown());
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_FALSE(box->IsDroppedDown()) << at.x() << "," << at.y();
  }
  box->DropDown();  // elsewhere
  QTest::mouseClick(window, Qt::LeftButton, {}, other->geometry().center());
  QApplication::processEvents();
  EXPECT_FALSE(box->IsDroppedDown());
}

TEST(CheckedComboBox, LayoutFollowsTheFont) {
  TCheckedComboBox box;
  box.resize(200, 10);
  box.show();
  const int h = box.fontMetrics().height() + 8;
  EXPECT_EQ(box.height(), h);
  EXPECT_EQ(box.EditBox()->geometry(), QRect(0, 0, 200 - 19, h));
  EXPECT_EQ(box.DropButton()->geometry(), QRect(182, 2, 16, h - 2));
  QFont big = box.font();
  big.setPixelSize(30);
  box.setFont(big);
  EXPECT_EQ(box.height(), QFontMetrics(big).height() + 8);
}

TEST(CheckedComboBox, ColoursAndFocusEvents) {
  QWidget host;
  auto* box = new TCheckedComboBox(&host);
  auto* other = new QLineEdit(&host);
  other->move(0, 40);
  host.show();
  host.activateWindow();  // focus events need the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  other->setFocus(Qt::TabFocusReason);
  const QColor yellow(255, 255, 200), grey(230, 230, 230), white(255, 255, 255);
  box->SetBackColor(yellow);  // the edit part and the list
  EXPECT_EQ(box->EditColor(), yellow);
  EXPECT_EQ(box->CheckList()->palette().color(QPalette::Base), yellow);
  box->SetNotFocusColor(grey);
  EXPECT_EQ(box->EditColor(), grey);
  int enters = 0, exits = 0;
  box->OnEnter = [&enters](QObject*) { ++enters; };
  box->OnExit = [&exits](QObject*) { ++exits; };
  box->EditBox()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(box->EditColor(), white);
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(box->EditColor(), grey);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
}

}  // namespace
