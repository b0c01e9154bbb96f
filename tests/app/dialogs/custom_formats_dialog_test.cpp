// The custom formats dialog: which buttons are enabled for what is typed and chosen, and what
// each button does to the settings' list.
#include "app/dialogs/custom_formats_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/engine/engine.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"

namespace {

// Each test builds its own in-memory registry, and a prompter that records its messages instead of
// showing them. That registry is reached through the engine and the observer, so the custom format
// list starts empty. The members are built in the order they are declared, and each takes the one
// above it by reference, so reordering them would pass a reference to an object not built yet.
struct FormatsFixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};

  // Reads the list back through the observer as "Name|Extension" strings. Assertions on it check
  // what the settings hold, not what the dialog happens to list.
  QStringList Stored() const {
    QStringList lines;
    for (int i = 0; i < observer.CustomFormatCount(); ++i)
      lines << observer.GetCustomFormat(i).Name + "|" + observer.GetCustomFormat(i).Extension;
    return lines;
  }
};

// The dialog's own list as its shown text, one string per row, e.g. "Abc | .abc". It is compared
// against Stored to show that both agree.
QStringList Lines(const QListWidget* List) {
  QStringList lines;
  for (int i = 0; i < List->count(); ++i) lines << List->item(i)->text();
  return lines;
}

TEST(CustomFormatsDialog, ButtonsFollowTheEditsAndTheChosenLine) {
  // Each row gives the typed name and extension, whether row 0 (the preset "Foo|.foo") is chosen,
  // and the expected enabled state of Add, Remove and Modify. For example, {"foo", ".FOO"} still
  // matches the preset, so Remove is on and Add is off: the comparison ignores case as well as the
  // dot.
  const struct {
    const char* Name;
    const char* Ext;
    bool Choose;
    bool Add, Remove, Modify;
  } cases[] = {
      {"", "", false, false, false, false},
      {"Foo", "", false, false, false, false},
      {"", ".foo", false, false, false, false},
      // The stored extension carries its dot; what is typed is compared the same way.
      {"Foo", "foo", false, false, true, false},
      {"Foo", ".foo", false, false, true, false},
      {"foo", ".FOO", false, false, true, false},
      {"Foo", "..foo", false, false, true, false},
      {"Foo", "bar", false, true, false, false},
      {"Bar", ".foo", false, true, false, false},
      {"Foo", ".foo", true, false, true, true},
      {"Bar", "bar", true, true, false, true},
      {"", "bar", true, false, false, false},  // modify needs both fields
      {"Bar", "", true, false, false, false},
  };
  for (const auto& c : cases) {
    // A fresh fixture per row keeps one row's edits out of the next. The preset is added before
    // the dialog is built, so it is listed from the start.
    FormatsFixture f;
    f.observer.AddCustomFormat("Foo", ".foo");
    TForm_AddCustomFormats dlg(f.observer, f.prompter);
    // The row is chosen before anything is typed, so the typed values replace whatever choosing a
    // row put into the fields.
    if (c.Choose) dlg.ListBox1->setCurrentRow(0);
    dlg.Edit1->setText(c.Name);
    dlg.Edit2->setText(c.Ext);
    // A failure message such as "Foo .foo 1" names the row that broke.
    const QString row = QString("%1 %2 %3").arg(c.Name, c.Ext).arg(c.Choose);
    EXPECT_EQ(dlg.Button_Add->isEnabled(), c.Add) << row.toStdString();
    EXPECT_EQ(dlg.Button_DeleteFormat->isEnabled(), c.Remove) << row.toStdString();
    EXPECT_EQ(dlg.Button_Modify->isEnabled(), c.Modify) << row.toStdString();
  }
}

TEST(CustomFormatsDialog, AddStoresOneLeadingDotAndListsTheLine) {
  FormatsFixture f;
  TForm_AddCustomFormats dlg(f.observer, f.prompter);
  EXPECT_EQ(dlg.windowTitle(), "Add Custom File Formats");
  EXPECT_EQ(dlg.ListBox1->count(), 0);
  dlg.Edit1->setText("Abc");
  // Typed key by key, as a user would. The extra leading dot in "..abc" is expected to collapse,
  // so ".abc" is stored.
  QTest::keyClicks(dlg.Edit2, "..abc");
  ASSERT_TRUE(dlg.Button_Add->isEnabled());
  QTest::mouseClick(dlg.Button_Add, Qt::LeftButton);
  EXPECT_EQ(f.Stored(), QStringList{"Abc|.abc"});
  EXPECT_EQ(Lines(dlg.ListBox1), QStringList{"Abc | .abc"});
  // Now it exists: Add off, Remove on, nothing chosen.
  EXPECT_FALSE(dlg.Button_Add->isEnabled());
  EXPECT_TRUE(dlg.Button_DeleteFormat->isEnabled());
  EXPECT_FALSE(dlg.Button_Modify->isEnabled());
  // A successful add shows no message.
  EXPECT_TRUE(f.prompter.messages.isEmpty());
}

TEST(CustomFormatsDialog, DuplicatesAndMissingFormatsAreToldAndChangeNothing) {
  FormatsFixture f;
  f.observer.AddCustomFormat("Foo", ".foo");
  TForm_AddCustomFormats dlg(f.observer, f.prompter);
  for (const char* ext : {".foo", "foo", "FOO"}) {
    dlg.Edit1->setText("foo");
    dlg.Edit2->setText(ext);
    // The slot is called directly because Add is disabled for these inputs. This tests the slot's
    // own duplicate check, which must warn once per attempt.
    dlg.Button_AddClick();
  }
  EXPECT_EQ(f.Stored(), QStringList{"Foo|.foo"});
  EXPECT_EQ(f.prompter.messages, QStringList(3, "File Format already exists!"));
  f.prompter.messages.clear();
  dlg.Edit1->setText("Foo");
  dlg.Edit2->setText(".bar");
  // ".bar" is not stored, so Remove is disabled. Calling the slot directly reaches its "does not
  // exist" message.
  dlg.Button_DeleteFormatClick();
  EXPECT_EQ(f.prompter.messages, QStringList{"File Format does not exist!"});
  EXPECT_EQ(f.Stored(), QStringList{"Foo|.foo"});
  // Typed without its dot, the listed format is found and removed.
  f.prompter.messages.clear();
  dlg.Edit2->setText("foo");
  // A real click works only because Remove is enabled once "foo" matches the stored ".foo".
  QTest::mouseClick(dlg.Button_DeleteFormat, Qt::LeftButton);
  EXPECT_TRUE(f.prompter.messages.isEmpty());
  EXPECT_TRUE(f.Stored().isEmpty());
  EXPECT_EQ(dlg.ListBox1->count(), 0);
}

TEST(CustomFormatsDialog, ModifyChangesTheChosenLineAndKeepsTheDot) {
  FormatsFixture f;
  f.observer.AddCustomFormat("Foo", ".foo");
  f.observer.AddCustomFormat("Bar", ".bar");
  TForm_AddCustomFormats dlg(f.observer, f.prompter);
  // The dialog is sized and shown so that visualItemRect gives real geometry, and the click below
  // can land on row 1.
  dlg.resize(360, 300);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // A real click on the second line chooses it.
  const QRect line = dlg.ListBox1->visualItemRect(dlg.ListBox1->item(1));
  QTest::mouseClick(dlg.ListBox1->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_EQ(dlg.ChosenIndex, 1);
  // Pointer equality shows that ChosenFormat refers to the observer's own entry at the same index.
  EXPECT_EQ(dlg.ChosenFormat, &f.observer.GetCustomFormat(1));
  EXPECT_EQ(dlg.Edit1->text(), "Bar");
  EXPECT_EQ(dlg.Edit2->text(), ".bar");
  EXPECT_TRUE(dlg.Button_Modify->isEnabled());
  dlg.Edit1->setText("Baz");
  dlg.Edit2->setText("baz");
  QTest::mouseClick(dlg.Button_Modify, Qt::LeftButton);
  // "baz" is stored as ".baz", in the chosen position. The first entry is untouched.
  EXPECT_EQ(f.Stored(), (QStringList{"Foo|.foo", "Baz|.baz"}));
  EXPECT_EQ(Lines(dlg.ListBox1), (QStringList{"Foo | .foo", "Baz | .baz"}));
  // After a change nothing is chosen until a line is clicked again.
  EXPECT_EQ(dlg.ChosenFormat, nullptr);
  EXPECT_EQ(dlg.ChosenIndex, -1);
  EXPECT_FALSE(dlg.Button_Modify->isEnabled());
  // With nothing chosen, a direct call to the slot must leave the list unchanged.
  dlg.Button_ModifyClick();
  EXPECT_EQ(f.Stored(), (QStringList{"Foo|.foo", "Baz|.baz"}));
}

// Each of the two calls leaves one field empty, and neither may change the stored format.
TEST(CustomFormatsDialog, ModifyWithAnEmptyFieldChangesNothing) {
  FormatsFixture f;
  f.observer.AddCustomFormat("Foo", ".foo");
  TForm_AddCustomFormats dlg(f.observer, f.prompter);
  dlg.ListBox1->setCurrentRow(0);
  ASSERT_NE(dlg.ChosenFormat, nullptr);
  dlg.Edit2->clear();
  dlg.Button_ModifyClick();
  dlg.Edit2->setText("x");
  dlg.Edit1->clear();
  dlg.Button_ModifyClick();
  EXPECT_EQ(f.Stored(), QStringList{"Foo|.foo"});
}

// Ok must close the dialog with result code 1.
TEST(CustomFormatsDialog, OkClosesWithResultOne) {
  FormatsFixture f;
  TForm_AddCustomFormats dlg(f.observer, f.prompter);
  dlg.show();
  QTest::mouseClick(dlg.Button_Ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), 1);
  EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
