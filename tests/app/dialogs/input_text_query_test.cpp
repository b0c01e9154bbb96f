#include "app/dialogs/input_text_query.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

constexpr int kKeep = TInputQueryModalHandler::KeepCoordinate;

TEST(InputQueryPlacement, CoordinateTable) {
  struct Case {
    int requested;
    std::uint8_t placement;
    int dialog, area, current, expected;
  };
  const Case cases[] = {
      {100, 0, 188, 800, 5, 100},  // top-left corner on the point
      {700, 0, 188, 800, 5, 612},  // near the right edge: pushed left until it fits
      {-50, 0, 188, 800, 5, 0},    // a negative point: placed at 0
      {400, 1, 188, 800, 5, 306},  // centred on the point
      {400, 1, 187, 800, 5, 307},  // half of an odd extent rounds down
      {50, 1, 188, 800, 5, 0},     // centred left of the area: held at 0
      {400, 2, 188, 800, 5, 212},  // bottom-right corner on the point
      {400, 7, 188, 800, 5, 400},  // an unknown placement acts as 0
      {10, 0, 900, 800, 5, 0},     // wider than the area: 0 wins
      {kKeep, 2, 188, 800, 5, 5},  // the coordinate is left where it is
      {kKeep, 0, 900, 800, -40, -40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputQueryPlacedCoordinate(c.requested, c.placement, c.dialog, c.area, c.current),
              c.expected)
        << "requested " << c.requested << " placement " << int(c.placement) << " dialog "
        << c.dialog;
  }
}

TEST(InputQueryPlacement, UsableAreaFollowsTheMaximisedMainWindow) {
  EXPECT_EQ(InputQueryUsableArea(true, {1000, 700}, {1920, 1080}), QSize(1000, 690));
  EXPECT_EQ(InputQueryUsableArea(false, {1000, 700}, {1920, 1080}), QSize(1920, 1020));
}

// Runs Action on the query's dialog once its modal loop runs.
void OnDialog(const std::function<void(TFormInputQuery_EditText&)>& Action) {
  QTimer::singleShot(0, [Action] {
    auto* dialog = dynamic_cast<TFormInputQuery_EditText*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Action(*dialog);
  });
}

TEST(InputTextQuery, OkReturnsTheEnteredTextEvenWhenEmpty) {
  TInputTextQueryOptions options{"old", "New preset", "Name:"};
  OnDialog([](TFormInputQuery_EditText& d) {
    EXPECT_EQ(d.windowTitle(), "New preset");
    EXPECT_EQ(d.Label1->text(), "Name:");
    EXPECT_EQ(d.Edit_Text->text(), "old");
    EXPECT_TRUE(d.testAttribute(Qt::WA_WState_Visible));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    d.Edit_Text->clear();
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
  });
  EXPECT_TRUE(InputTextQuery(options, {kKeep, kKeep}, 0, nullptr));
  EXPECT_EQ(options.Value, "");

  options.Value = "x";
  OnDialog([](TFormInputQuery_EditText& d) {
    QTest::keyClicks(d.Edit_Text, "Holiday");  // the proposed text is selected: typing replaces it
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
  });
  EXPECT_TRUE(InputTextQuery(options, {kKeep, kKeep}, 0, nullptr));
  EXPECT_EQ(options.Value, "Holiday");
}

// Keys as the user's keyboard delivers them: to the dialog's window, which hands each one to
// whatever has the focus.
void Press(TFormInputQuery_EditText& d, const QString& Keys) {
  for (QChar c : Keys) {
    if (c == u'\r' || c == u'\x1b')
      QTest::keyClick(d.windowHandle(), c == u'\r' ? Qt::Key_Return : Qt::Key_Escape);
    else
      QTest::keyClick(d.windowHandle(), char(c.unicode()));
  }
}

TEST(InputTextQuery, KeysGoToTheSelectedTextReturnAcceptsEscAndClosingCancel) {
  struct Case {
    const char* keys;  // "\r" Return, "\x1b" Esc
    bool close;        // then the window is closed (its title bar's button)
    bool accepted;
    QString value;
  };
  const Case cases[] = {
      {" ", false, false, "NewPreset"},  // a blank is text, never a press of "Ok"
      {" trip\r", false, true, " trip"},
      {"\r", false, true, "NewPreset"},
      {"x\x1b", false, false, "NewPreset"},
      {"x", true, false, "NewPreset"},
  };
  for (const Case& c : cases) {
    TInputTextQueryOptions options{"NewPreset", "Enter Name", ""};
    bool stillOpen = false;
    OnDialog([&](TFormInputQuery_EditText& d) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      EXPECT_EQ(QApplication::focusWidget(), d.Edit_Text);
      EXPECT_EQ(d.Edit_Text->selectedText(), "NewPreset");
      Press(d, QString::fromLatin1(c.keys));
      stillOpen = d.isVisible();
      if (stillOpen) {
        EXPECT_EQ(d.Edit_Text->text(), QString::fromLatin1(c.keys));
        d.close();
      }
    });
    EXPECT_EQ(InputTextQuery(options, {kKeep, kKeep}, 0, nullptr), c.accepted) << c.keys;
    EXPECT_EQ(options.Value, c.value) << c.keys;
    EXPECT_EQ(stillOpen, !c.accepted && !QByteArray(c.keys).contains('\x1b')) << c.keys;
  }
}

TEST(InputTextQuery, DialogIsPlacedOnTheScreenAtTheRequestedPoint) {
  // The window frame counts: the whole window is kept on the screen.
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  struct Case {
    QPoint point;
    std::uint8_t placement;
    std::function<QPoint(QSize frame)> expected;
  };
  const Case cases[] = {
      {{screen.width() - 10, 20},
       0,
       [&](QSize f) { return QPoint(screen.width() - f.width(), 20); }},
      {{-30, -30}, 0, [](QSize) { return QPoint(0, 0); }},
      {{300, 200}, 2, [](QSize f) { return QPoint(300 - f.width(), 200 - f.height()); }},
      {{300, 5000},
       1,
       [&](QSize f) { return QPoint(300 - f.width() / 2, screen.height() - 60 - f.height()); }},
  };
  for (const Case& c : cases) {
    TInputTextQueryOptions options;
    QPoint placed;
    QSize frame;
    OnDialog([&](TFormInputQuery_EditText& d) {
      placed = d.frameGeometry().topLeft();
      frame = d.frameGeometry().size();
      EXPECT_EQ(d.size(), QSize(188, 86));
      d.close();
    });
    InputTextQuery(options, c.point, c.placement, nullptr);
    EXPECT_EQ(placed, c.expected(frame)) << c.point.x() << "," << c.point.y();
  }
}

TEST(InputTextQuery, MaximisedMainWindowHoldsTheDialog) {
  QWidget main;
  main.resize(400, 300);
  main.setWindowState(Qt::WindowMaximized);  // the state counts, not the screen it fills
  ASSERT_TRUE(main.isMaximized());
  const QSize mainFrame = main.frameGeometry().size();
  TInputTextQueryOptions options;
  QRect placed;
  OnDialog([&placed](TFormInputQuery_EditText& d) {
    placed = d.frameGeometry();
    d.close();
  });
  InputTextQuery(options, {5000, 5000}, 0, &main);
  EXPECT_EQ(placed.topLeft(), QPoint(mainFrame.width() - placed.width(),
                                     mainFrame.height() - 10 - placed.height()));
}

}  // namespace
