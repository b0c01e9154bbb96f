#pragma once
// The import's naming parameters: date depth of the destination tree (pick mode), the file and
// folder naming formats, whether date parts become nested folders, the minimum plausible EXIF
// year and the three user texts (folder subject, description, author), with their registry
// format of 24 values.
//
// Invariants: FileFormat.Subject is always the composed subject of MinorSubject and Author (it
// is never stored); FolderFormat.Subject equals FolderSubject after SetFolderSubject and after
// a load; GeneralSeparator is "?" once construction or a load has finished.
#include <QString>

#include <cstdint>
#include <span>

#include "app/settings/registry_values.h"
#include "thumbs/core/shell_rename_formats.h"

class TW_Registry;

// The longest naming text taken (subjects, author, separators, patterns; in UTF-16 units). No
// file name part comes near it; a longer stored text keeps the current value, a longer preset
// entry is refused and a longer typed one is cut here.
inline constexpr int kTW_MaxNamingTextLength = 4096;
bool TW_IsNamingTextLength(int Length);

// Stored codes outside these keep the current value on a load.
bool TW_IsValidPickMode(int Code);                 // list types 0..16
bool TW_IsValidFileRenameOption(int Code);         // 0..3
bool TW_IsValidFolderRenameOption(int Code);       // 0..2
bool TW_IsValidCapitalizeOption(int Code);         // 0..6

class TTW_Engine_Params {
 public:
  // The defaults of the registry table: separator "?", pick mode 15, divide tree on, minimum
  // year 1970, folder subject "A Subject" (also in FolderFormat.Subject), empty author and
  // description, cleared formats.
  TTW_Engine_Params();

  QString GeneralSeparator;
  std::uint8_t PickMode = 15;
  TLG_Shell_FileRenameFormat FileFormat;
  TLG_Shell_FolderRenameFormat FolderFormat;
  bool DivideTree = true;
  int MinimumYear = 1970;
  QString FolderSubject;
  QString Author;
  QString MinorSubject;

  void SetGeneralSeparator(const QString& Value) { GeneralSeparator = Value; }
  void SetPickMode(std::uint8_t Value) { PickMode = Value; }
  void SetDivideTree(bool Value) { DivideTree = Value; }
  void SetMinimumYear(int Value) { MinimumYear = Value; }
  // Stores a copy, then its Subject := the composed subject.
  // Every text that ends up in a file or folder name is cleaned, whichever way it comes in (the
  // setters, a load from the store, a preset, which is loaded from the store): the user texts
  // through SanitizeFileName, the separators and patterns through SanitizeNamePattern, each
  // cut at kTW_MaxNamingTextLength.
  void SetFileFormat(const TLG_Shell_FileRenameFormat& Value);
  // Stores the record whole, Subject included (cleaned as the folder subject is).
  void SetFolderFormat(const TLG_Shell_FolderRenameFormat& Value);
  // The text through SanitizeFileName; FolderFormat.Subject follows.
  void SetFolderSubject(const QString& Value);
  // The text through SanitizeFileName; FileFormat.Subject is recomposed.
  void SetAuthor(const QString& Value);
  void SetMinorSubject(const QString& Value);

  // SepSubject + MinorSubject when there is a description, then SepAuthor + Author when there
  // is an author: "Beach-Ann", "-Ann" or "".
  QString ComposeFileSubject() const;
  // Every occurrence of GeneralSeparator (case-sensitive, left to right) in the two date
  // formats and the time format becomes "?"; then GeneralSeparator := "?".
  void NormalizePlaceholders();

  // Key, or Key + "\" + SubKey, under the base key. The load reads every value with the field's
  // current value as default (bytes by their low 8 bits, invalid codes and texts longer than
  // kTW_MaxNamingTextLength kept), normalises the placeholders, cleans the texts as the setters
  // do and recomposes both subjects, also when a value had the wrong type; the first such error
  // is raised afterwards (TW_RegistryError). The save writes the 24 values in table order, in
  // one transaction.
  void LoadFromRegistry(TW_Registry& Registry, const QString& Key, const QString& SubKey);
  void SaveToRegistry(TW_Registry& Registry, const QString& Key, const QString& SubKey) const;

  // The registry format in writing order: 25 rows for 24 names, "Params_Exif_UseAvailable"
  // coming twice (the file format's flag, then the folder format's, which a save leaves stored
  // and a load gives both).
  static std::span<const TW_ValueDescriptor<TTW_Engine_Params>> RegistryTable();

  bool operator==(const TTW_Engine_Params&) const = default;

 private:
  void RecomposeSubjects();
  void CleanTexts();
};
