// The preset strip of the import options frame: adding selects the new name (exactly as typed),
// deleting asks first, a nameless request does nothing, choosing from the combo loads the preset,
// and preset files are read and written through the file choosers, with a bad or hostile file
// changing nothing or only loading sanitised values, with one message.
#include "app/frames/import_options_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/engine/ini_file.h"
#include "app/startup/global_objects.h"
#include "common/fake_ui_services.h"
#include "common/fifo_watchdog.h"
#include "common/file_bytes.h"
#include "common/scoped_home.h"

namespace {

QString PresetFile(const char* name) {
  return QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/data/presets/" + name;
}

struct PresetFixture {
  QTemporaryDir dir;
  FakeUiServices ui;
  TTW_GlobalObjects globals{"/usr/bin/tarnwick", dir.path() + "/cache", ":memory:", ui};
  TTW_Observer& observer = globals.Observer;
  TTW_Engine& engine = globals.Engine;
  TTw_ImportOptionsFrame frame{globals.Observer, globals.Scheduler, ui};
  int changes = 0;
  QStringList typedNames;  // answers of the name prompt; none left: cancelled
  int asked = 0;

  PresetFixture() {
    globals.Scheduler.Timer.stop();
    engine.Params.SetFileFormat(FactoryFileRenameFormat());
    engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    observer.OnChange = [this](TTW_Observer*) { ++changes; };
    frame.AskText = [this](TInputTextQueryOptions& Options, QPoint, std::uint8_t Placement) {
      ++asked;
      EXPECT_EQ(Options.Value, "NewPreset");
      EXPECT_EQ(Options.Caption, "Enter Name");
      EXPECT_EQ(Placement, 0);
      if (typedNames.isEmpty()) return false;
      Options.Value = typedNames.takeFirst();
      return true;
    };
    // The controls and the settings agree from here on, as after the frame was first shown.
    frame.LoadFromSettings();
    frame.PushToSettings(nullptr);
    changes = 0;
  }

  void Add(const QString& Name) {
    typedNames << Name;
    frame.TBItem_AddPreset->trigger();
  }
  void ChoosePreset(const QString& Name) {
    const int item = frame.IndexOfPreset(Name);
    ASSERT_GE(item, 0) << Name.toStdString();
    frame.ComboBox_Presets->setCurrentIndex(item);
    emit frame.ComboBox_Presets->activated(item);
  }
  QStringList ComboItems() const {
    QStringList items;
    for (int i = 0; i < frame.ComboBox_Presets->count(); ++i) items << frame.ComboBox_Presets->itemText(i);
    return items;
  }
  QString Selected() const {
    return frame.ComboBox_Presets->currentIndex() < 0 ? QString() : frame.ComboBox_Presets->currentText();
  }
};

TEST(ImportOptionsPresets, AddSelectsTheNewNameInASortedListAndLoadsNothing) {
  PresetFixture f;
  f.Add("zoo");
  f.Add("Beach");
  f.Add("mountains");
  EXPECT_EQ(f.ComboItems(), (QStringList{"Beach", "mountains", "zoo"}));
  EXPECT_EQ(f.Selected(), "mountains");
  EXPECT_EQ(f.changes, 0);  // the selection made by "Add" loads no preset
  EXPECT_TRUE(f.ui.messages.isEmpty());

  // Cancelled: nothing changes.
  f.frame.TBItem_AddPreset->trigger();
  EXPECT_EQ(f.ComboItems().size(), 3);
  EXPECT_EQ(f.Selected(), "mountains");
}

TEST(ImportOptionsPresets, ANameDifferingOnlyInCaseIsSelectedOnlyWhenItIsTheStoredSpelling) {
  // Overwriting stores the name as typed: it is then the one listed and selected.
  {
    PresetFixture f;
    f.Add("Beach");
    f.ui.answers = {TW_UserPrompter::Answer::Ok};
    f.Add("beach");
    EXPECT_EQ(f.ui.okCancelQuestions,
              QStringList{"Preset Name already Exists, do you want to overwrite?"});
    EXPECT_EQ(f.ComboItems(), QStringList{"beach"});
    EXPECT_EQ(f.Selected(), "beach");
  }
  // Not overwritten: "Beach" stays and nothing is selected, as no item equals "beach".
  {
    PresetFixture f;
    f.Add("Beach");
    f.ui.answers = {TW_UserPrompter::Answer::Cancel};
    f.Add("beach");
    EXPECT_EQ(f.ComboItems(), QStringList{"Beach"});
    EXPECT_EQ(f.Selected(), QString());
  }
}

TEST(ImportOptionsPresets, AnEmptyNameAddsNothing) {
  PresetFixture f;
  for (const QString& name : {QString(), QString("   ")}) f.Add(name);
  EXPECT_EQ(f.asked, 2);
  for (int slot = 1; slot <= f.engine.MaxPresets; ++slot)
    EXPECT_FALSE(f.globals.Registry.RegKeyExists(f.engine.PresetKey(slot))) << slot;
  EXPECT_TRUE(f.ComboItems().isEmpty());
}

TEST(ImportOptionsPresets, DeleteAsksAndRemovesTheSelectedPresetOnly) {
  PresetFixture f;
  f.Add("Beach");
  f.Add("Zoo");
  f.frame.ComboBox_Presets->setCurrentIndex(f.frame.IndexOfPreset("Beach"));
  f.ui.answers = {TW_UserPrompter::Answer::No};
  f.frame.TBItem_DeletePreset->trigger();
  EXPECT_EQ(f.ui.questions, QStringList{"Are you sure you want to delete the preset?"});
  EXPECT_EQ(f.ComboItems(), (QStringList{"Beach", "Zoo"}));

  f.ui.answers = {TW_UserPrompter::Answer::Yes};
  f.frame.TBItem_DeletePreset->trigger();
  EXPECT_EQ(f.ComboItems(), QStringList{"Zoo"});
  EXPECT_EQ(f.Selected(), QString());
  EXPECT_FALSE(f.engine.PresetExists("Beach"));
}

TEST(ImportOptionsPresets, DeleteWithNothingSelectedSparesANamelessSlot) {
  PresetFixture f;
  // A slot whose name is empty (an older version could store one): no list shows it.
  f.engine.StorePreset(f.engine.PresetKey(1), QString());
  f.Add("Beach");
  f.frame.ComboBox_Presets->setCurrentIndex(-1);
  f.ui.answers = {TW_UserPrompter::Answer::Yes};
  f.frame.TBItem_DeletePreset->trigger();
  EXPECT_TRUE(f.ui.questions.isEmpty());
  EXPECT_TRUE(f.globals.Registry.RegKeyExists(f.engine.PresetKey(1)));
  EXPECT_TRUE(f.engine.PresetExists("Beach"));
}

TEST(ImportOptionsPresets, ChoosingAPresetLoadsItKeepsItSelectedUntilAnotherControlChanges) {
  PresetFixture f;
  auto chooseFileNaming = [&](int Item) {
    f.frame.ComboBox_Files_Renaming->setCurrentIndex(Item);
    emit f.frame.ComboBox_Files_Renaming->activated(Item);
  };
  chooseFileNaming(2);  // "Description | Serial"
  f.Add("Serials");
  chooseFileNaming(3);  // "No Rename"
  f.Add("Plain");
  f.changes = 0;

  f.ChoosePreset("Serials");
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.Selected(), "Serials");
  EXPECT_EQ(f.observer.GetFileFormat().RenameOptions, 3);
  EXPECT_EQ(f.frame.ComboBox_Files_Renaming->currentText(), "Description | Serial");

  f.frame.CheckBox_FoldersTree->click();
  EXPECT_EQ(f.Selected(), QString());
}

TEST(ImportOptionsPresets, ExportWritesSectionTempAndImportAppliesTheFirstSection) {
  PresetFixture f;
  f.observer.SetAuthor("Ann");
  const QString file = f.dir.path() + "/mine";  // the extension is added
  f.ui.chosenPaths = {file};
  f.changes = 0;
  f.frame.TBItem_SavePreset->trigger();
  EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
  EXPECT_EQ(f.changes, 1);
  TW_IniFile written(file + ".twi");
  ASSERT_TRUE(written.Load().ok());
  EXPECT_EQ(written.ReadSections(), QStringList{"Temp"});
  EXPECT_EQ(written.ReadString("Temp", "Params_Files_Author", ""), "Ann");

  f.ui.chosenPaths = {PresetFile("other_section.twi")};
  f.changes = 0;
  f.frame.TBItem_LoadPreset->trigger();
  EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.observer.GetAuthor(), "Bob");            // the first section, not "Temp"
  EXPECT_EQ(f.frame.Edit_Author->text(), "Bob");
  EXPECT_EQ(f.observer.GetFolderSubject(), "  Trip  ");
  EXPECT_FALSE(f.frame.CheckBox_FoldersTree->isChecked());
}

TEST(ImportOptionsPresets, AnExistingFileFoundOnlyWithTheExtensionAddedIsReplacedOnlyWhenAgreed) {
  PresetFixture f;
  const QString file = f.dir.path() + "/kept.twi";
  testfiles::Write(file, "[Mine]\nx=1\n");
  f.ui.chosenPaths = {f.dir.path() + "/kept"};
  f.ui.answers = {TW_UserPrompter::Answer::No};
  f.frame.TBItem_SavePreset->trigger();
  ASSERT_EQ(f.ui.questions.size(), 1);
  EXPECT_EQ(testfiles::ReadOrEmpty(file), "[Mine]\nx=1\n");

  // Agreed: the file keeps its other sections and gets "Temp".
  f.ui.chosenPaths = {f.dir.path() + "/kept"};
  f.ui.answers = {TW_UserPrompter::Answer::Yes};
  f.frame.TBItem_SavePreset->trigger();
  TW_IniFile written(file);
  ASSERT_TRUE(written.Load().ok());
  EXPECT_EQ(written.ReadSections(), (QStringList{"Mine", "Temp"}));
}

TEST(ImportOptionsPresets, ACancelledChooserStillReloadsAndAnnouncesOnce) {
  PresetFixture f;
  for (QAction* item : {f.frame.TBItem_LoadPreset, f.frame.TBItem_SavePreset}) {
    f.changes = 0;
    item->trigger();
    EXPECT_EQ(f.changes, 1) << item->objectName().toStdString();
  }
  EXPECT_TRUE(f.ui.messages.isEmpty());
}

TEST(ImportOptionsPresets, ABadOrHostilePresetFileChangesNothingOrLoadsSanitisedValuesWithOneMessage) {
  // An entry that cannot be a value of its parameter: one message, nothing changed.
  {
    PresetFixture f;
    f.observer.SetAuthor("Ann");
    const TTW_Engine_Params before = f.engine.Params;
    f.ui.chosenPaths = {PresetFile("bad_value.twi")};
    f.frame.TBItem_LoadPreset->trigger();
    EXPECT_EQ(f.ui.messages.size(), 1);
    EXPECT_EQ(f.engine.Params, before);
    EXPECT_EQ(f.frame.Edit_Author->text(), "Ann");
  }
  // Path parts in the texts: they arrive sanitised, and the frame shows what was stored.
  {
    PresetFixture f;
    f.ui.chosenPaths = {PresetFile("hostile.twi")};
    f.frame.TBItem_LoadPreset->trigger();
    EXPECT_TRUE(f.ui.messages.isEmpty()) << f.ui.messages.join("\n").toStdString();
    for (const QString& text : {f.observer.GetFolderSubject(), f.observer.GetAuthor(),
                                f.frame.Edit_FolderSubject->text(), f.frame.Edit_Author->text()})
      EXPECT_FALSE(text.contains('/') || text.contains('\\')) << text.toStdString();
    // The frame shows "Subject" for the folders: no cascade, no date.
    EXPECT_EQ(f.frame.ComboBox_Folders_RenameFormat->currentText(), "Subject");
    EXPECT_EQ(f.observer.GetPickMode(), 0);
  }
  // Not a preset file at all, and one too large to be one: one message each, nothing changed.
  {
    PresetFixture f;
    const TTW_Engine_Params before = f.engine.Params;
    const QString binary = f.dir.path() + "/picture.twi";
    testfiles::Write(binary, QByteArray("\xff\xd8\xff\xe0\0\0JFIF", 10));
    const QString huge = f.dir.path() + "/huge.twi";
    testfiles::Write(huge, "[Temp]\n" + QByteArray(kTW_IniFileSizeLimit + 1, 'x'));
    f.ui.chosenPaths = {binary, huge};
    f.frame.TBItem_LoadPreset->trigger();
    f.frame.TBItem_LoadPreset->trigger();
    EXPECT_EQ(f.ui.messages.size(), 2);
    EXPECT_EQ(f.engine.Params, before);
    // Nor is a preset exported into it: the picture chosen by mistake keeps its bytes.
    f.ui.chosenPaths = {binary};
    f.frame.TBItem_SavePreset->trigger();
    EXPECT_EQ(f.ui.messages.size(), 3);
    EXPECT_EQ(testfiles::ReadOrEmpty(binary), QByteArray("\xff\xd8\xff\xe0\0\0JFIF", 10));
  }
}

TEST(ImportOptionsPresets, TheFileChoosersStartInPictures) {
  ScopedHome home(true);
  PresetFixture f;
  f.frame.TBItem_LoadPreset->trigger();
  f.frame.TBItem_SavePreset->trigger();
  ASSERT_EQ(f.ui.fileChoices.size(), 2);
  EXPECT_EQ(f.ui.fileChoices[0].Title, "Import Preset from File");
  EXPECT_EQ(f.ui.fileChoices[0].Path, home.Pictures());
  EXPECT_EQ(f.ui.fileChoices[1].Title, "Export Preset to File");
  EXPECT_EQ(f.ui.fileChoices[1].Path, home.Pictures() + "/");
  EXPECT_EQ(f.ui.fileChoices[1].Filter, "Tarnwick Ini File (*.twi)");
}

TEST(ImportOptionsPresets, AFifoChosenToImportFromOrExportToIsRefusedAtOnce) {
  PresetFixture f;
  f.observer.SetAuthor("Ann");
  const TTW_Engine_Params before = f.engine.Params;
  const QString fifo = f.dir.path() + "/f.twi";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (QAction* item : {f.frame.TBItem_LoadPreset, f.frame.TBItem_SavePreset}) {
    f.ui.chosenPaths = {fifo};
    f.ui.messages.clear();
    EXPECT_TRUE(testfifo::ReturnsWithoutWaitingOnFifo(fifo, [item] { item->trigger(); }))
        << "the window waited on the FIFO: " << item->objectName().toStdString();
    EXPECT_EQ(f.ui.messages, QStringList{"The file " + fifo + " is not a regular file."});
    EXPECT_EQ(f.engine.Params, before);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the export left the FIFO in place";
}

}  // namespace
