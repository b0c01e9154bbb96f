/*
 * Holds the naming parameters and describes them to the registry through one table of rows, each
 * pairing a value name with its type, a member accessor, a default and sometimes a validity check.
 * Construction applies the defaults; saving and loading hand the whole table to TW_SaveValues and
 * TW_LoadValues. Every text entering through a setter or a load is cut and sanitised. Neither
 * Subject field has a row: both are derived from the user texts.
 */
#include "app/engine/engine_params.h"

#include "app/helpers/tw_utils.h"
#include "app/settings/registry.h"

// 4096 units pass, 4097 fail; the check of every text row.
bool TW_IsNamingTextLength(int Length) { return Length <= kTW_MaxNamingTextLength; }
// Pick modes 0 to 16; the default 15 is inside.
bool TW_IsValidPickMode(int Code) { return Code >= 0 && Code <= 16; }
bool TW_IsValidFileRenameOption(int Code) { return Code >= 0 && Code <= 3; }
bool TW_IsValidFolderRenameOption(int Code) { return Code >= 0 && Code <= 2; }
bool TW_IsValidCapitalizeOption(int Code) { return Code >= 0 && Code <= 6; }

namespace {

using P = TTW_Engine_Params;
using B = TW_ValueType;

// The order is the order of writing and reading.
const TW_ValueDescriptor<P> kParamsTable[] = {
    {u"Params_Separator_General", B::String, +[](P& p) -> QString& { return p.GeneralSeparator; },
         u"?", TW_IsNamingTextLength},
    {u"Params_Files_Author", B::String, +[](P& p) -> QString& { return p.Author; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_MinorSubject", B::String, +[](P& p) -> QString& { return p.MinorSubject; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_PickMode", B::Integer, +[](P& p) -> std::uint8_t& { return p.PickMode; }, 15,
     TW_IsValidPickMode},
    {u"Params_Folders_DivideTree", B::Boolean, +[](P& p) -> bool& { return p.DivideTree; }, true},
    {u"Params_Folders_Subject", B::String, +[](P& p) -> QString& { return p.FolderSubject; },
     u"A Subject", TW_IsNamingTextLength},
    {u"Params_Exif_MinimumYear", B::Integer, +[](P& p) -> int& { return p.MinimumYear; }, 1970},
    {u"Params_Files_RenameOptions", B::Integer,
     +[](P& p) -> std::uint8_t& { return p.FileFormat.RenameOptions; }, 0, TW_IsValidFileRenameOption},
    {u"Params_Files_CapitalizeOptions", B::Integer,
     +[](P& p) -> std::uint8_t& { return p.FileFormat.CapitalizeOptions; }, 0,
     TW_IsValidCapitalizeOption},
    {u"Params_Exif_UseAvailable", B::Boolean, +[](P& p) -> bool& { return p.FileFormat.UseExif; }, false},
    {u"Params_Files_SepMain", B::String, +[](P& p) -> QString& { return p.FileFormat.SepMain; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_SepDate", B::String, +[](P& p) -> QString& { return p.FileFormat.SepDate; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_SepTime", B::String, +[](P& p) -> QString& { return p.FileFormat.SepTime; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_SepSubject", B::String, +[](P& p) -> QString& { return p.FileFormat.SepSubject; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_SepAuthor", B::String, +[](P& p) -> QString& { return p.FileFormat.SepAuthor; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_DateFormat", B::String, +[](P& p) -> QString& { return p.FileFormat.DateFormat; },
         u"", TW_IsNamingTextLength},
    {u"Params_Files_TimeFormat", B::String, +[](P& p) -> QString& { return p.FileFormat.TimeFormat; },
         u"", TW_IsNamingTextLength},
    {u"Params_Folders_RenameOptions", B::Integer,
     +[](P& p) -> std::uint8_t& { return p.FolderFormat.RenameOptions; }, 0,
     TW_IsValidFolderRenameOption},
    {u"Params_Exif_UseAvailable", B::Boolean, +[](P& p) -> bool& { return p.FolderFormat.UseExif; }, false},
    {u"Params_Folders_SepMain", B::String, +[](P& p) -> QString& { return p.FolderFormat.SepMain; },
         u"", TW_IsNamingTextLength},
    {u"Params_Folders_SepDate", B::String, +[](P& p) -> QString& { return p.FolderFormat.SepDate; },
         u"", TW_IsNamingTextLength},
    {u"Params_Folders_SepTime", B::String, +[](P& p) -> QString& { return p.FolderFormat.SepTime; },
         u"", TW_IsNamingTextLength},
    {u"Params_Folders_SepSubject", B::String, +[](P& p) -> QString& { return p.FolderFormat.SepSubject; },
         u"", TW_IsNamingTextLength},
    {u"Params_Folders_DateFormat", B::String, +[](P& p) -> QString& { return p.FolderFormat.DateFormat; },
         u"", TW_IsNamingTextLength},
    {u"Params_AddFileTypeFolder", B::Boolean,
     +[](P& p) -> bool& { return p.FolderFormat.AddFileTypeFolder; }, false},
};

}  // namespace

// The span covers the whole array, so adding a row changes what every save, load, export and
// import walks.
std::span<const TW_ValueDescriptor<TTW_Engine_Params>> TTW_Engine_Params::RegistryTable() {
  return kParamsTable;
}

// The table has no row for either Subject, so they are derived after the defaults:
// FolderFormat.Subject becomes "A Subject" and FileFormat.Subject empty.
TTW_Engine_Params::TTW_Engine_Params() {
  TW_ApplyDefaults(RegistryTable(), *this);
  RecomposeSubjects();
}

namespace {

// A user text as it may become part of a name.
QString CleanUserText(const QString& Text) {
  // Cut first, then sanitised: a 5000-unit text keeps its first 4096 units before SanitizeFileName
  // sees it.
  return SanitizeFileName(Text.left(kTW_MaxNamingTextLength));
}

// A separator or pattern as it may become part of a name.
void CleanPattern(QString& Text) { Text = SanitizeNamePattern(Text.left(kTW_MaxNamingTextLength)); }

// Seven pattern texts; Subject is left alone since SetFileFormat and RecomposeSubjects replace it
// with the composed one.
void CleanFormat(TLG_Shell_FileRenameFormat& F) {
  for (QString* text : {&F.SepMain, &F.SepDate, &F.SepTime, &F.SepSubject, &F.SepAuthor,
                        &F.DateFormat, &F.TimeFormat})
    CleanPattern(*text);
}

void CleanFormat(TLG_Shell_FolderRenameFormat& F) {
  for (QString* text : {&F.SepMain, &F.SepDate, &F.SepTime, &F.SepSubject, &F.DateFormat})
    CleanPattern(*text);
  // The folder Subject is a user text, not a pattern, so it gets the file-name cleaning.
  F.Subject = CleanUserText(F.Subject);
}

}  // namespace

void TTW_Engine_Params::SetFileFormat(const TLG_Shell_FileRenameFormat& Value) {
  FileFormat = Value;
  CleanFormat(FileFormat);
  // The incoming Value.Subject is discarded for the composed one.
  FileFormat.Subject = ComposeFileSubject();
}

void TTW_Engine_Params::SetFolderFormat(const TLG_Shell_FolderRenameFormat& Value) {
  FolderFormat = Value;
  // FolderSubject is not updated here, so FolderFormat.Subject may differ from it until the next
  // SetFolderSubject or load.
  CleanFormat(FolderFormat);
}

void TTW_Engine_Params::SetFolderSubject(const QString& Value) {
  FolderSubject = CleanUserText(Value);
  // FolderFormat.Subject takes the cleaned text, keeping the two equal.
  FolderFormat.Subject = FolderSubject;
}

void TTW_Engine_Params::SetAuthor(const QString& Value) {
  Author = CleanUserText(Value);
  // Recomposed from the cleaned Author with the current MinorSubject and separators.
  FileFormat.Subject = ComposeFileSubject();
}

void TTW_Engine_Params::SetMinorSubject(const QString& Value) {
  MinorSubject = CleanUserText(Value);
  FileFormat.Subject = ComposeFileSubject();
}

// Cleans stored texts as the setters would; the subjects are left to RecomposeSubjects, which
// follows it in a load.
void TTW_Engine_Params::CleanTexts() {
  FolderSubject = CleanUserText(FolderSubject);
  Author = CleanUserText(Author);
  MinorSubject = CleanUserText(MinorSubject);
  CleanFormat(FileFormat);
  CleanFormat(FolderFormat);
}

// With SepSubject "_", MinorSubject "Beach", SepAuthor "-" and Author "Ann" this gives
// "_Beach-Ann"; without a description "-Ann"; a separator never appears alone.
QString TTW_Engine_Params::ComposeFileSubject() const {
  QString text;
  if (!MinorSubject.isEmpty()) text = FileFormat.SepSubject + MinorSubject;
  if (!Author.isEmpty()) text += FileFormat.SepAuthor + Author;
  return text;
}

void TTW_Engine_Params::NormalizePlaceholders() {
  // An empty separator replaces nothing, yet GeneralSeparator still becomes "?".
  if (!GeneralSeparator.isEmpty()) {
    const QString placeholder = QStringLiteral("?");
    // With "/" as separator, "yyyy/mm/dd" becomes "yyyy?mm?dd".
    FolderFormat.DateFormat.replace(GeneralSeparator, placeholder, Qt::CaseSensitive);
    FileFormat.DateFormat.replace(GeneralSeparator, placeholder, Qt::CaseSensitive);
    FileFormat.TimeFormat.replace(GeneralSeparator, placeholder, Qt::CaseSensitive);
  }
  GeneralSeparator = QStringLiteral("?");
}

void TTW_Engine_Params::RecomposeSubjects() {
  FileFormat.Subject = ComposeFileSubject();
  FolderFormat.Subject = FolderSubject;
}

void TTW_Engine_Params::LoadFromRegistry(TW_Registry& Registry, const QString& Key,
                                         const QString& SubKey) {
  // The placeholders, texts and subjects are put right whatever the loop raises, so a value of
  // the wrong type never leaves a separator in a pattern, an uncleaned text or a stale subject
  // behind. The placeholders come first: a stored separator "/" in a pattern is a placeholder,
  // not a name's "/".
  struct Finish {
    TTW_Engine_Params& params;
    ~Finish() {
      params.NormalizePlaceholders();
      params.CleanTexts();
      params.RecomposeSubjects();
    }
  } finish{*this};
  TW_Registry::Transaction tx(Registry, TW_JoinKey(Key, SubKey), TW_Registry::Reading);
  // The error is held rather than left to unwind, so Commit still runs before it is raised again.
  std::optional<TW_RegistryError> error;
  try {
    TW_LoadValues(Registry, TW_JoinKey(Key, SubKey), RegistryTable(), *this);
  } catch (const TW_RegistryError& e) {
    error = e;
  }
  tx.Commit();  // the keys the reads created stay
  // Raised only after Commit; Finish then runs while it propagates.
  if (error) throw *error;
}

void TTW_Engine_Params::SaveToRegistry(TW_Registry& Registry, const QString& Key,
                                       const QString& SubKey) const {
  const QString key = TW_JoinKey(Key, SubKey);
  // All 25 rows go out in one transaction; a raise from TW_SaveValues skips Commit.
  TW_Registry::Transaction tx(Registry, key);
  TW_SaveValues(Registry, key, RegistryTable(), *this);
  tx.Commit();
}
