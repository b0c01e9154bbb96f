// The confirmation before an import and the question before its undo, driven as a user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "../import/import_planning_fixture.h"
#include "app/dialogs/confirm_dialog.h"
#include "app/dialogs/fresh_input_gate.h"
#include "app/dialogs/undo_dialog.h"
#include "common/spin_until.h"

namespace {

// ConfirmImport opens with the observer's subject "Trip" in the edit field. The subject it stores
// afterwards changes only when the dialog is confirmed, and a '/' typed into it comes back as '$'
// ("a/b" becomes "a$b").
TEST(ConfirmDialog, ShowsTheLinesAndTheSubjectAndStoresAnEditedSubjectOnlyOnConfirm) {
  struct Case {
    const char* name;
    const char* typed;  // replaces the subject; null leaves it
    bool confirm;
    const char* subjectAfter;
  };
  const Case cases[] = {
      {"confirmed as it is", nullptr, true, "Trip"},
      {"changed and confirmed", "Beach", true, "Beach"},
      {"changed and cancelled", "Beach", false, "Trip"},
      {"emptied and confirmed", "", true, ""},
      {"a separator is made safe", "a/b", true, "a$b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportPlanningFixture f;
    f.observer.SetFolderSubject(QStringLiteral("Trip"));
    // The empty line is in the list so the test shows that blank lines reach the memo, joined by
    // '\n'.
    const QStringList lines = {" You will MOVE 2 (of 3) files", "", "1 folders will be created under: "};
    QString memo, shownSubject, title;
    // Starts true, so a callback that never ran fails every row that expects the label hidden.
    bool missingShown = true;
    // The last argument runs the dialog. It gets the built dialog, drives its widgets, and returns
    // its result code, which ConfirmImport turns into its boolean answer.
    const bool result = ConfirmImport(f.observer, lines, nullptr, [&](QDialog& d) {
      auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
      title = dialog.windowTitle();
      memo = dialog.Memo1->toPlainText();
      shownSubject = dialog.Edit1->text();
      if (c.typed) {
        // Select-all plus Delete empties the field through key events. The "emptied" row therefore
        // sends edits even though it types nothing.
        dialog.Edit1->selectAll();
        QTest::keyClick(dialog.Edit1, Qt::Key_Delete);
        QTest::keyClicks(dialog.Edit1, QString::fromUtf8(c.typed));
      }
      // Read after the typing, so the label reflects the final text.
      missingShown = !dialog.Label_SubjectMissing->isHidden();
      // Button_Undo is the button labelled CONFIRM (see the next test). btn_Close is Cancel.
      QTest::mouseClick(c.confirm ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
      return dialog.result();
    });
    EXPECT_EQ(result, c.confirm);
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(memo, lines.join('\n'));
    EXPECT_EQ(shownSubject, "Trip");
    // c.typed && !*c.typed is true only for the "emptied and confirmed" row.
    EXPECT_EQ(missingShown, c.typed && !*c.typed) << "\"[Missing]\" shows exactly while empty";
    EXPECT_EQ(f.observer.GetFolderSubject(), QString::fromUtf8(c.subjectAfter));
  }
}

TEST(ConfirmDialog, CarriesTheTextsOfItsForm) {
  TTW_ConfirmDLG_form dialog;
  EXPECT_EQ(dialog.objectName(), "TW_ConfirmDLG_form");
  EXPECT_EQ(dialog.Label1->text(), "Please also check the Folders SUBJECT:");
  EXPECT_EQ(dialog.Label_SubjectMissing->text(), "[Missing]");
  EXPECT_EQ(dialog.Button_Undo->text(), "CONFIRM");
  EXPECT_EQ(dialog.btn_Close->text(), "Cancel");
  EXPECT_TRUE(dialog.Memo1->isReadOnly());
  EXPECT_TRUE(dialog.Edit1->font().bold());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  // The heading has no member of its own, so it is found by its object name.
  const auto* heading = dialog.findChild<QLabel*>("Label_Heading");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text(), "Please Confirm before Proceeding..");
}

// Every way out is tried. Undo answers true, while Cancel and Esc answer false. The dialog lists
// the target paths in order and has a fixed size of 363 by 393.
TEST(UndoDialog, ListsTheNewPathsAndAnswersByItsButtons) {
  struct Case {
    const char* name;
    int action;  // 0 Undo, 1 Cancel, 2 Esc
    bool result;
  };
  const Case cases[] = {{"Undo", 0, true}, {"Cancel", 1, false}, {"Esc", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList targets = {"/dest/2009/x_001.jpg", "/dest/2010/x_002.jpg"};
    QStringList listed;
    QString title;
    QSize size;
    const bool result = AskUndoImport(targets, nullptr, [&](QDialog& d) {
      auto& dialog = static_cast<TTW_UndoDLG_form&>(d);
      title = dialog.windowTitle();
      size = dialog.size();
      for (int i = 0; i < dialog.ListBox1->count(); ++i) listed << dialog.ListBox1->item(i)->text();
      EXPECT_EQ(dialog.Button_Undo->text().remove(u'&'), "Undo");  // "&Undo": Alt+U presses it
      EXPECT_EQ(dialog.btn_Close->text(), "Cancel");
      if (c.action == 2) {
        // Esc is sent to the shown dialog, and must reject it just like Cancel.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
      } else {
        QTest::mouseClick(c.action == 0 ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
      }
      return dialog.result();
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(listed, targets);
    EXPECT_EQ(title, "Undo Import");
    EXPECT_EQ(size, QSize(363, 393));
  }
}

// ---- Only input given after the dialog was shown answers it

constexpr std::uint32_t kShownAt = 1000;    // the input clock when the dialog has been shown
constexpr quint32 kReturnCode = 36;         // the X key code of Return
// A key code other than Return. It shows that holding some other key at the show does not block
// Return.
constexpr quint32 kOtherCode = 50;

// One input event, stamped on the input clock.
struct Input {
  // Return down and up on the keyboard, and a left-button press and release on CONFIRM.
  enum Kind { ReturnPress, ReturnRelease, ConfirmPress, ConfirmRelease } kind;
  std::uint32_t stamp;
  // Marks a key event as a repeat of a held key, as the keyboard sets it.
  bool autoRepeat = false;
};

// Delivers a real event synchronously, stamped with In.stamp. The gate therefore judges the stamp
// given, not the current time.
void Send(TTW_ConfirmDLG_form& Dialog, const Input& In) {
  if (In.kind == Input::ReturnPress || In.kind == Input::ReturnRelease) {
    const QEvent::Type type = In.kind == Input::ReturnPress ? QEvent::KeyPress : QEvent::KeyRelease;
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, kReturnCode, 0xff0d, 0, QStringLiteral("\r"),
                  In.autoRepeat);
    key.setTimestamp(In.stamp);
    // Key events go where the keyboard would send them: the focused widget, or the dialog if
    // nothing has focus.
    QWidget* target = Dialog.focusWidget() ? Dialog.focusWidget() : &Dialog;
    QCoreApplication::sendEvent(target, &key);
    return;
  }
  const bool press = In.kind == Input::ConfirmPress;
  // The click lands at the centre of CONFIRM, in the button's own coordinates. Its global position
  // is mapped from the same point.
  const QPointF at = QRectF(Dialog.Button_Undo->rect()).center();
  QMouseEvent mouse(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                    Dialog.Button_Undo->mapToGlobal(at), Qt::LeftButton,
                    press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  mouse.setTimestamp(In.stamp);
  QCoreApplication::sendEvent(Dialog.Button_Undo, &mouse);
}

// The confirmation run behind Gate: TypedAhead is handled before the gate opens (typed while the
// window was busy); once it is open, having read the moment ShownAt, AfterShow gives the rest.
// Whether that confirmed the dialog, and whether the dialog was still open after it (it is then
// closed with its cancel button).
struct GatedRun {
  bool confirmed = false;
  bool stillOpen = false;
};

// The steps are queued on a zero-delay timer, so they run inside exec()'s modal loop after the
// dialog is shown. Typed-ahead input is sent while the gate is still shut. The lambda then waits
// up to 5000 ms for the gate to open or the dialog to close, checks the shown moment, and runs
// AfterShow.
GatedRun RunBehindGate(TTW_ConfirmDLG_form& Dialog, const TW_FreshInputGate& Gate,
                       const std::vector<Input>& TypedAhead,
                       std::optional<std::uint32_t> ShownAt, const std::function<void()>& AfterShow) {
  GatedRun run;
  // Every path through this lambda leaves the dialog closed: by the input itself, by the failure
  // path, or by the cancel at its end. Closing the dialog is what lets exec() below return.
  QTimer::singleShot(0, &Dialog, [&] {
    EXPECT_FALSE(Gate.IsOpen());
    for (const Input& in : TypedAhead) Send(Dialog, in);
    if (!SpinUntil([&] { return Gate.IsOpen() || !Dialog.isVisible(); }, 5000)) {
      ADD_FAILURE() << "the gate never opened";
      Dialog.btn_CloseClick();
      return;
    }
    // Typed-ahead input that accepted the dialog has already closed it. In that case confirmed
    // comes out true and the row fails on its expectation.
    if (!Dialog.isVisible()) return;
    EXPECT_EQ(Gate.ShownAt(), ShownAt);
    AfterShow();
    run.stillOpen = Dialog.isVisible();
    // stillOpen is read before cancelling, so the record shows whether the input itself closed the
    // dialog.
    if (run.stillOpen) Dialog.btn_CloseClick();
  });
  // Only a confirm before the cancel yields Accepted.
  run.confirmed = Dialog.exec() == QDialog::Accepted;
  return run;
}

// The input clock reports the show at kShownAt. Only input stamped at least kTW_ReactionMs later
// counts, so a press at kShownAt + kTW_ReactionMs - 1 is dropped and one at kShownAt +
// kTW_ReactionMs confirms. Auto-repeats never count. A key or button held at the show counts only
// after a release is seen and a later press follows. A release and a press with the same stamp are
// read as a repeat.
TEST(FreshInputGate, TheConfirmationTakesOnlyInputGivenAfterItWasShown) {
  struct Case {
    const char* name;
    std::vector<Input> typedAhead;  // queued before the dialog shows
    std::vector<Input> afterShow;   // given once it shows
    QSet<std::uint32_t> keysHeld;   // at the moment of the show
    Qt::MouseButtons buttonsHeld;
    bool confirmed;
  };
  using I = Input;
  const Case cases[] = {
      {"Return typed ahead", {{I::ReturnPress, 999}, {I::ReturnRelease, 999}}, {}, {}, {}, false},
      {"Return typed ahead, stamped late, handled before the show",
       {{I::ReturnPress, 5000}}, {}, {}, {}, false},
      {"Return in the very millisecond of the show", {}, {{I::ReturnPress, kShownAt}}, {}, {}, false},
      {"Return sooner after the show than anyone reads it",
       {}, {{I::ReturnPress, kShownAt + kTW_ReactionMs - 1}}, {}, {}, false},
      {"Return pressed after the show", {}, {{I::ReturnPress, kShownAt + kTW_ReactionMs}}, {}, {}, true},
      {"Return held down: its repeats", {}, {{I::ReturnPress, 1400, true}}, {}, {}, false},
      {"Return held since before the show", {}, {{I::ReturnPress, 1400}}, {kReturnCode}, {}, false},
      {"Return held since before: X repeats it as a release and a press stamped alike",
       {},
       {{I::ReturnRelease, 1400}, {I::ReturnPress, 1400}, {I::ReturnRelease, 1440},
        {I::ReturnPress, 1440}},
       {kReturnCode},
       {},
       false},
      {"Return held since before, released, pressed again",
       {},
       {{I::ReturnPress, 1400}, {I::ReturnRelease, 1500}, {I::ReturnPress, 1600}},
       {kReturnCode},
       {},
       true},
      {"Return held since before, released at once, pressed again later",
       {},
       {{I::ReturnRelease, kShownAt + 30}, {I::ReturnPress, 1300}},
       {kReturnCode},
       {},
       true},
      {"another key held does not matter", {}, {{I::ReturnPress, 1300}}, {kOtherCode}, {}, true},
      {"a click on CONFIRM queued before the show",
       {{I::ConfirmPress, 990}, {I::ConfirmRelease, 995}}, {}, {}, {}, false},
      {"a click on CONFIRM pressed before, released after the show",
       {}, {{I::ConfirmPress, 990}, {I::ConfirmRelease, 1300}}, {}, {}, false},
      {"a button held since before the show, released on CONFIRM",
       {}, {{I::ConfirmRelease, 1300}}, {}, Qt::LeftButton, false},
      {"a click on CONFIRM after the show", {}, {{I::ConfirmPress, 1300}, {I::ConfirmRelease, 1310}},
       {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTW_ConfirmDLG_form dialog;
    // The reader answers at once. Its moment carries kShownAt and whatever keys and buttons the
    // row holds down, which opens the gate.
    TW_FreshInputGate gate(dialog, [&](QObject*, const tw::InputMomentReply& Reply) {
      tw::InputMoment moment;
      moment.Time = kShownAt;
      moment.KeysDown = c.keysHeld;
      moment.ButtonsDown = c.buttonsHeld;
      Reply(moment);
    });
    const GatedRun run = RunBehindGate(dialog, gate, c.typedAhead, kShownAt, [&] {
      for (const Input& in : c.afterShow) Send(dialog, in);
    });
    EXPECT_EQ(run.confirmed, c.confirmed);
    EXPECT_EQ(run.stillOpen, !c.confirmed) << "input that does not confirm leaves the dialog open";
  }
}

// The reader replies with no moment, so there are no stamps to compare. The third argument is the
// program's clock, which the test moves by hand before each delivery.
TEST(FreshInputGate, WithoutAnInputClockOnlyInputDeliveredAfterTheReactionTimeAnswers) {
  // No clock to compare the stamps with: what counts is when each event is delivered, on the
  // program's own clock (milliseconds after the gate opened), and whether the gate saw the
  // press that goes with a release.
  struct Delivered {
    Input input;
    qint64 at;
  };
  struct Case {
    const char* name;
    std::vector<Input> typedAhead;     // handled before the gate opens
    std::vector<Delivered> afterShow;  // handed over once it is open
    bool confirmed;
  };
  using I = Input;
  const Case cases[] = {
      {"Return typed ahead", {{I::ReturnPress, 0}, {I::ReturnRelease, 0}}, {}, false},
      {"Return typed ahead, handed over as the gate opens",
       {}, {{{I::ReturnPress, 0}, 0}, {{I::ReturnRelease, 0}, 1}}, false},
      {"Return sooner after the opening than anyone reads it",
       {}, {{{I::ReturnPress, 0}, kTW_ReactionMs - 1}}, false},
      {"Return pressed after the reaction time", {}, {{{I::ReturnPress, 0}, kTW_ReactionMs}}, true},
      {"Return held down: its repeats", {}, {{{I::ReturnPress, 0, true}, 500}}, false},
      {"Return held through the opening: only its repeats and its release arrive",
       {},
       {{{I::ReturnRelease, 0, true}, 300}, {{I::ReturnPress, 0, true}, 300},
        {{I::ReturnRelease, 0}, 900}},
       false},
      {"Return typed ahead and handed over slowly: its release after the reaction time",
       {}, {{{I::ReturnPress, 0}, 50}, {{I::ReturnRelease, 0}, 250}}, false},
      {"Return held through the opening, repeated as plain presses",
       {},
       {{{I::ReturnPress, 0}, 100}, {{I::ReturnPress, 0}, 300}, {{I::ReturnPress, 0}, 340}},
       false},
      {"Return held through the opening: unflagged repeats, a release and a press stamped alike",
       {},
       {{{I::ReturnRelease, 7300}, 300}, {{I::ReturnPress, 7300}, 301},
        {{I::ReturnRelease, 7340}, 340}, {{I::ReturnPress, 7340}, 341}},
       false},
      {"Return released, pressed again later: a new press",
       {}, {{{I::ReturnRelease, 7300}, 300}, {{I::ReturnPress, 7400}, 400}}, true},
      {"Return typed ahead, released, pressed again after the reaction time",
       {},
       {{{I::ReturnPress, 0}, 100}, {{I::ReturnRelease, 0}, 150}, {{I::ReturnPress, 0}, 400}},
       true},
      {"a click on CONFIRM pressed too soon, released later",
       {}, {{{I::ConfirmPress, 0}, 100}, {{I::ConfirmRelease, 0}, 300}}, false},
      {"a click on CONFIRM whose press never reached the dialog",
       {}, {{{I::ConfirmRelease, 0}, 300}}, false},
      {"a click on CONFIRM after the reaction time",
       {}, {{{I::ConfirmPress, 0}, 300}, {{I::ConfirmRelease, 0}, 310}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTW_ConfirmDLG_form dialog;
    // now is moved only inside AfterShow, so each d.at is a delay after the clock value the gate
    // read while opening.
    const qint64 openedAt = 1'000'000;
    qint64 now = openedAt;
    TW_FreshInputGate gate(
        dialog, [](QObject*, const tw::InputMomentReply& Reply) { Reply(std::nullopt); },
        [&] { return now; });
    const GatedRun run = RunBehindGate(dialog, gate, c.typedAhead, std::nullopt, [&] {
      for (const Delivered& d : c.afterShow) {
        // The clock is set before the event is sent, because what counts here is when the event is
        // delivered.
        now = openedAt + d.at;
        Input in = d.input;
        // Events left at stamp 0 take their delivery offset as their stamp, keeping them in order
        // on a clock of their own. Rows with explicit stamps test pairing: a release and a press
        // both stamped 7300 are a repeat, while 7300 followed by 7400 is a new press.
        if (in.stamp == 0) in.stamp = std::uint32_t(d.at);  // on a clock of its own
        Send(dialog, in);
      }
    });
    EXPECT_EQ(run.confirmed, c.confirmed);
    EXPECT_EQ(run.stillOpen, !c.confirmed) << "input that does not confirm leaves the dialog open";
  }
}

// The reader keeps the reply instead of answering. Until the test calls it, the gate stays shut,
// and even late-stamped input is dropped.
TEST(FreshInputGate, StaysShutUntilTheInputClockAnswers) {
  TTW_ConfirmDLG_form dialog;
  tw::InputMomentReply answer;
  // The reply is taken by value and stored, so it can be called after the reader has returned.
  TW_FreshInputGate gate(dialog, [&](QObject*, tw::InputMomentReply Reply) { answer = Reply; });
  bool stillOpen = false;
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_TRUE(SpinUntil([&] { return bool(answer); }, 5000)) << "the clock was never read";
    EXPECT_FALSE(gate.IsOpen());
    // Stamped long after any show: dropped all the same, the moment is not known yet.
    Send(dialog, {Input::ReturnPress, kShownAt + 5000});
    Send(dialog, {Input::ReturnRelease, kShownAt + 5010});
    ASSERT_TRUE(dialog.isVisible());
    tw::InputMoment moment;
    moment.Time = kShownAt;
    answer(moment);
    // Answering opens the gate synchronously and records the moment as ShownAt.
    EXPECT_TRUE(gate.IsOpen());
    EXPECT_EQ(gate.ShownAt(), std::optional<std::uint32_t>(kShownAt));
    stillOpen = dialog.isVisible();
    // A press exactly kTW_ReactionMs after the moment accepts the dialog and ends exec().
    Send(dialog, {Input::ReturnPress, kShownAt + kTW_ReactionMs});
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(stillOpen);
}

// Four ways of closing: accept() called directly, close(), done(Accepted), and Esc. Each must make
// both helpers answer false.
TEST(FreshInputGate, OnlyTheirOwnButtonAcceptsTheDialogs) {
  // Closed by the window manager, by Esc, or accepted by anything but the button: cancelled.
  const std::function<void(QDialog&)> closes[] = {
      [](QDialog& d) { d.accept(); },
      [](QDialog& d) { d.close(); },
      [](QDialog& d) { d.done(QDialog::Accepted); },
      [](QDialog& d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
      },
  };
  for (const auto& close : closes) {
    ImportPlanningFixture f;
    f.observer.SetFolderSubject(QStringLiteral("Trip"));
    EXPECT_FALSE(ConfirmImport(f.observer, {"x"}, nullptr, [&](QDialog& d) {
      // The edited subject must be thrown away, because the dialog was not confirmed by its
      // button.
      static_cast<TTW_ConfirmDLG_form&>(d).Edit1->setText(QStringLiteral("Other"));
      close(d);
      // Whatever result() reports here, both helpers must answer false.
      return d.result();
    }));
    EXPECT_EQ(f.observer.GetFolderSubject(), "Trip");
    EXPECT_FALSE(AskUndoImport({"/dest/a.jpg"}, nullptr, [&](QDialog& d) {
      close(d);
      return d.result();
    }));
  }
}

}  // namespace
