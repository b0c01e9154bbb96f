/*
 * Keeps the import parameters and their named presets in the registry and moves them to and from
 * preset files. FindPresetKey scans slots 1 to MaxPresets and is the lookup behind PresetExists,
 * AddPreset, DeletePreset and LoadPreset. Every load reads into a copy of Params and assigns it
 * only on success. An import first writes the file's checked, typed entries into a temporary key,
 * then reuses the regular registry load, which cleans the texts.
 */
#include "app/engine/engine.h"

#include "app/engine/ini_file.h"
#include "app/helpers/tw_utils.h"
#include "app/settings/registry.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

const QString kNameValue = QStringLiteral("Name");


// Linear scan with ASCII case folding; the first matching row wins, so "Params_Exif_UseAvailable"
// always yields the file format's row, whose type is Boolean like the folder's.
const TW_ValueDescriptor<TTW_Engine_Params>* ParameterRow(const QString& Name) {
  for (const auto& row : TTW_Engine_Params::RegistryTable())
    if (tw::AsciiEqualsNoCase(QStringView(row.Name), Name)) return &row;
  return nullptr;
}

// Keeps error messages short: a 50-character value becomes its first 40 characters plus "...", 43
// in all; 40 or fewer stay whole.
QString Shortened(const QString& Text) {
  return Text.size() <= 40 ? Text : Text.left(40) + QStringLiteral("...");
}

}  // namespace

TTW_Engine::TTW_Engine(TW_Registry& Registry, TW_UserPrompter& Prompter)
    : registry_(Registry), prompter_(Prompter) {
  Params.SetAuthor(QString());
  Params.SetFolderSubject(QStringLiteral("A Subject"));
  Params.SetMinorSubject(QString());
  Params.SetPickMode(15);
  Params.SetDivideTree(true);
  Params.SetMinimumYear(1970);
  Params.SetGeneralSeparator(QStringLiteral("?"));
}

void TTW_Engine::LoadParams(const QString& Key, const QString& SubKey) {
  Params.LoadFromRegistry(registry_, Key, SubKey);
}

void TTW_Engine::SaveParams(const QString& Key, const QString& SubKey) {
  Params.SaveToRegistry(registry_, Key, SubKey);
}

QString TTW_Engine::TypeFolderName(const QString& FileName) const {
  return FileExtWithoutDot(FileName, Params.FolderFormat.CapitalizeTypeFolder);
}

QString TTW_Engine::PresetKeyName(int Slot) const {
  return QStringLiteral("EngPreset") + QString::number(Slot);
}

// Slot 7 gives "Engine Presets\EngPreset7".
QString TTW_Engine::PresetKey(int Slot) const {
  return kTW_PresetsKey + QLatin1Char('\\') + PresetKeyName(Slot);
}

QString TTW_Engine::FindPresetKey(const QString& Name) {
  TW_Registry::Transaction tx(registry_, kTW_PresetsKey, TW_Registry::Reading);
  for (int n = 1; n <= MaxPresets; ++n) {
    const QString key = PresetKey(n);
    if (!registry_.RegKeyExists(key)) continue;
    try {
      // The first matching slot in slot order is returned, so a duplicate name in a later slot is
      // never found.
      if (tw::AsciiEqualsNoCase(registry_.RegReadString(key, kNameValue, QString()), Name)) return key;
    } catch (const TW_RegistryError&) {
      // A name that is not a text names no preset.
    }
  }
  return QString();
}

bool TTW_Engine::PresetExists(const QString& Name) { return !FindPresetKey(Name).isEmpty(); }

tw::Status TTW_Engine::AddPreset(const QString& Name) {
  try {
    const QString existing = FindPresetKey(Name);
    if (!existing.isEmpty()) {
      // Declining the overwrite still returns Ok: nothing is stored and no error reaches the
      // caller.
      if (prompter_.OkCancelQuestion(
              QStringLiteral("Preset Name already Exists, do you want to overwrite?")) ==
          TW_UserPrompter::Answer::Ok)
        StorePreset(existing, Name);
      return tw::Status::Ok();
    }
    // First free slot: with slots 1, 2 and 4 in use and 3 deleted, the new preset goes into slot
    // 3.
    for (int n = 1; n <= MaxPresets; ++n) {
      if (!registry_.RegKeyExists(PresetKey(n))) {
        StorePreset(PresetKey(n), Name);
        return tw::Status::Ok();
      }
    }
  } catch (const TW_RegistryError& e) {
    return tw::Status::Error(e.message());
  }
  return tw::Status::Error(
      QStringLiteral("Too many presets. Please delete some of them to make space for newer ones"));
}

void TTW_Engine::StorePreset(const QString& Key, const QString& Name) {
  TW_Registry::Transaction tx(registry_, Key);
  SaveParams(Key, QString());
  registry_.RegWriteString(Key, kNameValue, Name);
  tx.Commit();
}

void TTW_Engine::DeletePreset(const QString& Name) {
  const QString key = FindPresetKey(Name);
  if (!key.isEmpty()) registry_.RegDeleteKey(key);
}

tw::Status TTW_Engine::LoadPreset(const QString& Name) {
  const QString key = FindPresetKey(Name);
  // An unknown name is not an error: Params stays unchanged and Ok is returned.
  if (key.isEmpty()) return tw::Status::Ok();
  // LoadFromRegistry normalises and cleans even when it raises; loading into a copy lets that
  // half-loaded state be dropped with it.
  TTW_Engine_Params loaded = Params;
  try {
    loaded.LoadFromRegistry(registry_, key, QString());
  } catch (const TW_RegistryError& e) {
    return tw::Status::Error(e.message());
  }
  Params = loaded;
  return tw::Status::Ok();
}

void TTW_Engine::GetPresetNames(QStringList& List) {
  List.clear();
  TW_Registry::Transaction tx(registry_, kTW_PresetsKey, TW_Registry::Reading);
  for (int n = 1; n <= MaxPresets; ++n) {
    const QString key = PresetKey(n);
    if (!registry_.RegKeyExists(key)) continue;
    try {
      const QString name = registry_.RegReadString(key, kNameValue, QString());
      // A slot whose Name is empty, or not a text, is left out of the list but still occupies its
      // slot.
      if (!name.isEmpty()) List.append(name);
    } catch (const TW_RegistryError&) {
    }
  }
}

tw::Status TTW_Engine::ExportPreset(const QString& Section, TW_IniFile& IniFile) {
  try {
    // Params are first saved into TempPresets\Section so the registry store decides the value
    // names, types and order written to the file.
    SaveParams(kTW_TempPresetsKey, Section);
    if (Section.isEmpty()) return tw::Status::Ok();
    const QString key = TW_JoinKey(kTW_TempPresetsKey, Section);
    QStringList names;
    registry_.RegGetValueNames(tw::RegistryRoot::CurrentUser, key, names);
    if (names.isEmpty()) {
      // The store could not keep them (it is unusable this run): the file gets the values
      // straight from the table, in the same order and with the same types.
      for (const auto& row : TTW_Engine_Params::RegistryTable()) {
        const QString name = QString::fromUtf16(row.Name);
        std::visit(
            [&](auto access) {
              // Only accessor alternatives callable with the parameters are written; booleans and
              // byte codes go out as integers, so true becomes 1.
              if constexpr (std::is_invocable_v<decltype(access), TTW_Engine_Params&>) {
                const auto& field = access(Params);
                using F = std::remove_cvref_t<decltype(field)>;
                if constexpr (std::is_same_v<F, QString>)
                  IniFile.WriteString(Section, name, field);
                else if constexpr (std::is_same_v<F, double>)
                  return;  // floats are never exported
                else
                  IniFile.WriteInteger(Section, name, int(field));
              }
            },
            row.Access);
      }
    }
    for (const QString& name : names) {
      switch (registry_.RegGetDataType(tw::RegistryRoot::CurrentUser, key, name)) {
        case tw::RegistryType::String:
          IniFile.WriteString(Section, name, registry_.RegReadString(key, name, QString()));
          break;
        case tw::RegistryType::Integer:
          IniFile.WriteInteger(Section, name, registry_.RegReadInteger(key, name, 0));
          break;
        default:
          break;
      }
    }
  } catch (const TW_RegistryError& e) {
    return tw::Status::Error(e.message());
  }
  // The file is written only after every value has been copied; a registry error returns before
  // it.
  return IniFile.UpdateFile();
}

tw::Status TTW_Engine::ImportPreset(const QString& Section, TW_IniFile& IniFile) {
  QString section = Section;
  // An empty Section picks the file's first section; a file with none, or a named section it
  // lacks, gives the no-preset error.
  if (section.isEmpty()) {
    const QStringList sections = IniFile.ReadSections();
    if (!sections.isEmpty()) section = sections.first();
  }
  const tw::Status noPreset =
      tw::Status::Error(QStringLiteral("The file %1 holds no preset.").arg(IniFile.FileName()));
  if (section.isEmpty() || !IniFile.SectionExists(section)) return noPreset;

  const QString key = TW_JoinKey(kTW_TempPresetsKey, kTW_ImportPresetKey);
  TTW_Engine_Params loaded = Params;
  try {
    TW_Registry::Transaction tx(registry_, key);
    registry_.RegDeleteKey(key);  // nothing of an earlier import fills gaps of this one
    registry_.RegCreateKey(key);
    int parameters = 0;
    for (const QString& name : IniFile.ReadSection(section)) {
      const TW_ValueDescriptor<TTW_Engine_Params>* row = ParameterRow(name);
      if (!row) continue;  // not a parameter: ignored
      // Counted before its value is checked; a bad value returns an error anyway.
      ++parameters;
      const QString text = IniFile.ReadString(section, name, QString());
      const QString rowName = QString::fromUtf16(row->Name);
      int number = 0;
      switch (row->Type) {
        case TW_ValueType::String:
          // The load cleans the texts as the setters do; a text no name could hold is refused
          // here, where the user can still be told which entry it was.
          if (row->ValidCode && !row->ValidCode(int(qMin<qsizetype>(text.size(), INT_MAX)))) break;
          registry_.RegWriteString(key, rowName, text);
          continue;
        case TW_ValueType::Boolean:
          // Booleans accept TRUE or FALSE in any ASCII case, or an integer text where any non-zero
          // number is true: "true" gives true, "0" false, "2" true, "yes" an error.
          if (tw::AsciiEqualsNoCase(text, u"TRUE") || tw::AsciiEqualsNoCase(text, u"FALSE")) {
            registry_.RegWriteBool(key, rowName, tw::AsciiEqualsNoCase(text, u"TRUE"));
            continue;
          }
          if (IsIntegerText(text, &number)) {
            registry_.RegWriteBool(key, rowName, number != 0);
            continue;
          }
          break;
        case TW_ValueType::Integer:
          // Integer rows get no code check here; an out-of-range code such as pick mode 20 is
          // stored, and the load keeps the current value.
          if (IsIntegerText(text, &number)) {
            registry_.RegWriteInteger(key, rowName, number);
            continue;
          }
          if (tw::AsciiEqualsNoCase(text, u"TRUE") || tw::AsciiEqualsNoCase(text, u"FALSE")) {
            // A Boolean is stored as the number 1 or 0, and an integer reads it so.
            registry_.RegWriteInteger(key, rowName, tw::AsciiEqualsNoCase(text, u"TRUE") ? 1 : 0);
            continue;
          }
          break;
        case TW_ValueType::Float:
          break;
      }
      // Every break lands here: the first bad entry ends the import before Commit, naming the
      // entry and its value shortened to 40 characters.
      return tw::Status::Error(
          QStringLiteral("The preset file %1 holds an invalid value for %2: \"%3\". Nothing was changed.")
              .arg(IniFile.FileName(), rowName, Shortened(text)));
    }
    // A file without a single parameter (a text file of another kind, say) is no preset: taking
    // it would change nothing and still say it worked.
    if (parameters == 0) return noPreset;
    // The regular load reads the staged values with the copied parameters as defaults, so entries
    // missing from the file keep their current values.
    loaded.LoadFromRegistry(registry_, kTW_TempPresetsKey, kTW_ImportPresetKey);
    tx.Commit();
  } catch (const TW_RegistryError& e) {
    return tw::Status::Error(e.message());
  }
  Params = loaded;
  return tw::Status::Ok();
}
