// The naming parameters: defaults, setters, the composed subject, the placeholders and the
// 24-value registry format, tested by walking the same table the load and save loops walk.
#include "app/engine/engine_params.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/settings/registry.h"
#include "platform/sqlite_db.h"

namespace {

using tw::RegistryRoot;

// Table names are held as UTF-16, so each one is turned into a QString before it is compared with
// the golden list or printed in a failure message.
QString NameOf(const TW_ValueDescriptor<TTW_Engine_Params>& row) { return QString::fromUtf16(row.Name); }

TEST(EngineParamsRegistry, TheGoldenListOfNamesAndTypesInWritingOrder) {
  // There are 25 rows because Params_Exif_UseAvailable appears twice, at positions 10 and 19. Both
  // rows write the same registry value.
  const QStringList golden = {
      "Params_Separator_General string",     "Params_Files_Author string",
      "Params_Files_MinorSubject string",    "Params_Files_PickMode integer",
      "Params_Folders_DivideTree Boolean",   "Params_Folders_Subject string",
      "Params_Exif_MinimumYear integer",     "Params_Files_RenameOptions integer",
      "Params_Files_CapitalizeOptions integer", "Params_Exif_UseAvailable Boolean",
      "Params_Files_SepMain string",         "Params_Files_SepDate string",
      "Params_Files_SepTime string",         "Params_Files_SepSubject string",
      "Params_Files_SepAuthor string",       "Params_Files_DateFormat string",
      "Params_Files_TimeFormat string",      "Params_Folders_RenameOptions integer",
      "Params_Exif_UseAvailable Boolean",    "Params_Folders_SepMain string",
      "Params_Folders_SepDate string",       "Params_Folders_SepTime string",
      "Params_Folders_SepSubject string",    "Params_Folders_DateFormat string",
      "Params_AddFileTypeFolder Boolean",
  };
  QStringList table;
  // Each row is first checked on its own, so that a broken descriptor is reported by its name.
  // Then the row is turned into "Name type" in table order.
  for (const auto& row : TTW_Engine_Params::RegistryTable()) {
    EXPECT_TRUE(TW_DescriptorIsConsistent(row)) << NameOf(row).toStdString();
    table.append(NameOf(row) + " " + TW_ValueTypeName(row.Type));
  }
  EXPECT_EQ(table, golden);

  // What a save leaves in the store: 24 names in that order (the shared flag once, in its first
  // place), each with the type of the table.
  tw::RegistryStore store(":memory:");
  // The store is in memory and fresh for this test, so the only value names under the key are the
  // ones this save writes.
  TW_Registry reg(store);
  TTW_Engine_Params params;
  params.SaveToRegistry(reg, "TTW_Observer", "");
  QStringList names;
  reg.RegGetValueNames(RegistryRoot::CurrentUser, "TTW_Observer", names);
  QStringList stored;
  for (const QString& name : names) {
    const tw::RegistryType type = reg.RegGetDataType(RegistryRoot::CurrentUser, "TTW_Observer", name);
    // Only strings are told apart here. Boolean and integer rows both show up as "dword", because
    // that is the one other kind this mapping gives.
    stored.append(name + " " + (type == tw::RegistryType::String ? "string" : "dword"));
  }
  QStringList expected;
  // The expected store contents come from the golden list. Each type is folded to string or dword,
  // and a repeat is kept only at its first position, so the doubled flag drops one entry: 25 lines
  // become 24.
  for (const QString& line : golden) {
    const QString name = line.section(' ', 0, 0);
    const QString kind = line.endsWith("string") ? "string" : "dword";
    if (!expected.contains(name + " " + kind)) expected.append(name + " " + kind);
  }
  EXPECT_EQ(expected.size(), 24);
  EXPECT_EQ(stored, expected);
}

// A default-constructed object must match the defaults listed in the table. The two formats are
// compared as a whole against their own default-constructed types.
TEST(EngineParams, DefaultsAreThoseOfTheTable) {
  const TTW_Engine_Params p;
  EXPECT_EQ(p.GeneralSeparator, "?");
  EXPECT_EQ(p.PickMode, 15);
  EXPECT_TRUE(p.DivideTree);
  EXPECT_EQ(p.MinimumYear, 1970);
  EXPECT_EQ(p.FolderSubject, "A Subject");
  EXPECT_EQ(p.FolderFormat.Subject, "A Subject");
  EXPECT_EQ(p.FileFormat.Subject, "");
  EXPECT_EQ(p.Author, "");
  EXPECT_EQ(p.MinorSubject, "");
  EXPECT_EQ(p.FileFormat, TLG_Shell_FileRenameFormat{});
  TLG_Shell_FolderRenameFormat folder;
  folder.Subject = "A Subject";
  // The folder format differs from its default only in Subject, which copies FolderSubject.
  EXPECT_EQ(p.FolderFormat, folder);
}

// Worked rows: "_", "+", "Beach", "Ann" gives "_Beach+Ann". With no author, the author separator
// is left out ("_Beach"). With no description, "-Ann" remains, and with neither, the result is
// empty.
TEST(EngineParams, ComposedSubject) {
  struct Row {
    const char *sepSubject, *sepAuthor, *description, *author, *expected;
  };
  const Row rows[] = {
      {"", "-", "Beach", "Ann", "Beach-Ann"},
      {"", "-", "", "Ann", "-Ann"},
      {"", "-", "", "", ""},
      {"_", "-", "Beach", "", "_Beach"},
      {"_", "+", "Beach", "Ann", "_Beach+Ann"},
  };
  for (const Row& r : rows) {
    TTW_Engine_Params p;
    TLG_Shell_FileRenameFormat f;
    f.SepSubject = r.sepSubject;
    f.SepAuthor = r.sepAuthor;
    // The setters are called in this order for every row: format, then description, then author.
    // The checks below then show that the composed subject is also stored in FileFormat.Subject.
    p.SetFileFormat(f);
    p.SetMinorSubject(r.description);
    p.SetAuthor(r.author);
    EXPECT_EQ(p.ComposeFileSubject(), r.expected);
    EXPECT_EQ(p.FileFormat.Subject, r.expected);
  }
}

TEST(EngineParams, SettersAndLoadsSanitiseTheUserTextsAlike) {
  TTW_Engine_Params p;
  p.SetAuthor("A/B:C");
  EXPECT_EQ(p.Author, "A$B$C");
  p.SetMinorSubject("x*y?z");
  EXPECT_EQ(p.MinorSubject, "x$y$z");
  p.SetFolderSubject("<Trip> \"2004\"|\\");
  EXPECT_EQ(p.FolderSubject, "$Trip$ $2004$$$");
  EXPECT_EQ(p.FolderFormat.Subject, p.FolderSubject);
  TLG_Shell_FolderRenameFormat folder;
  folder.Subject = "kept whole";
  // Setting the whole folder format takes that format's Subject, not the FolderSubject set just
  // before.
  p.SetFolderFormat(folder);
  EXPECT_EQ(p.FolderFormat.Subject, "kept whole");

  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // The raw text is written straight into the store, bypassing the setters, to show that loading
  // applies the same cleaning.
  reg.RegWriteString("K", "Params_Files_Author", "A/B");
  TTW_Engine_Params loaded;
  loaded.LoadFromRegistry(reg, "K", "");
  EXPECT_EQ(loaded.Author, "A$B");  // a stored text is cleaned as a typed one
}

// When loaded, the stored general separator inside the three date and time patterns is replaced by
// the '?' placeholder. GeneralSeparator itself is reset to '?', so the next save writes '?'.
TEST(EngineParams, AStoredSeparatorInThePatternsBecomesThePlaceholder) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteString("K", "Params_Separator_General", "-");
  reg.RegWriteString("K", "Params_Files_DateFormat", "YYYY-MM-DD");
  reg.RegWriteString("K", "Params_Files_TimeFormat", "HH-NN-SS");
  reg.RegWriteString("K", "Params_Folders_DateFormat", "YYYY-MM");
  TTW_Engine_Params p;
  p.LoadFromRegistry(reg, "K", "");
  EXPECT_EQ(p.FileFormat.DateFormat, "YYYY?MM?DD");
  EXPECT_EQ(p.FileFormat.TimeFormat, "HH?NN?SS");
  EXPECT_EQ(p.FolderFormat.DateFormat, "YYYY?MM");
  EXPECT_EQ(p.GeneralSeparator, "?");
  p.SaveToRegistry(reg, "K", "");
  EXPECT_EQ(reg.RegReadString("K", "Params_Separator_General", ""), "?");

  // An empty separator replaces nothing.
  reg.RegWriteString("E", "Params_Separator_General", "");
  reg.RegWriteString("E", "Params_Files_DateFormat", "YYYYMMDD");
  TTW_Engine_Params q;
  q.LoadFromRegistry(reg, "E", "");
  EXPECT_EQ(q.FileFormat.DateFormat, "YYYYMMDD");
  EXPECT_EQ(q.GeneralSeparator, "?");
}

// The two UseExif flags are set to differ on purpose. The stored value is the folder one (false),
// and loading copies it into both formats even though q starts with both true.
TEST(EngineParams, TheSharedExifFlagStoresTheFolderFlagAndLoadsIntoBoth) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  TTW_Engine_Params p;
  p.FileFormat.UseExif = true;
  p.FolderFormat.UseExif = false;
  p.SaveToRegistry(reg, "K", "");
  EXPECT_FALSE(reg.RegReadBool("K", "Params_Exif_UseAvailable", true));
  TTW_Engine_Params q;
  q.FileFormat.UseExif = true;
  q.FolderFormat.UseExif = true;
  q.LoadFromRegistry(reg, "K", "");
  EXPECT_FALSE(q.FileFormat.UseExif);
  EXPECT_FALSE(q.FolderFormat.UseExif);
}

// Every field set away from its default by walking the table, saved, and loaded into fresh
// parameters: all come back (subjects recomposed, CapitalizeTypeFolder not stored).
TEST(EngineParams, EveryTableFieldRoundTrips) {
  // Every field reached through the table is moved off its default. Afterwards, the loaded copy
  // equals p only if every row is both saved and loaded.
  TTW_Engine_Params p;
  int i = 0;
  for (const auto& row : TTW_Engine_Params::RegistryTable()) {
    ++i;
    std::visit(
        [&](auto access) {
          // Rows whose accessor cannot take the parameters object are reported as failures. This
          // test expects every row to point straight at a field.
          if constexpr (std::is_invocable_v<decltype(access), TTW_Engine_Params&>) {
            auto& field = access(p);
            using F = std::remove_reference_t<decltype(field)>;
            // Each field gets a value from its row number. Texts get "v<i> ü", so a non-ASCII
            // character must also survive. Bools are flipped, and ints get 1990 + i. A byte code
            // gets 2 when the row's ValidCode accepts 2, otherwise 0, so a load cannot turn it
            // back as invalid.
            if constexpr (std::is_same_v<F, QString>)
              field = QString("v%1 ü").arg(i);
            else if constexpr (std::is_same_v<F, bool>)
              field = !field;
            else if constexpr (std::is_same_v<F, int>)
              field = 1990 + i;
            else if constexpr (std::is_same_v<F, std::uint8_t>)
              field = std::uint8_t(row.ValidCode && row.ValidCode(2) ? 2 : 0);
            else
              field = F(i);
          } else {
            ADD_FAILURE() << "the parameters have no proxy rows";
          }
        },
        row.Access);
  }
  // The next lines apply by hand the normalisation that loading applies: separator placeholder,
  // one shared EXIF flag, and recomposed subjects. Without them, q and p could differ for reasons
  // other than a lost field.
  p.GeneralSeparator = "?";  // any other one would be normalised away
  p.FileFormat.UseExif = p.FolderFormat.UseExif;  // one stored flag for both
  p.FileFormat.Subject = p.ComposeFileSubject();
  p.FolderFormat.Subject = p.FolderSubject;
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  // The save uses the full slot path, while the load passes the parent key and slot name
  // separately. Both must reach the same values.
  p.SaveToRegistry(reg, "Engine Presets\\EngPreset1", "");
  TTW_Engine_Params q;
  q.LoadFromRegistry(reg, "Engine Presets", "EngPreset1");
  EXPECT_EQ(q, p);
  // This guards against a walk that changed nothing, which would make the round trip pass
  // trivially.
  EXPECT_NE(q, TTW_Engine_Params{});
}

// Only the low byte of a stored code is used. For example, 271 = 256 + 15 gives PickMode 15, and
// -250 has low byte 6, so CapitalizeOptions becomes 6. A low byte the field does not accept (17,
// 4, 3 or 7 here) leaves the current value.
TEST(EngineParams, CodesKeepTheirLowByteAndInvalidCodesKeepTheCurrentValue) {
  struct Row {
    const char* name;
    int stored;
    int pick, fileRename, folderRename, capitalize;
  };
  const Row rows[] = {
      {"Params_Files_PickMode", 271, 15, 1, 1, 1},  // 271 = 256 + 15
      {"Params_Files_PickMode", 17, 9, 1, 1, 1},
      {"Params_Files_PickMode", 0, 0, 1, 1, 1},
      {"Params_Files_RenameOptions", 3, 9, 3, 1, 1},
      {"Params_Files_RenameOptions", 4, 9, 1, 1, 1},
      {"Params_Folders_RenameOptions", 2, 9, 1, 2, 1},
      {"Params_Folders_RenameOptions", 3, 9, 1, 1, 1},
      {"Params_Files_CapitalizeOptions", 6, 9, 1, 1, 6},
      {"Params_Files_CapitalizeOptions", 7, 9, 1, 1, 1},
      {"Params_Files_CapitalizeOptions", -250, 9, 1, 1, 6},  // low byte 6
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.stored));
    tw::RegistryStore store(":memory:");
    TW_Registry reg(store);
    reg.RegWriteInteger("K", r.name, r.stored);
    TTW_Engine_Params p;
    // The current values are set away from the defaults (9 and 1), so "kept the current value" can
    // be told apart from "reset to the default".
    p.PickMode = 9;
    p.FileFormat.RenameOptions = 1;
    p.FolderFormat.RenameOptions = 1;
    p.FileFormat.CapitalizeOptions = 1;
    p.LoadFromRegistry(reg, "K", "");
    EXPECT_EQ(p.PickMode, r.pick);
    EXPECT_EQ(p.FileFormat.RenameOptions, r.fileRename);
    EXPECT_EQ(p.FolderFormat.RenameOptions, r.folderRename);
    EXPECT_EQ(p.FileFormat.CapitalizeOptions, r.capitalize);
  }
}

TEST(EngineParams, AWrongTypeIsRaisedButEveryOtherValueIsLoadedAndThePatternsNormalised) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  reg.RegWriteString("K", "Params_Separator_General", "-");
  reg.RegWriteString("K", "Params_Files_Author", "Ann");
  // SepMain is stored as an integer, so loading it as a text fails.
  reg.RegWriteInteger("K", "Params_Files_SepMain", 2004);  // row 11: not a text
  reg.RegWriteString("K", "Params_Files_DateFormat", "YYYY-MM-DD");
  reg.RegWriteString("K", "Params_Files_SepAuthor", "+");
  TTW_Engine_Params p;
  p.FileFormat.SepMain = "_";
  try {
    // The load throws on the wrong type, but only after the rest has been read. Author, the
    // pattern and the author separator are still taken, the failing field keeps "_", and the
    // patterns and the subject are still normalised and recomposed.
    p.LoadFromRegistry(reg, "K", "");
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    EXPECT_EQ(e.message(), "Invalid data type for 'Params_Files_SepMain'");
  }
  EXPECT_EQ(p.Author, "Ann");
  EXPECT_EQ(p.FileFormat.SepMain, "_");
  EXPECT_EQ(p.FileFormat.DateFormat, "YYYY?MM?DD");
  EXPECT_EQ(p.GeneralSeparator, "?");
  // With an empty description and author "Ann", the composed subject is the author separator plus
  // the author: "+Ann".
  EXPECT_EQ(p.FileFormat.Subject, "+Ann");
}

TEST(EngineParams, AKeyWithoutValuesChangesNothingButThePlaceholders) {
  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  TTW_Engine_Params p;
  p.SetAuthor("Ann");
  p.FileFormat.DateFormat = "YYYY#MM";
  p.GeneralSeparator = "#";
  // The expected state is p with only its placeholders normalised: the "#" separator in the date
  // pattern becomes '?', and GeneralSeparator becomes '?'.
  TTW_Engine_Params expected = p;
  expected.FileFormat.DateFormat = "YYYY?MM";
  expected.GeneralSeparator = "?";
  p.LoadFromRegistry(reg, "Empty", "");
  EXPECT_EQ(p, expected);
  // Afterwards the key exists, even though no values were found under it.
  EXPECT_TRUE(reg.RegKeyExists("Empty"));
}

}  // namespace

namespace {

// The store really refuses one write half-way through a save (a trigger of the file aborts it):
// nothing of that save may be left behind.
TEST(EngineParamsRegistry, ASaveThatFailsHalfWayLeavesTheStoredValuesAsTheyWere) {
  // A file on disk is used instead of memory, so a second connection can open the same database
  // and install a trigger.
  QTemporaryDir dir;
  const QString path = dir.path() + "/registry.sqlite";
  tw::RegistryStore store(path);
  TW_Registry reg(store);
  TTW_Engine_Params first;
  first.SetAuthor("Before");
  first.SaveToRegistry(reg, "TTW_Observer", "");
  {
    // The trigger aborts any update of the Params_Files_SepTime row. The first save created that
    // row, so the second save updates it, which makes this write fail. The connection closes at
    // the end of this block.
    tw::SqliteDb other = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
    other.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON reg_value WHEN new.name = 'Params_Files_SepTime' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  TTW_Engine_Params second;
  second.SetAuthor("After");
  second.SetMinorSubject("Changed");
  try {
    // The save fails at Params_Files_SepTime, which comes after Author and MinorSubject in writing
    // order.
    second.SaveToRegistry(reg, "TTW_Observer", "");
    ADD_FAILURE() << "no error";
  } catch (const TW_RegistryError& e) {
    EXPECT_EQ(e.message(), "Failed to set data for 'Params_Files_SepTime'");
  }
  TTW_Engine_Params loaded;
  loaded.LoadFromRegistry(reg, "TTW_Observer", "");
  // Author and MinorSubject were written before the refused value, yet still read as in the first
  // save. This shows that the whole save is undone, not just the failing write.
  EXPECT_EQ(loaded.Author, "Before");
  EXPECT_EQ(loaded.MinorSubject, "");
}

}  // namespace
