// The preset strip of the import options frame: named sets of naming parameters stored by the
// engine, and preset files (".twi") read and written through the file choosers.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QToolBar>

#include "app/engine/engine.h"
#include "app/engine/ini_file.h"
#include "app/frames/import_options_frame.h"
#include "app/helpers/chooser_start_folder.h"
#include "app/helpers/tw_ui_services.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"

namespace {

const QString kPresetFileFilter = QStringLiteral("Tarnwick Ini File (*.twi)");
const QString kPresetFileSuffix = QStringLiteral("twi");
const QString kExportSection = QStringLiteral("Temp");

}  // namespace

// ---- Preset strip


void TTw_ImportOptionsFrame::ReloadPresetNames() { Observer.Engine.GetPresetNames(PresetNames); }

void TTw_ImportOptionsFrame::FillPresetCombo() {
  // The combo lists the names in alphabetical order, whatever their slots.
  QStringList sorted = PresetNames;
  sorted.sort(Qt::CaseInsensitive);
  ComboBox_Presets->clear();
  ComboBox_Presets->addItems(sorted);
  ComboBox_Presets->setCurrentIndex(-1);
}

int TTw_ImportOptionsFrame::IndexOfPreset(const QString& Name) const {
  for (int i = 0; i < ComboBox_Presets->count(); ++i)
    if (ComboBox_Presets->itemText(i) == Name) return i;
  return -1;
}

void TTw_ImportOptionsFrame::TBItem_AddPresetClick() {
  TInputTextQueryOptions options{QStringLiteral("NewPreset"), QStringLiteral("Enter Name"), QString()};
  const QPoint corner = TBToolbar_Presets->mapToGlobal(QPoint(0, 0));
  if (!AskText || !AskText(options, corner, 0)) return;
  // A preset without a name would fill a slot that no list shows and nothing can delete.
  if (options.Value.trimmed().isEmpty()) return;
  const tw::Status added = Observer.Engine.AddPreset(options.Value);
  if (!added) ShowMessageIfError(added.message());
  ReloadPresetNames();
  FillPresetCombo();
  ComboBox_Presets->setCurrentIndex(IndexOfPreset(options.Value));
}

void TTw_ImportOptionsFrame::TBItem_DeletePresetClick() {
  // With nothing chosen there is nothing to delete: an empty name would match a nameless slot
  // that the list does not show.
  const QString name = ComboBox_Presets->currentIndex() >= 0 ? ComboBox_Presets->currentText() : QString();
  if (name.isEmpty()) return;
  if (Ui_.Question(QStringLiteral("Are you sure you want to delete the preset?"), false) !=
      TW_UserPrompter::Answer::Yes)
    return;
  try {
    Observer.Engine.DeletePreset(name);
  } catch (const TW_RegistryError& e) {
    ShowMessageIfError(e.message());
  }
  ReloadPresetNames();
  FillPresetCombo();
}

void TTw_ImportOptionsFrame::ComboBox_PresetsClick() {
  if (ComboBox_Presets->currentIndex() < 0) return;
  const tw::Status loaded = Observer.Engine.LoadPreset(ComboBox_Presets->currentText());
  if (!loaded) ShowMessageIfError(loaded.message());
  ReloadAndPush(ComboBox_Presets);
}

void TTw_ImportOptionsFrame::TBItem_LoadPresetClick() {
  const QString file =
      Ui_.ChooseOpenFile(QStringLiteral("Import Preset from File"), TW_ChooserStartFolder(),
                         kPresetFileFilter);
  if (!file.isEmpty()) {
    TW_IniFile ini(file);
    tw::Status status = ini.Load();
    if (status) status = Observer.Engine.ImportPreset(QString(), ini);
    if (!status) ShowMessageIfError(status.message());
  }
  ReloadAndPush(TBItem_LoadPreset);
}

void TTw_ImportOptionsFrame::TBItem_SavePresetClick() {
  QString file =
      Ui_.ChooseSaveFile(QStringLiteral("Export Preset to File"), TW_ChooserStartFolder() + u'/',
                         kPresetFileFilter);
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
    // The chooser asked about the name as typed; a name that only exists with the extension
    // added is asked about here.
    file += u'.' + kPresetFileSuffix;
    if (QFileInfo::exists(file) &&
        Ui_.Question(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(file),
                     false) != TW_UserPrompter::Answer::Yes)
      file.clear();
  }
  if (!file.isEmpty()) {
    // Other sections of an existing file are kept; a file that cannot be read is not written.
    TW_IniFile ini(file);
    tw::Status status = ini.Load();
    if (status) status = Observer.Engine.ExportPreset(kExportSection, ini);
    if (!status) ShowMessageIfError(status.message());
  }
  ReloadAndPush(TBItem_SavePreset);
}
