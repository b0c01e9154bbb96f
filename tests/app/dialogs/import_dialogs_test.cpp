// The confirmation before an import and the question before its undo, driven as a user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "../import/import_planning_fixture.h"
#include "app/dialogs/confirm_dialog.h"
#include "app/dialogs/undo_dialog.h"

namespace {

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
    const QStringList lines = {" You will MOVE 2 (of 3) files", "", "1 folders will be created under: "};
    QString memo, shownSubject, title;
    bool missingShown = true;
    const bool result = ConfirmImport(f.observer, lines, nullptr, [&](QDialog& d) {
      auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
      title = dialog.windowTitle();
      memo = dialog.Memo1->toPlainText();
      shownSubject = dialog.Edit1->text();
      if (c.typed) {
        dialog.Edit1->selectAll();
        QTest::keyClick(dialog.Edit1, Qt::Key_Delete);
        QTest::keyClicks(dialog.Edit1, QString::fromUtf8(c.typed));
      }
      missingShown = !dialog.Label_SubjectMissing->isHidden();
      QTest::mouseClick(c.confirm ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
      return dialog.result();
    });
    EXPECT_EQ(result, c.confirm);
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(memo, lines.join('\n'));
    EXPECT_EQ(shownSubject, "Trip");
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
  const auto* heading = dialog.findChild<QLabel*>("Label_Heading");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text(), "Please Confirm before Proceeding..");
}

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

}  // namespace
