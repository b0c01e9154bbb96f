// The filter, sort, caption and size controls, and the custom formats.
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolTip>

#include <memory>

#include "app/dialogs/custom_filter_dialog.h"
#include "app/dialogs/custom_formats_dialog.h"
#include "app/helpers/custom_format_thumb.h"
#include "app/helpers/slider_snap.h"
#include "app/helpers/tw_ui_services.h"
#include "app/helpers/view_control_tables.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/thumb_filter.h"
#include "app/skins/skins.h"
#include "app/startup/global_objects.h"
#include "app/widgets/checked_combo_box.h"
#include "app/widgets/lslider.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Notifications off for a scope and back as they were, also after an exception.
class QuietSettings {
 public:
  explicit QuietSettings(TTW_Observer& O) : O_(O), Old_(O.NotifyEnabled) { O_.NotifyEnabled = false; }
  ~QuietSettings() { O_.NotifyEnabled = Old_; }
  QuietSettings(const QuietSettings&) = delete;
  QuietSettings& operator=(const QuietSettings&) = delete;

 private:
  TTW_Observer& O_;
  bool Old_;
};

}  // namespace

void TTW_MainForm::SetUpViewControls() {
  // The grid's loader threads draw custom formats with this picture from the first browse on.
  TW_InstallCustomFormatPicture(TW_LoadCustomFormatPicture(Globals.Paths.ExeFolder));

  ExecViewDialog = [](QDialog& Dialog) { return Dialog.exec(); };

  TLumigrid* grid = Grid();
  // The predicate reads the live settings; the grid's custom formats decide "custom".
  auto filter = std::make_shared<TW_ThumbFilter>(
      Observer().Filter, Observer().BrowseMode,
      [grid](const QString& Ext) { return grid->IsCustomFormat(Ext); });
  grid->OnItemSearchCompare = [filter](TThumbEx* Item, int, bool& Passes) {
    Passes = Item != nullptr && filter->Passes(*Item);
  };
  grid->OnAddToQue_SetConditions = [](TThumbEx* Item, bool& Deferred) {
    Deferred = Item != nullptr && TW_DefersLoading(*Item);
  };

  TLSlider* size = ui->TrackBar_ThumbSize;
  size->BeginInit();
  // It lies in the command bar above the grid, so it runs across.
  size->SetOrientation(orHorz);
  size->SetMinValue(100);
  size->SetMaxValue(250);
  size->EndInit();
  size->SetIncrement(5);
  size->SetSliderPos(100);
  size->OnChanging = [this](QObject*, int& Position, TSlider) { TrackBar_ThumbSizeChanging(Position); };
  size->OnChange = [this](QObject*, int& Position, TSlider) { TrackBar_ThumbSizeChange(Position); };

  QObject::connect(ui->ComboBox_Filter, &QComboBox::activated, this,
                   [this](int Index) { ComboBox_FilterClick(Index); });
  QObject::connect(ui->ComboBox_SortThumbs, &QComboBox::activated, this,
                   [this](int Index) { ComboBox_SortThumbsClick(Index); });
  ui->CheckedComboBox_Captions->OnChange = [this](QObject*) { CheckedComboBox_CaptionsChange(); };
  CaptionMenuItems();
  QObject::connect(ui->Act_BrowserAddFileType, &QAction::triggered, this,
                   [this] { CustomFormats1Click(); });
}

void TTW_MainForm::GiveCustomFormatsToGrid() {
  TTW_Observer& o = Observer();
  TLumigrid* grid = Grid();
  // The list is complete before formats are switched on, since switching restarts loading.
  grid->ClearCustomFormats();
  for (int i = 0; i < o.CustomFormatCount(); ++i) {
    const TTW_CustomFileFormat& custom = o.GetCustomFormat(i);
    TLG_Browser_FileFormat format;
    format.Extension = TW_NormalizedExtension(custom.Extension);
    format.Description = custom.Name;
    format.Flag1 = false;
    format.Flag2 = false;
    format.DrawThumbnail = DrawCustomFormatThumb;
    format.Flag3 = true;
    grid->AddCustomFormat(format);
  }
  grid->SetCustomFormatsEnabled(o.CustomFormatCount() > 0);
}

void TTW_MainForm::ComboBox_FilterClick(int Index) {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled || Index < 0) return;
  o.Filter.Type = std::uint8_t(Index);
  // Cancelled, the advanced filter keeps its previous choices but is still the one in force.
  if (Index == kTW_FilterAdvanced) RunCustomFilterDialog();
  Grid()->ApplyItemFilter();
  o.NotifyChange();
}

bool TTW_MainForm::RunCustomFilterDialog() {
  TTW_Observer& o = Observer();
  // Freed on every way out, read back or not.
  auto dialog = std::make_unique<TForm_CustomFilter>(this);
  // Its recency slider wears the skin's slider colours, as the window's size slider does.
  if (SkinEngine) ApplySkinColoursTo(*dialog, SkinColourRoles());
  QStringList custom;
  for (int i = 0; i < o.CustomFormatCount(); ++i) custom << o.GetCustomFormat(i).Extension;
  TW_FillCustomFilterDialog(*dialog, o.Filter, custom);
  const bool applied = ExecViewDialog(*dialog) == TForm_CustomFilter::kApply;
  if (applied) TW_ReadCustomFilterDialog(*dialog, o.Filter);
  return applied;
}

void TTW_MainForm::ComboBox_SortThumbsClick(int Index) {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled) return;
  // The settings announce the new order and the mirroring re-sorts the grid.
  if (const auto code = TW_SortCodeOfIndex(Index)) o.SetThumbSort(*code);
  Grid()->ApplyItemFilter();
}

void TTW_MainForm::CheckedComboBox_CaptionsChange() {
  TTW_Observer& o = Observer();
  // Off while the mirroring ticks the items itself.
  if (!o.NotifyEnabled) return;
  TCheckedComboBox* combo = ui->CheckedComboBox_Captions;
  {
    QuietSettings quiet(o);
    TLG_Thumb_CaptionsSettings captions = o.Captions;
    for (int i = 0; i < int(TW_CaptionControlRows().size()); ++i)
      captions = TW_CaptionsWithItem(captions, i, combo->IsChecked(i));
    o.SetCaptions(captions);
    if (combo->GetText().isEmpty()) combo->SetText(kTW_NoCaptionsText);
  }
  o.NotifyEnvironmentChange();
}

QList<QAction*> TTW_MainForm::CaptionMenuItems() {
  QMenu* view = ui->MenuItem_View_Captions;
  if (view->actions().isEmpty()) {
    for (const TW_CaptionControlRow& row : TW_CaptionControlRows()) {
      QAction* item = view->addAction(QString::fromUtf16(row.MenuText));
      item->setCheckable(true);
      // Each item reports itself, from whichever menu it was chosen in.
      QObject::connect(item, &QAction::triggered, this, [this, item] { CaptionMenuItemClicked(item); });
    }
  }
  return view->actions();
}

void TTW_MainForm::CaptionMenuItemClicked(QAction* Item) {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled || Item == nullptr) return;
  const int index = int(CaptionMenuItems().indexOf(Item));
  if (index < 0 || index >= int(TW_CaptionControlRows().size())) return;
  {
    QuietSettings quiet(o);
    // A checkable menu item has toggled itself before it reports: its state is the choice.
    o.SetCaptions(TW_CaptionsWithItem(o.Captions, index, Item->isChecked()));
    if (ui->CheckedComboBox_Captions->GetText().isEmpty())
      ui->CheckedComboBox_Captions->SetText(kTW_NoCaptionsText);
  }
  o.NotifyEnvironmentChange();
}

namespace {

// The slider's hint with the size, shown at once when the slider's hint is up.
void ShowSizeHint(TLSlider* Slider, int Size) {
  Slider->setToolTip(TW_ThumbSizeHint(Size));
  if (Slider->isVisible() && QToolTip::isVisible())
    QToolTip::showText(QCursor::pos(), Slider->toolTip(), Slider);
}

}  // namespace

void TTW_MainForm::TrackBar_ThumbSizeChanging(int& Position) {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled) return;
  ShowSizeHint(ui->TrackBar_ThumbSize, Position);
  // While dragging, the grid follows the unsnapped size without an announcement.
  QuietSettings quiet(o);
  Grid()->SetThumbSize(Position);
  o.SetThumbSize(Position);
}

void TTW_MainForm::TrackBar_ThumbSizeChange(int& Position) {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled) return;
  Position = TW_SnapToIncrement(Position, ui->TrackBar_ThumbSize->Increment());
  ShowSizeHint(ui->TrackBar_ThumbSize, Position);
  // Announced: the mirroring gives the grid and the slider the snapped size.
  o.SetThumbSize(Position);
}

void TTW_MainForm::CustomFormats1Click() {
  TTW_Observer& o = Observer();
  {
    // The dialog edits the settings' list directly; there is no cancel.
    TForm_AddCustomFormats dialog(o, UiServices, this);
    ExecViewDialog(dialog);
  }
  GiveCustomFormatsToGrid();
  QuietSettings quiet(o);
  Grid()->StartLoading();
}
