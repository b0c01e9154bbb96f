// Presets in their 50 slots and preset files: slot choice, names, the overwrite question, the
// golden export text, round trips, entry typing, hand-written and hostile files.
#include "app/engine/engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/engine/ini_file.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"
#include "platform/safe_name.h"
#include "thumbs/core/name_building.h"

namespace {

using Answer = TW_UserPrompter::Answer;

// Fixture files are read from the source tree's data/presets folder, not from the build folder.
QString Fixture(const QString& name) {
  return QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/data/presets/" + name;
}

// The members are constructed in declaration order: store, then registry over it, then prompter,
// then engine. The engine takes references to the registry and prompter, so this order must not
// change.
struct EngineFixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry reg{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{reg, prompter};
};

// Parameters as the settings object has them once the shell processor's formats are set.
void SetKnownParams(TTW_Engine& e) {
  // The formats go through the setters, as the settings would set them. SetFolderSubject runs
  // after SetFolderFormat, because the folder format's own Subject would otherwise replace "A
  // Subject".
  TLG_Shell_FileRenameFormat file;
  file.SepMain = " ";
  file.SepDate = "-";
  file.SepTime = ".";
  file.SepAuthor = "-";
  file.DateFormat = "YYYY?MM?DD";
  file.TimeFormat = "HH?NN?SS";
  file.RenameOptions = 0;
  file.CapitalizeOptions = 4;
  file.UseExif = true;
  TLG_Shell_FolderRenameFormat folder;
  folder.SepMain = "_";
  folder.SepDate = "-";
  folder.DateFormat = "YYYY?MM?DD";
  folder.RenameOptions = 1;
  folder.UseExif = false;
  folder.AddFileTypeFolder = true;
  e.Params.SetFileFormat(file);
  e.Params.SetFolderFormat(folder);
  e.Params.SetFolderSubject("A Subject");
  e.Params.SetAuthor("Ann");
}

// Slot keys are "Engine Presets\\EngPreset<n>". Deleting "TWO" matches "Two" regardless of case,
// which frees slot 2, and "Four" then takes the lowest free slot. So names are listed by slot
// (One, Four, Three), and the stale list entry is cleared first.
TEST(Presets, ANewPresetTakesTheFirstFreeSlotAndNamesAreListedInSlotOrder) {
  EngineFixture f;
  EXPECT_EQ(f.engine.PresetKeyName(7), "EngPreset7");
  EXPECT_EQ(f.engine.PresetKey(50), "Engine Presets\\EngPreset50");
  ASSERT_TRUE(f.engine.AddPreset("One").ok());
  ASSERT_TRUE(f.engine.AddPreset("Two").ok());
  ASSERT_TRUE(f.engine.AddPreset("Three").ok());
  f.engine.DeletePreset("TWO");
  EXPECT_FALSE(f.reg.RegKeyExists("Engine Presets\\EngPreset2"));
  ASSERT_TRUE(f.engine.AddPreset("Four").ok());
  EXPECT_EQ(f.engine.FindPresetKey("four"), "Engine Presets\\EngPreset2");
  QStringList names{"stale"};
  f.engine.GetPresetNames(names);
  EXPECT_EQ(names, (QStringList{"One", "Four", "Three"}));
  EXPECT_TRUE(f.engine.PresetExists("THREE"));
  EXPECT_FALSE(f.engine.PresetExists("Five"));
  // All names were new, so no question was asked.
  EXPECT_TRUE(f.prompter.questions.isEmpty());
  // A slot holds the 24 values and the name last.
  QStringList values;
  f.reg.RegGetValueNames(tw::RegistryRoot::CurrentUser, "Engine Presets\\EngPreset1", values);
  // A slot holds the 24 values of a parameter save, plus Name.
  EXPECT_EQ(values.size(), 25);
  EXPECT_EQ(values.last(), "Name");
}

TEST(Presets, AnExistingNameIsOverwrittenOnlyWhenTheUserAgrees) {
  EngineFixture f;
  f.engine.Params.SetAuthor("First");
  ASSERT_TRUE(f.engine.AddPreset("Beach").ok());
  f.engine.Params.SetAuthor("Second");
  // Cancel leaves the stored slot untouched, but AddPreset still reports success. The question
  // text is recorded either way.
  f.prompter.answers = {Answer::Cancel};
  ASSERT_TRUE(f.engine.AddPreset("beach").ok());
  EXPECT_EQ(f.prompter.okCancelQuestions,
            QStringList{"Preset Name already Exists, do you want to overwrite?"});
  EXPECT_EQ(f.reg.RegReadString("Engine Presets\\EngPreset1", "Params_Files_Author", ""), "First");
  f.prompter.answers = {Answer::Ok};
  ASSERT_TRUE(f.engine.AddPreset("beach").ok());
  EXPECT_EQ(f.reg.RegReadString("Engine Presets\\EngPreset1", "Params_Files_Author", ""), "Second");
  QStringList names;
  f.engine.GetPresetNames(names);
  // After Ok, the existing slot 1 is rewritten with the new values, and the name is stored in the
  // case just typed.
  EXPECT_EQ(names, QStringList{"beach"});  // the name as now typed, in the same slot
}

TEST(Presets, WithAllFiftySlotsInUseANewNameIsRefusedAndNothingChanges) {
  EngineFixture f;
  // StorePreset fills every slot with the current default parameters, whose Author is empty. Every
  // slot's Author can then be checked later to show that the refused save touched none of them.
  for (int n = 1; n <= 50; ++n) f.engine.StorePreset(f.engine.PresetKey(n), QString("P%1").arg(n));
  f.engine.Params.SetAuthor("Other");
  const tw::Status status = f.engine.AddPreset("P51");
  // A new name with all 50 slots in use returns this message. No slot 51 is created, and no slot
  // picks up Author "Other".
  EXPECT_EQ(status.message(), "Too many presets. Please delete some of them to make space for newer ones");
  EXPECT_FALSE(f.engine.PresetExists("P51"));
  EXPECT_FALSE(f.reg.RegKeyExists("Engine Presets\\EngPreset51"));
  for (int n = 1; n <= 50; ++n)
    EXPECT_EQ(f.reg.RegReadString(f.engine.PresetKey(n), "Params_Files_Author", "?"), "") << n;
}

TEST(Presets, AnUnnamedSlotIsNotListedButAnEmptyNameFindsIt) {
  EngineFixture f;
  f.engine.StorePreset(f.engine.PresetKey(1), "Named");
  f.engine.StorePreset(f.engine.PresetKey(2), "");
  // A Name stored as an integer does not name the slot, so slot 3 is neither listed nor found.
  f.reg.RegWriteInteger(f.engine.PresetKey(3), "Name", 5);  // not a text: names nothing
  QStringList names;
  f.engine.GetPresetNames(names);
  EXPECT_EQ(names, QStringList{"Named"});
  // An empty name is not listed, but looking up "" still finds the slot whose Name is an empty
  // text.
  EXPECT_EQ(f.engine.FindPresetKey(""), f.engine.PresetKey(2));
}

TEST(Presets, LoadingAndDeletingAnUnknownNameChangeNothing) {
  EngineFixture f;
  SetKnownParams(f.engine);
  ASSERT_TRUE(f.engine.AddPreset("Kept").ok());
  const TTW_Engine_Params before = f.engine.Params;
  // Loading an unknown name returns success and leaves Params untouched. Deleting it removes
  // nothing else.
  EXPECT_TRUE(f.engine.LoadPreset("Missing").ok());
  f.engine.DeletePreset("Missing");
  EXPECT_EQ(f.engine.Params, before);
  EXPECT_TRUE(f.engine.PresetExists("Kept"));
}

TEST(Presets, LoadingAPresetRestoresItsParametersAndABadValueChangesNothing) {
  EngineFixture f;
  SetKnownParams(f.engine);
  ASSERT_TRUE(f.engine.AddPreset("Known").ok());
  TTW_Engine_Params known = f.engine.Params;
  // Saving keeps only the folder flag, so the loaded file flag equals the folder one.
  known.FileFormat.UseExif = known.FolderFormat.UseExif;  // one stored flag for both
  f.engine.Params = TTW_Engine_Params();
  ASSERT_TRUE(f.engine.LoadPreset("KNOWN").ok());
  EXPECT_EQ(f.engine.Params, known);

  // The slot's SepDate is replaced by an integer. The load then reports the wrong type and, unlike
  // a bare LoadFromRegistry, leaves Params exactly as before.
  f.reg.RegWriteInteger(f.engine.FindPresetKey("Known"), "Params_Files_SepDate", 7);
  f.engine.Params = TTW_Engine_Params();
  const tw::Status status = f.engine.LoadPreset("Known");
  EXPECT_EQ(status.message(), "Invalid data type for 'Params_Files_SepDate'");
  EXPECT_EQ(f.engine.Params, TTW_Engine_Params());
}

TEST(Engine, TypeFolderNameIsTheExtensionUpperCasedOnRequest) {
  EngineFixture f;
  // The type folder is the file's extension as written ("Jpg"). It is upper-cased only when
  // CapitalizeTypeFolder is set, and a file without an extension gives an empty name.
  EXPECT_EQ(f.engine.TypeFolderName("/a/IMG_1.Jpg"), "Jpg");
  f.engine.Params.FolderFormat.CapitalizeTypeFolder = true;
  EXPECT_EQ(f.engine.TypeFolderName("/a/IMG_1.Jpg"), "JPG");
  EXPECT_EQ(f.engine.TypeFolderName("/a/noext"), "");
}

TEST(PresetFiles, TheGoldenExportText) {
  QTemporaryDir dir;
  EngineFixture f;
  SetKnownParams(f.engine);
  TW_IniFile ini(dir.path() + "/p.twi");
  ASSERT_TRUE(f.engine.ExportPreset("Temp", ini).ok());
  QFile file(dir.path() + "/p.twi");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The expected text has one section with the 24 values in table order, and the shared EXIF flag
  // appears once with the folder value (0). Booleans are 1/0, empty values stay "key=", and
  // SepMain's single space is quoted so it reads back.
  EXPECT_EQ(QString::fromUtf8(file.readAll()),
            "[Temp]\n"
            "Params_Separator_General=?\n"
            "Params_Files_Author=Ann\n"
            "Params_Files_MinorSubject=\n"
            "Params_Files_PickMode=15\n"
            "Params_Folders_DivideTree=1\n"
            "Params_Folders_Subject=A Subject\n"
            "Params_Exif_MinimumYear=1970\n"
            "Params_Files_RenameOptions=0\n"
            "Params_Files_CapitalizeOptions=4\n"
            "Params_Exif_UseAvailable=0\n"
            "Params_Files_SepMain=\" \"\n"
            "Params_Files_SepDate=-\n"
            "Params_Files_SepTime=.\n"
            "Params_Files_SepSubject=\n"
            "Params_Files_SepAuthor=-\n"
            "Params_Files_DateFormat=YYYY?MM?DD\n"
            "Params_Files_TimeFormat=HH?NN?SS\n"
            "Params_Folders_RenameOptions=1\n"
            "Params_Folders_SepMain=_\n"
            "Params_Folders_SepDate=-\n"
            "Params_Folders_SepTime=\n"
            "Params_Folders_SepSubject=\n"
            "Params_Folders_DateFormat=YYYY?MM?DD\n"
            "Params_AddFileTypeFolder=1\n");
  // Other sections and entries of an existing file stay.
  TW_IniFile again(dir.path() + "/p.twi");
  // An existing file is loaded first, so an export rewrites the Temp section in place. It keeps
  // Temp first and the "Mine" section after it, and section and key lookups ignore case.
  ASSERT_TRUE(again.Load().ok());
  again.WriteString("Mine", "Keep", "me");
  ASSERT_TRUE(again.UpdateFile().ok());
  TW_IniFile third(dir.path() + "/p.twi");
  ASSERT_TRUE(third.Load().ok());
  ASSERT_TRUE(f.engine.ExportPreset("Temp", third).ok());
  TW_IniFile check(dir.path() + "/p.twi");
  ASSERT_TRUE(check.Load().ok());
  EXPECT_EQ(check.ReadSections(), (QStringList{"Temp", "Mine"}));
  EXPECT_EQ(check.ReadString("mine", "KEEP", ""), "me");
}

TEST(PresetFiles, WithoutAUsableStoreTheExportStillWritesTheGoldenText) {
  QTemporaryDir dir;
  // A folder at the database path makes the store unusable.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/registry.sqlite"));  // a folder where the file belongs
  tw::RegistryStore broken(dir.path() + "/registry.sqlite");
  ASSERT_FALSE(broken.IsUsable());
  TW_Registry reg(broken);
  ScriptedPrompter prompter;
  TTW_Engine engine(reg, prompter);
  SetKnownParams(engine);
  TW_IniFile ini(dir.path() + "/p.twi");
  ASSERT_TRUE(engine.ExportPreset("Temp", ini).ok());

  EngineFixture usable;
  SetKnownParams(usable.engine);
  TW_IniFile expected(dir.path() + "/q.twi");
  ASSERT_TRUE(usable.engine.ExportPreset("Temp", expected).ok());
  // The export from the broken store must match, byte for byte, the text from a usable store.
  EXPECT_EQ(ini.Text(), expected.Text());
}

TEST(PresetFiles, ExportThenImportOnAnotherMachineSetsEveryParameter) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/trip.twi";
  TTW_Engine_Params exported;
  {
    EngineFixture f;
    SetKnownParams(f.engine);
    // These values are picked because they could change on the way through a text file. A
    // number-like subject, padding spaces, quotes inside a separator, a single-space SepMain and
    // non-default codes must all come back unchanged.
    f.engine.Params.SetMinorSubject("2004");  // a subject that looks like a number
    f.engine.Params.SetFolderSubject("  padded  ");
    f.engine.Params.SetPickMode(7);
    f.engine.Params.SetDivideTree(false);
    f.engine.Params.SetMinimumYear(1999);
    f.engine.Params.FolderFormat.SepSubject = "'quoted'";
    exported = f.engine.Params;
    TW_IniFile ini(path);
    ASSERT_TRUE(f.engine.ExportPreset("Temp", ini).ok());
  }
  EngineFixture other;  // a fresh store
  TW_IniFile ini(path);
  ASSERT_TRUE(ini.Load().ok());
  // An empty section name makes the import read the file's first section, here Temp.
  const tw::Status status = other.engine.ImportPreset("", ini);
  ASSERT_TRUE(status.ok()) << status.message().toStdString();
  TTW_Engine_Params expected = exported;
  expected.FileFormat.UseExif = exported.FolderFormat.UseExif;  // one stored flag
  EXPECT_EQ(other.engine.Params, expected);
  EXPECT_EQ(other.engine.Params.MinorSubject, "2004");
  EXPECT_EQ(other.engine.Params.FileFormat.SepMain, " ");
  EXPECT_EQ(other.engine.Params.FolderSubject, "  padded  ");
  // The import stages values under "TempPresets\\Temp_Preset". The number-like subject is stored
  // there as a string, because the parameter it sets is a text.
  EXPECT_EQ(other.reg.RegGetDataType(tw::RegistryRoot::CurrentUser, "TempPresets\\Temp_Preset",
                                     "Params_Files_MinorSubject"),
            tw::RegistryType::String);
}

TEST(PresetFiles, EntriesAreTypedByTheParameterTheySet) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    std::function<bool(const TTW_Engine_Params&)> check;
  };
  // An entry is parsed by its parameter's type. Booleans accept TRUE, false, 0 and 1, but not
  // "yes". Integers accept $ and 0x hex, a leading space and "true" (read as 1), but not overflow,
  // empty or trailing text. PickMode keeps its low byte (271 gives 15) and ignores an invalid code
  // (99). Texts are taken as written, and key names match regardless of case.
  const Row rows[] = {
      {"Params_Folders_DivideTree", "TRUE", true, [](auto& p) { return p.DivideTree; }},
      {"Params_Folders_DivideTree", "false", true, [](auto& p) { return !p.DivideTree; }},
      {"Params_Folders_DivideTree", "0", true, [](auto& p) { return !p.DivideTree; }},
      {"Params_Folders_DivideTree", "1", true, [](auto& p) { return p.DivideTree; }},
      {"Params_Folders_DivideTree", "yes", false, nullptr},
      {"Params_Exif_MinimumYear", "$7CF", true, [](auto& p) { return p.MinimumYear == 1999; }},
      {"Params_Exif_MinimumYear", "0x7cf", true, [](auto& p) { return p.MinimumYear == 1999; }},
      {"Params_Exif_MinimumYear", " -12", true, [](auto& p) { return p.MinimumYear == -12; }},
      {"Params_Exif_MinimumYear", "2147483648", false, nullptr},
      {"Params_Exif_MinimumYear", "", false, nullptr},
      {"Params_Exif_MinimumYear", "true", true, [](auto& p) { return p.MinimumYear == 1; }},
      {"Params_Exif_MinimumYear", "1990x", false, nullptr},
      {"Params_Files_PickMode", "271", true, [](auto& p) { return p.PickMode == 15; }},
      {"Params_Files_PickMode", "99", true, [](auto& p) { return p.PickMode == 15; }},  // kept
      {"Params_Files_SepMain", "2004", true, [](auto& p) { return p.FileFormat.SepMain == "2004"; }},
      {"Params_Files_SepMain", "TRUE", true, [](auto& p) { return p.FileFormat.SepMain == "TRUE"; }},
      {"Params_Files_SepMain", "", true, [](auto& p) { return p.FileFormat.SepMain.isEmpty(); }},
      {"params_files_author", "12", true, [](auto& p) { return p.Author == "12"; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + "=" + r.text);
    EngineFixture f;
    // SepMain starts as "_", so importing an empty text is a visible change, and the failure rows
    // can check that nothing moved.
    f.engine.Params.FileFormat.SepMain = "_";
    const TTW_Engine_Params before = f.engine.Params;
    TW_IniFile ini("mem.twi");
    ini.SetText(QByteArray("[Temp]\n") + r.name + "=" + r.text + "\n");
    const tw::Status status = f.engine.ImportPreset("Temp", ini);
    EXPECT_EQ(status.ok(), r.ok) << status.message().toStdString();
    if (r.ok) {
      EXPECT_TRUE(r.check(f.engine.Params));
    } else {
      EXPECT_EQ(f.engine.Params, before);
    }
  }
}

TEST(PresetFiles, IntegerTexts) {
  struct Row {
    const char* text;
    bool ok;
    int value;
  };
  // Worked cases: "$FFFFFFFF" wraps to -1 and "$80000000" to INT_MIN, while "$100000000" has more
  // than 32 bits and is refused. Decimal text must fit in an int, a leading space is allowed but a
  // trailing one is not, and a prefix with no digits ("$", "0x") or full-width digits fails.
  const Row rows[] = {
      {"12", true, 12},       {" 12", true, 12},         {"12 ", false, 0},
      {"+7", true, 7},        {"-7", true, -7},          {"$1F", true, 31},
      {"x1F", true, 31},      {"0x1F", true, 31},        {"0X1f", true, 31},
      {"-$10", true, -16},    {"$FFFFFFFF", true, -1},   {"$80000000", true, INT_MIN},
      {"$100000000", false, 0}, {"2147483647", true, INT_MAX}, {"2147483648", false, 0},
      {"-2147483648", true, INT_MIN}, {"-2147483649", false, 0}, {"", false, 0},
      {"abc", false, 0},      {"$", false, 0},           {"1.5", false, 0},
      {"TRUE", false, 0},     {"１２", false, 0},         {"0x", false, 0},
  };
  for (const Row& r : rows) {
    int value = 0;
    EXPECT_EQ(IsIntegerText(QString::fromUtf8(r.text), &value), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
}

TEST(PresetFiles, AHandWrittenFileIsReadFromItsFirstSectionInAnyCase) {
  EngineFixture f;
  SetKnownParams(f.engine);
  const TTW_Engine_Params before = f.engine.Params;
  TW_IniFile ini(Fixture("other_section.twi"));
  ASSERT_TRUE(ini.Load().ok());
  ASSERT_EQ(ini.ReadSections(), (QStringList{"Holiday 2004", "Temp"}));
  // With no name given, the import reads the first section, "Holiday 2004", not the later Temp.
  const tw::Status status = f.engine.ImportPreset("", ini);
  ASSERT_TRUE(status.ok()) << status.message().toStdString();
  TTW_Engine_Params expected = before;
  expected.Author = "Bob";
  expected.FolderSubject = "  Trip  ";
  expected.MinorSubject = "2004";
  // The first PickMode entry ("$0B" = 11) wins. Only the values listed here differ from before,
  // and the file subject is recomposed from the imported parts as "2004" + "-" + "Bob".
  expected.PickMode = 11;  // "$0B"; the later duplicate is not read
  expected.DivideTree = false;
  expected.FileFormat.SepMain = " ";
  expected.FileFormat.Subject = expected.ComposeFileSubject();
  expected.FolderFormat.Subject = "  Trip  ";
  EXPECT_EQ(f.engine.Params, expected);
  EXPECT_EQ(f.engine.Params.FileFormat.Subject, "2004-Bob");
  QStringList names;
  f.reg.RegGetValueNames(tw::RegistryRoot::CurrentUser, "TempPresets\\Temp_Preset", names);
  // An entry that names no parameter is not copied into the staging key.
  EXPECT_FALSE(names.contains("Unknown_Setting"));
}

TEST(PresetFiles, ABadEntryChangesNothingAndSaysWhich) {
  EngineFixture f;
  SetKnownParams(f.engine);
  const TTW_Engine_Params before = f.engine.Params;
  TW_IniFile ini(Fixture("bad_value.twi"));
  ASSERT_TRUE(ini.Load().ok());
  const tw::Status status = f.engine.ImportPreset("", ini);
  // The message names the file, the key and the quoted value, and states that nothing was changed.
  EXPECT_EQ(status.message(), "The preset file " + Fixture("bad_value.twi") +
                                  " holds an invalid value for Params_Exif_MinimumYear: \"nineteen\". "
                                  "Nothing was changed.");
  EXPECT_EQ(f.engine.Params, before);
}

TEST(PresetFiles, AFileWithoutSectionsOrWithoutTheSectionAsked) {
  EngineFixture f;
  const TTW_Engine_Params before = f.engine.Params;
  TW_IniFile junk("junk.twi");
  junk.SetText("just some text\nno=section\n");
  // A file without any section gives a message naming the file. A file lacking the requested
  // section fails, and Params stay as they were.
  EXPECT_EQ(f.engine.ImportPreset("", junk).message(), "The file junk.twi holds no preset.");
  TW_IniFile other("other.twi");
  other.SetText("[Other]\nParams_Files_Author=X\n");
  EXPECT_FALSE(f.engine.ImportPreset("Temp", other).ok());
  EXPECT_EQ(f.engine.Params, before);
}

// The second file has no Author. Author keeps the value set after the first import, so nothing
// left in the staging key from the earlier import fills the gap.
TEST(PresetFiles, AnEarlierImportNeverFillsTheGapsOfALaterOne) {
  EngineFixture f;
  TW_IniFile first("first.twi");
  first.SetText("[Temp]\nParams_Files_Author=Earlier\n");
  ASSERT_TRUE(f.engine.ImportPreset("", first).ok());
  EXPECT_EQ(f.engine.Params.Author, "Earlier");
  f.engine.Params.SetAuthor("Current");
  TW_IniFile second("second.twi");
  second.SetText("[Temp]\nParams_Files_MinorSubject=Later\n");
  ASSERT_TRUE(f.engine.ImportPreset("", second).ok());
  EXPECT_EQ(f.engine.Params.Author, "Current");
  EXPECT_EQ(f.engine.Params.MinorSubject, "Later");
}

TEST(PresetFiles, HostileValuesAreSanitisedAndNeverNameAPathOutsideTheDestination) {
  EngineFixture f;
  SetKnownParams(f.engine);
  TW_IniFile ini(Fixture("hostile.twi"));
  ASSERT_TRUE(ini.Load().ok());
  QByteArray text = ini.Text();
  // The "/" SepMain line is replaced by one holding an escape byte, to show that a control
  // character is also turned into '$'.
  text.replace("Params_Files_SepMain=/", QByteArray("Params_Files_SepMain=a\x1b" "b"));
  ini.SetText(text);
  ASSERT_TRUE(f.engine.ImportPreset("", ini).ok());
  const TTW_Engine_Params& p = f.engine.Params;
  // After cleaning, path separators and other forbidden characters are '$'. A lone ".." has none
  // of them, so it is kept as text here.
  EXPECT_EQ(p.FolderSubject, "..$..$etc");
  EXPECT_EQ(p.Author, "a$b$c");
  EXPECT_EQ(p.MinorSubject, "..");  // no forbidden character; the name builders make it safe
  EXPECT_EQ(p.FileFormat.SepMain, "a$b");
  EXPECT_EQ(p.FileFormat.DateFormat, "YYYY$..$..");
  EXPECT_EQ(p.FolderFormat.SepDate, "$..$");

  const QString destination = "/home/user/Pictures/Import";
  const TDateTime date = tw::EncodeDateTime(2004, 7, 1, 12);
  QString folder;
  QStringList parts;
  // The folder and file names built from the hostile parameters must lie inside the destination.
  ASSERT_TRUE(BuildFolderName(ResolveFolderFormat(p.FolderFormat), date, destination, folder, parts));
  EXPECT_TRUE(tw::IsInsideFolder(destination, folder)) << folder.toStdString();
  TLG_NameFacts facts;
  facts.SourceFile = "/media/card/DCIM/IMG_1.JPG";
  facts.FileDate = date;
  facts.ExifFileDate = tw::kNoDate;
  const QString target = BuildTargetFileName(ResolveFileFormat(p.FileFormat), facts,
                                             destination + "/", p.MinimumYear, false);
  ASSERT_FALSE(target.isEmpty());
  EXPECT_TRUE(tw::IsInsideFolder(destination, target)) << target.toStdString();
  // The target must have exactly one more '/' than the destination, so the file sits directly in
  // the destination and no value added a folder level.
  EXPECT_EQ(target.count('/'), destination.count('/') + 1) << target.toStdString();
}

TEST(PresetFiles, OversizedInvalidAndBrokenFilesGiveAMessageOrAReadableValue) {
  QTemporaryDir dir;
  // A 10 MB line: refused with a message, nothing changed.
  const QString big = dir.path() + "/big.twi";
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Temp]\nParams_Files_Author=");
    file.write(QByteArray(10 * 1024 * 1024, 'x'));
    file.write("\n");
  }
  TW_IniFile bigIni(big);
  // Loading a 10 MB line is refused with this message. An import from the same object then fails
  // and changes nothing.
  EXPECT_EQ(bigIni.Load().message(), "The file " + big + " is too large for a preset file.");
  EngineFixture f;
  const TTW_Engine_Params before = f.engine.Params;
  EXPECT_FALSE(f.engine.ImportPreset("", bigIni).ok());
  EXPECT_EQ(f.engine.Params, before);

  // Invalid UTF-8 is read as Latin-1: a readable value, never a crash.
  TW_IniFile latin("latin.twi");
  // The bytes are not valid UTF-8, so they are read as Latin-1 and the author gets those same
  // characters.
  latin.SetText("[Temp]\nParams_Files_Author=Jos\xe9\xff\n");
  ASSERT_TRUE(f.engine.ImportPreset("", latin).ok());
  EXPECT_EQ(f.engine.Params.Author, QString::fromLatin1("Jos\xe9\xff"));

  // A byte-order mark, CRLF lines and a missing file.
  TW_IniFile bom("bom.twi");
  // A leading UTF-8 byte-order mark is skipped, and CRLF line ends read like LF.
  bom.SetText("\xEF\xBB\xBF[Temp]\r\nParams_Files_Author=Zoë\r\n");
  EXPECT_EQ(bom.ReadSections(), QStringList{"Temp"});
  EXPECT_EQ(bom.ReadString("Temp", "Params_Files_Author", ""), QString::fromUtf8("Zoë"));
  TW_IniFile missing(dir.path() + "/none.twi");
  // A missing file loads successfully, as a file with no sections.
  EXPECT_TRUE(missing.Load().ok());
  EXPECT_TRUE(missing.ReadSections().isEmpty());
}

TEST(IniFile, WritesReplaceInPlaceAndQuoteWhatWouldNotReadBack) {
  TW_IniFile ini("x.twi");
  ini.SetText("[A]\nk1=v1\nk2=v2\n");
  ini.WriteString("a", "K1", "new");
  ini.WriteString("A", "k3", " edge");
  ini.WriteString("B", "q", "\"quoted\"");
  ini.WriteString("B", "nl", "two\nlines");
  ini.WriteInteger("B", "n", -5);
  // The existing k1 is replaced in place, keeping its spelling, and a new key is added at the end
  // of its section. A leading space gets the value quoted, inner quotes are doubled inside outer
  // quotes, a newline becomes a space, and integers are written in decimal.
  EXPECT_EQ(ini.Text(), "[A]\nk1=new\nk2=v2\nk3=\" edge\"\n[B]\nq=\"\"quoted\"\"\nnl=two lines\nn=-5\n");
  TW_IniFile back("y.twi");
  back.SetText(ini.Text());
  // Reading back removes the quotes and undoes the doubling. A missing key gives the default
  // passed in.
  EXPECT_EQ(back.ReadString("A", "k3", ""), " edge");
  EXPECT_EQ(back.ReadString("B", "q", ""), "\"quoted\"");
  EXPECT_EQ(back.ReadString("B", "missing", "dflt"), "dflt");
}

}  // namespace
