#pragma once
// The import engine: owner of the naming parameters, keeper of the presets (named copies of
// the parameters in 50 numbered registry slots) and the exchange of parameters with preset
// files.
//
// Slots: "Engine Presets\EngPreset1" to "...\EngPreset50" under the base key, each holding the
// string "Name" (as last typed) and the 24 parameter values. A slot is in use when its key
// exists; slots are never renumbered and a deleted slot is reused by the next new preset. Names
// compare without regard to ASCII case; the first slot in slot order wins.
//
// Preset files: an export saves the parameters into "TempPresets\<section>" and copies that
// key's strings and integers into the file's section in store order; an import clears
// "TempPresets\Temp_Preset", writes the section's entries there typed by the parameter each one
// sets (unknown names ignored), and loads the parameters from it. A bad entry, or a value that
// cannot be loaded, changes nothing and is reported.
#include <QString>
#include <QStringList>

#include "app/engine/engine_params.h"
#include "app/helpers/status.h"
#include "app/helpers/user_prompter.h"

class TW_IniFile;
class TW_Registry;

inline const QString kTW_PresetsKey = QStringLiteral("Engine Presets");
inline const QString kTW_TempPresetsKey = QStringLiteral("TempPresets");
inline const QString kTW_ImportPresetKey = QStringLiteral("Temp_Preset");

class TTW_Engine {
 public:
  // The parameters get their defaults (empty author and description, folder subject
  // "A Subject", pick mode 15, divide tree on, minimum year 1970, separator "?").
  TTW_Engine(TW_Registry& Registry, TW_UserPrompter& Prompter);

  const int MaxPresets = 50;
  TTW_Engine_Params Params;

  // Where the parameters, the presets and the rest of the settings are stored.
  TW_Registry& Registry() { return registry_; }

  // Params.LoadFromRegistry / SaveToRegistry under Key (+ "\" + SubKey); raise
  // TW_RegistryError.
  void LoadParams(const QString& Key, const QString& SubKey);
  void SaveParams(const QString& Key, const QString& SubKey);

  // The file-type folder of a file: its extension without the dot, upper case when
  // FolderFormat.CapitalizeTypeFolder is set.
  QString TypeFolderName(const QString& FileName) const;

  QString PresetKeyName(int Slot) const;  // "EngPreset<Slot>"
  QString PresetKey(int Slot) const;      // "Engine Presets\EngPreset<Slot>"
  // Key of the first slot in use whose "Name" equals Name (a missing name is empty); empty
  // when none.
  QString FindPresetKey(const QString& Name);
  bool PresetExists(const QString& Name);
  // Stores the current parameters under Name: over the slot that has the name after the user
  // agreed to overwrite it, else into the first free slot. All slots in use: the message
  // "Too many presets. Please delete some of them to make space for newer ones", nothing stored.
  tw::Status AddPreset(const QString& Name);
  // The 24 values over those in Key, then "Name", in one transaction.
  void StorePreset(const QString& Key, const QString& Name);
  // Removes the slot of Name with everything in it; nothing when no slot has it.
  void DeletePreset(const QString& Name);
  // Loads the parameters from the slot of Name (unchanged when no slot has it). A value that
  // cannot be loaded leaves the parameters unchanged and gives the error.
  tw::Status LoadPreset(const QString& Name);
  // List := the names of the slots in use, slot 1 first, empty names skipped.
  void GetPresetNames(QStringList& List);

  // The current parameters into the file's section Section, then the file is written.
  tw::Status ExportPreset(const QString& Section, TW_IniFile& IniFile);
  // The parameters from the file's section Section (empty: the first section).
  tw::Status ImportPreset(const QString& Section, TW_IniFile& IniFile);

 private:
  TW_Registry& registry_;
  TW_UserPrompter& prompter_;
};
