// The settings object in the registry: the golden dump of a save, the round trip of every stored
// field, roll panels, layouts, custom formats, and stores written by hand or by older versions.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "app/engine/engine.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/registry_dump.h"
#include "common/scripted_prompter.h"
#include "platform/sqlite_db.h"

namespace {

using tw::RegistryType;

// A store with its registry routines, an engine and a settings object over them.
struct Settings {
  // The default ":memory:" gives each Settings a fresh private store; a file path lets later
  // objects open the same store, as the transaction test does.
  explicit Settings(const QString& file = ":memory:") : store(file) {}
  // Members are built in declaration order and each is made from the ones above it, so this order
  // must stay: store, registry, prompter, engine, observer.
  tw::RegistryStore store;
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
};

// Every stored field away from its default (and the shared EXIF flag the same in both formats,
// since the two share one stored value).
void SetKnownValues(TTW_Observer& o) {
  // Notifications stay off for the whole fill, so no handler runs, and are turned back on at the
  // end.
  o.NotifyEnabled = false;
  // Given without a dot, this extension comes back from a load as ".dng", while an extension
  // written straight into the store is kept as stored.
  o.AddCustomFormat("Raw", "dng");
  o.AddCustomFormat("Scan", ".tif");
  // n numbers the four layouts 1 to 4 and each field gets n * 100 plus its place, so every stored
  // number differs and one written in the wrong place shows in the dump; the third layout's
  // EquivFrame_W, for example, is 3 * 100 + 7 = 307.
  int n = 1;
  for (TTW_FormLayout* layout : {&o.MainFormLayout, &o.PicturePreviewLayout, &o.ImportPreviewLayout,
                                 &o.OptionsDlgLayout}) {
    layout->L = n * 100 + 1;
    layout->T = n * 100 + 2;
    layout->W = n * 100 + 3;
    layout->H = n * 100 + 4;
    layout->SW = n * 100 + 5;
    layout->SH = n * 100 + 6;
    layout->EquivFrame_W = n * 100 + 7;
    layout->EquivFrame_H = n * 100 + 8;
    layout->EquivFrame_TOP = n * 100 + 9;
    layout->EquivFrame_LEFT = n * 100 + 10;
    layout->EquivFrame_MINW = n * 100 + 11;
    layout->EquivFrame_MAXW = n * 100 + 12;
    layout->EquivFrame_MINH = n * 100 + 13;
    layout->EquivFrame_MAXH = n * 100 + 14;
    ++n;
  }
  // Only these two layouts store the EquivFrame fields and an alignment; the other two store six
  // numbers each.
  o.ImportPreviewLayout.SetEquivFrameAlign(kTW_AlignClient);
  o.OptionsDlgLayout.SetEquivFrameAlign(kTW_AlignRight);
  // The opposite of a default save, which writes Folder and Files expanded and Other collapsed.
  o.RollPanel_Folder.State = kTW_RollPanelCollapsed;
  o.RollPanel_Files.State = kTW_RollPanelCollapsed;
  o.RollPanel_Other.State = kTW_RollPanelExpanded;
  o.SetHasSkin(false);
  o.SetSkinCurrent(2);
  o.SetShowHiddenFoldersInSource(true);
  o.SetShowHiddenFoldersInDest(true);
  o.SetShowPreviewFrame(false);
  o.SetShowImportOptionsFrame(false);
  o.ShowFilter = true;
  o.SetShowQuickSubject(false);
  o.SetShowQuickDescription(false);
  o.SetPreviewFrameContainer(1);
  o.SetOptionsFrameContainer(1);
  o.SetBrowseMode(1);
  o.SetImportMode(0);
  o.SrcPath = "/media/card/DCIM";
  o.DestPath = "/home/ann/Pictures/MyPhotos/";
  TLG_Shell_FileRenameFormat file;
  file.SepMain = "_";
  file.SepDate = "-";
  file.SepTime = ".";
  file.SepSubject = "~";
  file.SepAuthor = "+";
  file.DateFormat = "YYYY?MM?DD";
  file.TimeFormat = "HH?NN?SS";
  file.RenameOptions = 1;
  file.CapitalizeOptions = 4;
  file.UseExif = true;
  o.SetFileFormat(file);
  TLG_Shell_FolderRenameFormat folder;
  folder.SepMain = " ";
  folder.SepDate = "_";
  folder.SepTime = ":";
  folder.SepSubject = "=";
  folder.DateFormat = "YYYY?MM";
  folder.RenameOptions = 2;
  folder.UseExif = true;
  folder.AddFileTypeFolder = true;
  o.SetFolderFormat(folder);
  o.SetFolderSubject("Trip");
  o.SetDivideTree(false);
  o.SetPickMode(4);
  o.SetMinorSubject("Beach");
  o.SetAuthor("Ann");
  o.Engine.Params.SetMinimumYear(1995);
  o.PicEditorFilename = "/usr/bin/gimp";
  o.SetShowCheckBoxes(false);
  o.SetShowRotateButtons(false);
  o.ShowInfoBoxes = false;
  o.SetThumbSize(180);
  o.SetCaptions({cap_ShowFileName, cap_ShowDateTime, cap_ShowEXIFDateTime, cap_ShowFileSize,
                 cap_ShowEXIF_XPTitle, cap_ShowEXIF_XPAuthor, cap_ShowEXIF_XPComment});
  o.SetThumbSort(stSizeD);
  o.Filter.Type = 6;
  o.Filter.EnableFormats = true;
  o.Filter.EnableDates = true;
  o.Filter.DateFilterType = 1;
  o.Filter.DateMoreRecent_Type = 3;
  o.Filter.DateStart = 40000.25;
  o.Filter.DateEnd = 40001.5;
  o.Filter.AddFormat("jpg");
  o.Filter.AddFormat("CR2");
  o.NotifyEnabled = true;
}

// An unreadable file gives an empty list, which the golden test rejects before comparing; empty
// lines are skipped, so a trailing newline in the file does not count.
QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Writes any type and raw bytes past the typed registry routines, for values of a type the loader
// does not expect. Inside this void helper, ASSERT_TRUE ends only the helper, not the calling
// test.
void PutRaw(tw::RegistryStore& store, const QString& subKey, const QString& name, RegistryType type,
            const QByteArray& data) {
  const auto key = store.OpenKey(tw::RegistryRoot::CurrentUser, kTW_RegistryBaseKey + subKey, true);
  ASSERT_TRUE(key);
  store.SetValue(*key, name, type, data);
}

// Four little-endian bytes: 5 becomes 05 00 00 00.
QByteArray Dword(qint32 v) {
  QByteArray d(4, '\0');
  qToLittleEndian(v, d.data());
  return d;
}

// Every key, value name, type and datum a save of known values leaves in a fresh store, in store
// order, against the checked-in file. A misspelt name, a wrong type or a value out of its place
// anywhere in the settings object, the naming parameters or the filter shows up here.
TEST(ObserverRegistry, TheGoldenDumpOfASave) {
  Settings s;
  SetKnownValues(s.observer);
  s.observer.SaveToRegistry();
  const QStringList actual = DumpRegistry(s.store);
  const QStringList golden = ReadLines(QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/data/registry-golden.txt");
  ASSERT_FALSE(golden.isEmpty());
  // Both dumps are joined into one string so a failure prints the whole text of each.
  EXPECT_EQ(actual.join('\n').toStdString(), golden.join('\n').toStdString());
}

// One object keeps its constructor's values; the other gets each table row's default applied on
// top. Equal dumps then show every table default matches what the constructor sets.
TEST(ObserverRegistry, TheTablesAreConsistentAndTheirDefaultsAreTheConstructors) {
  Settings s;
  Settings applied;
  for (const auto table : {TTW_Observer::LayoutTable(), TTW_Observer::HeadTable(), TTW_Observer::TailTable()}) {
    for (const auto& row : table) {
      EXPECT_TRUE(TW_DescriptorIsConsistent(row)) << QString::fromUtf16(row.Name).toStdString();
      // The roll panels' default is what a missing value reads as, not the constructor's state.
      if (!row.ReadsRowDefault) TW_ApplyDefault(row, applied.observer);
    }
  }
  for (const auto& row : TTW_Observer::CustomFormatTable()) EXPECT_TRUE(TW_DescriptorIsConsistent(row));
  applied.observer.Filter = s.observer.Filter;  // both dated at their construction
  s.observer.SaveToRegistry();
  applied.observer.SaveToRegistry();
  EXPECT_EQ(DumpRegistry(applied.store).join('\n').toStdString(), DumpRegistry(s.store).join('\n').toStdString());
}

// Saved known values, loaded into a fresh object and saved again, give the same store, and no
// stored value of the known set is a default; only the dimensions caption is lost.
TEST(ObserverRegistry, EveryNonDefaultFieldSurvivesARoundTrip) {
  Settings first;
  SetKnownValues(first.observer);
  // Inserted directly so the save sees it, though no value name stores it, so the loaded object
  // will not have it.
  first.observer.Captions.insert(cap_ShowDimensions);
  first.observer.SaveToRegistry();

  Settings defaults;
  defaults.observer.SaveToRegistry();
  const QStringList known = DumpRegistry(first.store);
  const QStringList fresh = DumpRegistry(defaults.store);
  // Lines without " = " are key headers; the general separator is the one value allowed to equal
  // its default.
  for (const QString& line : known) {
    if (!line.contains(" = ") || line.startsWith("Params_Separator_General")) continue;
    EXPECT_FALSE(fresh.contains(line)) << "default value in the known set: " << line.toStdString();
  }

  // A second object over the same store, as at the next start.
  TTW_Engine engine(first.registry, first.prompter);
  TTW_Observer loaded(engine);
  loaded.LoadFromRegistry();
  const TTW_Observer& a = first.observer;
  EXPECT_EQ(loaded.CustomFormatCount(), 2);
  EXPECT_EQ(loaded.GetCustomFormat(0), (TTW_CustomFileFormat{"Raw", ".dng"}));
  EXPECT_EQ(loaded.GetCustomFormat(1).Extension, ".tif");
  for (const auto& [l, r] : {std::pair{&loaded.MainFormLayout, &a.MainFormLayout},
                             {&loaded.PicturePreviewLayout, &a.PicturePreviewLayout},
                             {&loaded.ImportPreviewLayout, &a.ImportPreviewLayout},
                             {&loaded.OptionsDlgLayout, &a.OptionsDlgLayout}}) {
    // Only the six plain fields are compared here; the EquivFrame fields are checked by the
    // samples below.
    EXPECT_EQ(std::tie(l->L, l->T, l->W, l->H, l->SW, l->SH), std::tie(r->L, r->T, r->W, r->H, r->SW, r->SH));
  }
  EXPECT_EQ(loaded.ImportPreviewLayout.EquivFrame_Align, kTW_AlignClient);
  EXPECT_EQ(loaded.OptionsDlgLayout.EquivFrame_MAXH, a.OptionsDlgLayout.EquivFrame_MAXH);
  EXPECT_EQ(loaded.ImportPreviewLayout.EquivFrame_W, 307);
  EXPECT_EQ(loaded.RollPanel_Folder.State, kTW_RollPanelCollapsed);
  EXPECT_EQ(loaded.RollPanel_Files.State, kTW_RollPanelCollapsed);
  EXPECT_EQ(loaded.RollPanel_Other.State, kTW_RollPanelExpanded);
  EXPECT_EQ(loaded.SkinCurrent, 2);
  EXPECT_TRUE(loaded.ShowFilter);
  EXPECT_EQ(loaded.BrowseMode, 1);
  EXPECT_EQ(loaded.ImportMode, 0);
  EXPECT_EQ(loaded.SrcPath, "/media/card/DCIM");  // taken as stored: no "/" added
  EXPECT_EQ(loaded.DestPath, a.DestPath);
  EXPECT_EQ(loaded.Engine.Params, a.Engine.Params);
  EXPECT_EQ(loaded.PicEditorFilename, "/usr/bin/gimp");
  EXPECT_FALSE(loaded.ShowInfoBoxes);
  EXPECT_EQ(loaded.ThumbSize, 180);
  TLG_Thumb_CaptionsSettings withoutDimensions = a.Captions;
  withoutDimensions.remove(cap_ShowDimensions);
  EXPECT_EQ(loaded.Captions, withoutDimensions);
  EXPECT_EQ(loaded.ThumbSort, stSizeD);
  EXPECT_EQ(loaded.Filter, a.Filter);

  // Saved again into an emptied store, it gives the first save's dump.
  first.registry.RegDeleteKey("");
  ASSERT_FALSE(first.registry.RegKeyExists(kTW_ObserverKey));
  loaded.SaveToRegistry();
  EXPECT_EQ(DumpRegistry(first.store).join('\n').toStdString(), known.join('\n').toStdString());
}

// Each caption line has its own flag; the dimensions line has none and is off after a load.
TEST(ObserverRegistry, EachCaptionFlagIsItsOwnLine) {
  // For each flag alone, with dimensions added, the save must set exactly that flag's value name,
  // and a load into an object holding only dimensions must leave exactly that flag: the load
  // clears dimensions.
  const std::pair<const char*, TLG_Thumb_CaptionsSetting> flags[] = {
      {"lgo_has_cap_name", cap_ShowFileName},           {"lgo_has_cap_date", cap_ShowDateTime},
      {"lgo_has_cap_Exifdate", cap_ShowEXIFDateTime},   {"lgo_has_cap_size", cap_ShowFileSize},
      {"lgo_has_cap_ExifXPTitle", cap_ShowEXIF_XPTitle}, {"lgo_has_cap_ExifXPAuthor", cap_ShowEXIF_XPAuthor},
      {"lgo_has_cap_ExifXPComments", cap_ShowEXIF_XPComment},
  };
  for (const auto& [name, member] : flags) {
    SCOPED_TRACE(name);
    Settings s;
    s.observer.Captions = {member, cap_ShowDimensions};
    s.observer.SaveToRegistry();
    for (const auto& [other, unused] : flags)
      EXPECT_EQ(s.registry.RegReadBool(kTW_ObserverKey, other, false), QString(other) == name) << other;
    TTW_Engine engine(s.registry, s.prompter);
    TTW_Observer loaded(engine);
    loaded.Captions = {cap_ShowDimensions};
    loaded.LoadFromRegistry();
    EXPECT_EQ(loaded.Captions, TLG_Thumb_CaptionsSettings{member});
  }
}

// A load on an empty store creates both keys but writes no value, and the values set before the
// load stay, as do the constructor's layout values checked below.
TEST(ObserverRegistry, AFirstLoadOnACleanStoreCreatesTheKeysAndKeepsTheStartValues) {
  Settings s;
  s.observer.NotifyEnabled = false;
  s.observer.SetThumbSize(130);
  s.observer.SetCaptions({cap_ShowFileName});
  s.observer.SetDestPath("/home/ann/Documents/MyPhotos/");
  s.observer.NotifyEnabled = true;
  s.observer.LoadFromRegistry();
  EXPECT_TRUE(s.registry.RegKeyExists(kTW_ObserverKey));
  EXPECT_TRUE(s.registry.RegKeyExists(kTW_FormLayoutKey));
  QStringList names;
  s.registry.RegGetValueNames(tw::RegistryRoot::CurrentUser, kTW_ObserverKey, names);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_EQ(s.observer.ThumbSize, 130);
  EXPECT_EQ(s.observer.Captions, TLG_Thumb_CaptionsSettings{cap_ShowFileName});
  EXPECT_EQ(s.observer.DestPath, "/home/ann/Documents/MyPhotos/");
  EXPECT_EQ(s.observer.ImportPreviewLayout.EquivFrame_Align, kTW_AlignBottom);
  EXPECT_EQ(s.observer.OptionsDlgLayout.EquivFrame_H, 150);
  // A machine without the panel values starts with all three panels expanded.
  EXPECT_EQ(s.observer.RollPanel_Folder.State, kTW_RollPanelExpanded);
  EXPECT_EQ(s.observer.RollPanel_Files.State, kTW_RollPanelExpanded);
  EXPECT_EQ(s.observer.RollPanel_Other.State, kTW_RollPanelExpanded);
}

// Stored 0 is expanded, 1 collapsed, a missing value reads as 0, any other number keeps the state.
TEST(ObserverRegistry, RollPanelsAreStoredInverted) {
  // Traces: 7, -1 and 256 all keep the state they found, so unlike the byte codes below, 256 is
  // not cut to its low byte 0; only 0 and 1 or a missing value change it.
  struct Row {
    const char* stored;  // "" missing
    std::uint8_t before;
    std::uint8_t after;
  };
  const Row rows[] = {
      {"0", kTW_RollPanelCollapsed, kTW_RollPanelExpanded},
      {"1", kTW_RollPanelExpanded, kTW_RollPanelCollapsed},
      {"7", kTW_RollPanelExpanded, kTW_RollPanelExpanded},
      {"7", kTW_RollPanelCollapsed, kTW_RollPanelCollapsed},
      {"-1", kTW_RollPanelCollapsed, kTW_RollPanelCollapsed},
      {"256", kTW_RollPanelCollapsed, kTW_RollPanelCollapsed},
      {"", kTW_RollPanelCollapsed, kTW_RollPanelExpanded},
  };
  const char* names[] = {"OptionsDlgLayout_RollPanel_Folder_State", "OptionsDlgLayout_RollPanel_Files_State",
                         "OptionsDlgLayout_RollPanel_Other_State"};
  // A fresh store for each row and panel, so only that one panel value is present.
  for (const Row& r : rows) {
    for (int panel = 0; panel < 3; ++panel) {
      SCOPED_TRACE(std::string(names[panel]) + " " + r.stored);
      Settings s;
      if (*r.stored) s.registry.RegWriteInteger(kTW_ObserverKey, names[panel], QString(r.stored).toInt());
      TRollPanelRecord* records[] = {&s.observer.RollPanel_Folder, &s.observer.RollPanel_Files,
                                     &s.observer.RollPanel_Other};
      records[panel]->State = r.before;
      s.observer.LoadFromRegistry();
      EXPECT_EQ(records[panel]->State, r.after);
    }
  }
  Settings saved;
  saved.observer.SaveToRegistry();  // Folder and Files expanded, Other collapsed
  // Read with -1 as fallback, so a value that was not written fails the check instead of passing
  // as 0.
  EXPECT_EQ(saved.registry.RegReadInteger(kTW_ObserverKey, names[0], -1), 0);
  EXPECT_EQ(saved.registry.RegReadInteger(kTW_ObserverKey, names[1], -1), 0);
  EXPECT_EQ(saved.registry.RegReadInteger(kTW_ObserverKey, names[2], -1), 1);
}

// Value names come back in store order, so the neighbours show where the alignment is written.
TEST(ObserverRegistry, LayoutAlignmentIsWrittenBetweenSizeAndPositionAndLoadedThroughItsSetter) {
  Settings s;
  s.observer.SaveToRegistry();
  QStringList names;
  s.registry.RegGetValueNames(tw::RegistryRoot::CurrentUser, kTW_FormLayoutKey, names);
  const qsizetype align = names.indexOf("ImportPreviewLayout_EquivFrame_Align");
  ASSERT_GT(align, 0);
  EXPECT_EQ(names.at(align - 1), "ImportPreviewLayout_EquivFrame_H");
  EXPECT_EQ(names.at(align + 1), "ImportPreviewLayout_EquivFrame_TOP");
  // Six plain fields for each of the four layouts, plus nine for each of the two with an
  // equivalent frame (eight numbers and the alignment): 24 + 18 = 42.
  EXPECT_EQ(names.size(), 6 * 4 + 2 * 9);

  struct Row {
    int stored;
    std::uint8_t loaded;
  };
  // Rows: 258 is read as its low byte, 2, which gives kTW_AlignBottom; 9 and -1 are out of range
  // and keep the kTW_AlignRight set before the load.
  for (const Row& r : {Row{kTW_AlignTop, kTW_AlignTop}, Row{5, kTW_AlignClient}, Row{258, kTW_AlignBottom},
                       Row{9, kTW_AlignRight}, Row{-1, kTW_AlignRight}}) {
    SCOPED_TRACE(r.stored);
    Settings t;
    t.registry.RegWriteInteger(kTW_FormLayoutKey, "OptionsDlgLayout_EquivFrame_Align", r.stored);
    t.observer.OptionsDlgLayout.EquivFrame_Align = kTW_AlignRight;
    t.observer.LoadFromRegistry();
    EXPECT_EQ(t.observer.OptionsDlgLayout.EquivFrame_Align, r.loaded);
  }

  // While notifications are on, each docked layout's alignment fires the view event; the main
  // window loads with them off, and then nothing fires.
  Settings events;
  int fired = 0;
  events.observer.OnEnvironmentChange = [&](TTW_Observer*) { ++fired; };
  events.observer.OnChange = [&](TTW_Observer*) { ADD_FAILURE() << "OnChange during a load"; };
  events.observer.LoadFromRegistry();
  EXPECT_EQ(fired, 2);
  events.observer.NotifyEnabled = false;
  events.observer.LoadFromRegistry();
  EXPECT_EQ(fired, 2);
}

// Five formats take slots 0 to 4; deleting indexes 4, 3 and 0 leaves F1 and F2, and the next save
// renumbers them into slots 0 and 1 and removes the other three keys. The extension "x" comes back
// as ".x".
TEST(ObserverRegistry, CustomFormatSlotsFollowTheList) {
  Settings s;
  for (int i = 0; i < 5; ++i) s.observer.AddCustomFormat(QString("F%1").arg(i), "x");
  s.observer.SaveToRegistry();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(s.registry.RegKeyExists(TW_CustomFormatSlotKey(i)));
  s.observer.DeleteCustomFormat(4);
  s.observer.DeleteCustomFormat(3);
  s.observer.DeleteCustomFormat(0);
  s.observer.SaveToRegistry();
  QStringList lines = DumpRegistry(s.store).filter("CustomFormat");
  EXPECT_EQ(lines, QStringList({"[Software\\Brindlecove\\Tarnwick\\1\\Custom Formats\\CustomFormat0]",
                                "[Software\\Brindlecove\\Tarnwick\\1\\Custom Formats\\CustomFormat1]"}));
  TTW_Engine engine(s.registry, s.prompter);
  TTW_Observer second(engine);
  second.LoadFromRegistry();
  ASSERT_EQ(second.CustomFormatCount(), 2);
  EXPECT_EQ(second.GetCustomFormat(0), (TTW_CustomFileFormat{"F1", ".x"}));
  EXPECT_EQ(second.GetCustomFormat(1), (TTW_CustomFileFormat{"F2", ".x"}));
  second.LoadFromRegistry();  // a second load replaces the list instead of adding to it
  EXPECT_EQ(second.CustomFormatCount(), 2);
}

// Slot 1 has an empty name and slot 2 no values, so neither loads; slots 3 to 6 are missing, yet
// slot 7 is still read, so a gap does not end the load. The late format has no extension and gets
// an empty one.
TEST(ObserverRegistry, CustomFormatsWithoutANameOrBeyondTheFiftiethSlotAreNotLoaded) {
  Settings s;
  s.registry.RegWriteString(TW_CustomFormatSlotKey(0), "Format Name", "Raw");
  s.registry.RegWriteString(TW_CustomFormatSlotKey(0), "Format Extension", "dng");  // kept as stored
  s.registry.RegWriteString(TW_CustomFormatSlotKey(1), "Format Name", "");
  s.registry.RegWriteString(TW_CustomFormatSlotKey(1), "Format Extension", ".tif");
  s.registry.RegCreateKey(TW_CustomFormatSlotKey(2));
  s.registry.RegWriteString(TW_CustomFormatSlotKey(7), "Format Name", "Late");
  s.observer.LoadFromRegistry();
  ASSERT_EQ(s.observer.CustomFormatCount(), 2);
  EXPECT_EQ(s.observer.GetCustomFormat(0), (TTW_CustomFileFormat{"Raw", "dng"}));
  EXPECT_EQ(s.observer.GetCustomFormat(1), (TTW_CustomFileFormat{"Late", ""}));

  // The save writes all 51 slots, slot 50 included, but a load keeps only the first 50.
  Settings many;
  for (int i = 0; i < 51; ++i) many.observer.AddCustomFormat(QString("F%1").arg(i), "x");
  many.observer.SaveToRegistry();
  EXPECT_EQ(many.registry.RegReadString(TW_CustomFormatSlotKey(50), "Format Name", ""), "F50");
  TTW_Engine engine(many.registry, many.prompter);
  TTW_Observer loaded(engine);
  loaded.LoadFromRegistry();
  EXPECT_EQ(loaded.CustomFormatCount(), 50);
}

// Each row starts from ThumbSize 130 and stFolderA, so a kept value shows as those. Traces: sort
// 258 keeps its low byte 2, stDateA; sort 16 is outside the choices and keeps stFolderA;
// ImportMode 256 becomes 0 and 2 keeps 1; thumb sizes 99 and 251 fall outside 100 to 250 and keep
// 130, while both bounds are taken.
TEST(ObserverRegistry, ByteCodesKeepTheirLowByteAndCodesOutsideTheControlsKeepTheCurrentValue) {
  struct Row {
    const char* name;
    int stored;
    std::function<int(const TTW_Observer&)> field;
    int expected;
  };
  const Row rows[] = {
      {"lgo_ThumbSort", 258, [](const TTW_Observer& o) { return int(o.ThumbSort); }, stDateA},
      {"lgo_ThumbSort", 13, [](const TTW_Observer& o) { return int(o.ThumbSort); }, stNameNaturalD},
      {"lgo_ThumbSort", 16, [](const TTW_Observer& o) { return int(o.ThumbSort); }, stFolderA},
      {"ImportMode", 256, [](const TTW_Observer& o) { return int(o.ImportMode); }, 0},
      {"ImportMode", 2, [](const TTW_Observer& o) { return int(o.ImportMode); }, 1},
      {"BrowseMode", 7, [](const TTW_Observer& o) { return int(o.BrowseMode); }, 0},
      {"EnvStatus_FrameContainer_Preview", 3, [](const TTW_Observer& o) { return int(o.PreviewFrameContainer); }, 0},
      {"EnvStatus_FrameContainer_Options", 1, [](const TTW_Observer& o) { return int(o.OptionsFrameContainer); }, 1},
      {"Status_SkinCurrent", 3, [](const TTW_Observer& o) { return o.SkinCurrent; }, 0},
      {"Status_SkinCurrent", 2, [](const TTW_Observer& o) { return o.SkinCurrent; }, 2},
      {"lgo_ThumbSize", 99, [](const TTW_Observer& o) { return o.ThumbSize; }, 130},
      {"lgo_ThumbSize", 251, [](const TTW_Observer& o) { return o.ThumbSize; }, 130},
      {"lgo_ThumbSize", 250, [](const TTW_Observer& o) { return o.ThumbSize; }, 250},
      {"lgo_ThumbSize", 100, [](const TTW_Observer& o) { return o.ThumbSize; }, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.stored));
    Settings s;
    s.observer.NotifyEnabled = false;
    s.observer.SetThumbSize(130);
    s.observer.SetThumbSort(stFolderA);
    s.observer.NotifyEnabled = true;
    s.registry.RegWriteInteger(kTW_ObserverKey, r.name, r.stored);
    s.observer.LoadFromRegistry();
    EXPECT_EQ(r.field(s.observer), r.expected);
  }
}

// A store written by hand or by an older version: wrong types, codes out of range, texts no path
// can have. What is valid is loaded, the rest keeps its value, and the first type error is raised
// once, after everything else was read.
TEST(ObserverRegistry, AHandWrittenStoreLoadsWhatIsValidAndReportsTheFirstTypeErrorOnce) {
  // Traces: slot 0's name is an Integer, so slot 0 is dropped and its type error is the one
  // reported; slot 1's 300-character extension loads as empty; the text "wide", "copy" and the
  // filter type "6" keep their current values; BrowseMode 9 keeps 0; the overlong SrcPath keeps
  // "/start/".
  Settings s;
  PutRaw(s.store, TW_CustomFormatSlotKey(0), "Format Name", RegistryType::Integer, Dword(5));
  PutRaw(s.store, TW_CustomFormatSlotKey(0), "Format Extension", RegistryType::String, "raw");
  s.registry.RegWriteString(TW_CustomFormatSlotKey(1), "Format Name", "Scan");
  s.registry.RegWriteString(TW_CustomFormatSlotKey(1), "Format Extension", QString(300, 'x'));
  s.registry.RegWriteString(TW_CustomFormatSlotKey(2), "Format Name", "Good");
  s.registry.RegWriteString(TW_CustomFormatSlotKey(2), "Format Extension", ".gd");
  s.registry.RegWriteString(kTW_FormLayoutKey, "MainFormLayout_W", "wide");
  s.registry.RegWriteInteger(kTW_FormLayoutKey, "MainFormLayout_H", 700);
  s.registry.RegWriteString(kTW_ObserverKey, "ImportMode", "copy");
  s.registry.RegWriteBool(kTW_ObserverKey, "Status_Show_Filter", true);
  s.registry.RegWriteInteger(kTW_ObserverKey, "BrowseMode", 9);
  s.registry.RegWriteString(kTW_ObserverKey, "SrcPath", QString(1 << 20, 'a'));
  s.registry.RegWriteString(kTW_ObserverKey, "DestPath", "/photos/");
  PutRaw(s.store, kTW_ObserverKey, "Params_Separator_General", RegistryType::String, "-");
  s.registry.RegWriteString(kTW_ObserverKey, "Params_Files_DateFormat", "YYYY-MM-DD");
  PutRaw(s.store, kTW_ObserverKey, "Params_Files_PickMode", RegistryType::Binary, QByteArray(8, '\1'));
  s.registry.RegWriteString(kTW_ObserverKey, "Params_Files_Author", "Ann");
  PutRaw(s.store, kTW_ObserverKey, "lgo_ThumbSize", RegistryType::Binary, QByteArray(3, '\0'));
  s.registry.RegWriteBool(kTW_ObserverKey, "lgo_has_cap_size", true);
  s.registry.RegWriteString(kTW_ObserverKey, "SearchCompareFilter_Type", "6");
  s.registry.RegWriteBool(kTW_ObserverKey, "SearchCompareFilter_Manual_EnableDates", true);

  // Set with notifications off, so only the load can change it.
  s.observer.NotifyEnabled = false;
  s.observer.SetSrcPath("/start/");
  s.observer.NotifyEnabled = true;
  // The load throws only after reading every value, which is why the values after the bad one are
  // still checked below.
  try {
    s.observer.LoadFromRegistry();
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    EXPECT_EQ(e.message(), "Invalid data type for 'Format Name'");  // the first one met
  }
  const TTW_Observer& o = s.observer;
  ASSERT_EQ(o.CustomFormatCount(), 2);
  EXPECT_EQ(o.GetCustomFormat(0), (TTW_CustomFileFormat{"Scan", ""}));  // no extension is that long
  EXPECT_EQ(o.GetCustomFormat(1), (TTW_CustomFileFormat{"Good", ".gd"}));
  EXPECT_EQ(o.MainFormLayout.W, -1);
  EXPECT_EQ(o.MainFormLayout.H, 700);
  EXPECT_EQ(o.ImportMode, 1);
  EXPECT_TRUE(o.ShowFilter);
  EXPECT_EQ(o.BrowseMode, 0);
  EXPECT_EQ(o.SrcPath, "/start/");
  EXPECT_EQ(o.DestPath, "/photos/");
  EXPECT_EQ(o.Engine.Params.PickMode, 15);
  EXPECT_EQ(o.GetAuthor(), "Ann");
  EXPECT_EQ(o.Engine.Params.FileFormat.DateFormat, "YYYY?MM?DD");  // placeholders put right
  EXPECT_EQ(o.Engine.Params.GeneralSeparator, "?");
  EXPECT_EQ(o.ThumbSize, 102);
  EXPECT_TRUE(o.Captions.contains(cap_ShowFileSize));
  EXPECT_EQ(o.Filter.Type, 0);
  EXPECT_TRUE(o.Filter.EnableDates);
  // The thrown error still leaves notifications on as they were before the load.
  EXPECT_TRUE(o.NotifyEnabled);
}

// The store really refuses one write in the middle of a save (a trigger of the file aborts it):
// nothing of that save is kept, not even the custom-format slots it removed before.
TEST(ObserverRegistry, ASaveIsOneTransaction) {
  // A file store, so a second connection can add a trigger and later objects reopen the same data.
  QTemporaryDir dir;
  const QString path = dir.path() + "/registry.sqlite";
  {
    // Closed at the end of this scope, before the other connection opens the file.
    Settings s(path);
    for (int i = 0; i < 5; ++i) s.observer.AddCustomFormat(QString("F%1").arg(i), "x");
    s.observer.SetThumbSize(150);
    s.observer.SaveToRegistry();
  }
  {
    tw::SqliteDb other = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
    // The trigger refuses only updates of that one value; the first save inserted it, so only a
    // later save that rewrites it is refused.
    other.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON reg_value WHEN new.name = 'lgo_ShowInfoBoxes' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  // The emptied custom-format slots, the new thumb size, author and width all belong to the
  // refused save; the later load shows five formats, 150, an empty author and -1, as before it.
  Settings s(path);
  s.observer.LoadFromRegistry();
  ASSERT_EQ(s.observer.CustomFormatCount(), 5);
  s.observer.DeleteCustomFormat(0);
  s.observer.DeleteCustomFormat(0);
  s.observer.DeleteCustomFormat(0);
  s.observer.SetThumbSize(200);
  s.observer.SetAuthor("Changed");
  s.observer.MainFormLayout.W = 1234;
  try {
    s.observer.SaveToRegistry();
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    EXPECT_EQ(e.message(), "Failed to set data for 'lgo_ShowInfoBoxes'");
  }
  Settings after(path);
  after.observer.LoadFromRegistry();
  EXPECT_EQ(after.observer.CustomFormatCount(), 5);
  EXPECT_EQ(after.observer.ThumbSize, 150);
  EXPECT_EQ(after.observer.GetAuthor(), "");
  EXPECT_EQ(after.observer.MainFormLayout.W, -1);
}

}  // namespace
