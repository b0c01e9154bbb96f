// Settings mirroring: every settings change reaches the window's controls here, written with
// the settings' notifications off so that no control handler echoes it back; and the deferred
// subject and description edits, announced at the scheduler's next tick.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "app/import/import_texts.h"
#include "app/mainwindow/main_form_rules.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/helpers/view_control_tables.h"
#include "platform/rounding.h"
#include "app/startup/global_objects.h"
#include "app/widgets/checked_combo_box.h"
#include "app/widgets/lslider.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Notifications off for a scope, back as they were afterwards (also after an exception).
class QuietSettings {
 public:
  // The previous state is kept and put back, so nested scopes leave notifications off until the
  // outermost scope ends. For example, an outer scope turns them off, an inner one saves false and
  // restores false, and only the outer one restores true.
  explicit QuietSettings(TTW_Observer& O) : O_(O), Old_(O.NotifyEnabled) { O_.NotifyEnabled = false; }
  ~QuietSettings() { O_.NotifyEnabled = Old_; }

 private:
  TTW_Observer& O_;
  bool Old_;
};

// Writes Text into Edit only when it differs, so the cursor of an edit the user is in stays.
void SetEditText(QLineEdit* Edit, const QString& Text) {
  // A null edit, as when findChild found nothing, is ignored.
  if (Edit && Edit->text() != Text) Edit->setText(Text);
}

void SetChecked(QAction* Action, bool Checked) {
  // A null action is ignored; an action already in the wanted state is not touched.
  if (Action && Action->isChecked() != Checked) Action->setChecked(Checked);
}

}  // namespace

// Settings changes go to SettingsChanged, environment changes to ApplyViewSettings, and scheduler
// ticks to PullEditTexts.
void TTW_MainForm::HookSettingsCallbacks() {
  Globals.Scheduler.OnFire = [this](TTW_Observer_Scheduler* Sender) {
    // A tick during a file job waits for the job's end: the announcement would rebuild what the
    // job is working through.
    if (JobGuard.Running()) {
      // The same control is scheduled again, so its texts are pulled on a later tick. A tick with
      // no control is dropped.
      if (Sender->Control) Globals.Scheduler.Schedule(Sender->Control);
      return;
    }
    PullEditTexts(Sender->Control);
  };
  Observer().OnChange = [this](TTW_Observer*) { SettingsChanged(); };
  Observer().OnEnvironmentChange = [this](TTW_Observer*) { ApplyViewSettings(); };
}

// A null control, or a name that is neither the main form nor the options frame, pulls nothing.
// The open-forms entry is still restored.
void TTW_MainForm::PullEditTexts(QObject* Control) {
  if (!Control) return;
  TTW_Observer& o = Observer();
  const QString name = Control->objectName();
  // The edited form is out of the open-forms list while its change is announced, so the
  // mirroring leaves the edits being typed in alone; it is put back only if it was there.
  const bool wasOpen = o.IsFormOpen(name);
  o.RemoveOpenForm(name);
  // Its destructor puts the form back on every way out of this method, an exception included.
  struct Restore {
    TTW_Observer& o;
    QString name;
    bool wasOpen;
    ~Restore() {
      if (wasOpen) o.AddOpenForm(name);
    }
  } restore{o, name, wasOpen};

  // The names are compared without regard to case.
  if (name.compare(kTW_MainFormName, Qt::CaseInsensitive) == 0) {
    {
      // Both texts are stored quietly, so listeners hear a single NotifyChange for the pair rather
      // than one per setter.
      QuietSettings quiet(o);
      o.SetFolderSubject(ui->Edit_subject->text());
      o.SetMinorSubject(ui->Edit_Description->text());
    }
    o.NotifyChange();
  } else if (ImportOptionsFrame && name.compare(kTW_ImportOptionsFrameName, Qt::CaseInsensitive) == 0) {
    // The edits are found by object name. Any that is missing is skipped and its setting left
    // unchanged.
    auto* subject = ImportOptionsFrame->findChild<QLineEdit*>(QStringLiteral("Edit_FolderSubject"));
    auto* author = ImportOptionsFrame->findChild<QLineEdit*>(QStringLiteral("Edit_Author"));
    auto* minor = ImportOptionsFrame->findChild<QLineEdit*>(QStringLiteral("Edit_minorSubject"));
    {
      QuietSettings quiet(o);
      if (subject) o.SetFolderSubject(subject->text());
      if (author) o.SetAuthor(author->text());
      if (minor) o.SetMinorSubject(minor->text());
    }
    o.NotifyChange();
  }
}

void TTW_MainForm::Edit_subjectChange() {
  TTW_Observer& o = Observer();
  // Notifications off means the mirroring is writing; its own writes are not handled as typing.
  if (!o.NotifyEnabled) return;
  {
    QuietSettings quiet(o);
    // The text is stored at once but announced later: the scheduler's tick calls PullEditTexts
    // with this window. Other listeners then catch up at once rather than on every keystroke.
    o.SetFolderSubject(ui->Edit_subject->text());
  }
  Globals.Scheduler.Schedule(this);
}

void TTW_MainForm::Edit_DescriptionChange() {
  TTW_Observer& o = Observer();
  if (!o.NotifyEnabled) return;
  {
    QuietSettings quiet(o);
    o.SetMinorSubject(ui->Edit_Description->text());
  }
  Globals.Scheduler.Schedule(this);
}

void TTW_MainForm::SettingsChanged() {
  // Changes that arrive before the form has finished loading are ignored.
  if (!FormLoaded) return;
  TTW_Observer& o = Observer();
  TLumigridShellProcessor& shell = *Grid()->ShellProcessor();
  // The rename formats go to the shell processor before the filter and the side panels are
  // refreshed, so both see the current naming.
  shell.SetFolderRenameFormat(o.GetFolderFormat());
  shell.SetFileRenameFormat(o.GetFileFormat());
  Grid()->ApplyItemFilter();
  RefreshSidePanels();
  // Only forms on the open-forms list are written to. PullEditTexts takes the form being typed in
  // off that list, so its edits are not overwritten mid-edit.
  if (o.IsFormOpen(kTW_ImportOptionsFrameName)) ApplySettingsToOptionsFrame();
  if (o.IsFormOpen(kTW_MainFormName)) ApplySettingsToControls();
}

void TTW_MainForm::ApplySettingsToOptionsFrame() {
  if (!ImportOptionsFrame) return;
  // The mirrored edits are written quietly, so their own change handling does not report them
  // back.
  QuietSettings quiet(Observer());
  SetEditText(ImportOptionsFrame->findChild<QLineEdit*>(QStringLiteral("Edit_FolderSubject")),
              Observer().GetFolderSubject());
  SetEditText(ImportOptionsFrame->findChild<QLineEdit*>(QStringLiteral("Edit_minorSubject")),
              Observer().GetMinorSubject());
}

void TTW_MainForm::ShortenDestPath() {
  // The path is compacted to 80% of the edit's width in the window's font; for example, a
  // 300-pixel edit gets a path at most 240 pixels wide.
  const QFontMetrics metrics(font());
  ui->Edit_DestPath->setText(TW_CompactPath(Observer().DestPath, metrics,
                                            tw::Round(0.8 * ui->Edit_DestPath->width())));
}

void TTW_MainForm::ApplySettingsToControls() {
  TTW_Observer& o = Observer();
  QuietSettings quiet(o);
  // BrowseMode 1 shows page 1, and any other value page 0. The page switch fires currentChanged,
  // which the handler ignores because notifications are off.
  const int page = o.BrowseMode == 1 ? 1 : 0;
  if (ui->PageControl_BrowseMode->currentIndex() != page)
    ui->PageControl_BrowseMode->setCurrentIndex(page);

  // ImportMode 1 means copy, and any other value means move. The button text and the two menu
  // marks follow it.
  const bool copy = o.ImportMode == 1;
  ui->Button_ok->setText(copy ? QStringLiteral("COPY..") : QStringLiteral("MOVE.."));
  ui->Button_ok->setToolTip(copy ? QStringLiteral("Start Copying Pictures..(Needs Confirmation)")
                                 : QStringLiteral("Start Importing Pictures..(Needs Confirmation)"));
  SetChecked(ui->MenuItem_ImportMode_Move, !copy);
  SetChecked(ui->MenuItem_ImportMode_Copy, copy);

  const QFontMetrics metrics(font());
  ui->Edit_SrcPath->setText(
      TW_CompactPath(o.SrcPath, metrics, tw::Round(0.8 * ui->Edit_SrcPath->width())));

  const int filter = o.Filter.Type;
  if (filter < ui->ComboBox_Filter->count() && ui->ComboBox_Filter->currentIndex() != filter)
    ui->ComboBox_Filter->setCurrentIndex(filter);
  QPalette status = ui->Panel_ThumbsFilter_Status->palette();
  // A filter type of 0 or less shows OFF on the commands panel's background. Any positive type
  // shows ON in the slider colour.
  if (filter <= 0) {
    ui->Panel_ThumbsFilter_Status->setText(QStringLiteral("OFF"));
    status.setColor(QPalette::Window, ui->Panel_Commands->palette().color(QPalette::Window));
  } else {
    ui->Panel_ThumbsFilter_Status->setText(QStringLiteral("ON"));
    status.setColor(QPalette::Window, ui->TrackBar_ThumbSize->SliderColor());
  }
  // Without auto-fill a label does not paint its palette's Window colour.
  ui->Panel_ThumbsFilter_Status->setAutoFillBackground(true);
  ui->Panel_ThumbsFilter_Status->setPalette(status);

  SetEditText(ui->Edit_subject, o.GetFolderSubject());
  SetEditText(ui->Edit_Description, o.GetMinorSubject());
  ShortenDestPath();

  // The shell processor takes the minimum year from the settings each time they are mirrored.
  Grid()->ShellProcessor()->MinimumYear = o.GetMinimumYear();

  // Each option has two menu items, and both are kept in step with the grid.
  SetChecked(ui->MenuItem_View_Thumbnails_CheckBoxes, o.ShowCheckBoxes);
  SetChecked(ui->ShowCheckboxes1, o.ShowCheckBoxes);
  SetChecked(ui->MenuItem_View_Thumbnails_RotateButtons, o.ShowRotateButtons);
  SetChecked(ui->ShowRotatebuttons1, o.ShowRotateButtons);
  Grid()->SetShowCheckBoxes(o.ShowCheckBoxes);
  Grid()->SetShowRotateButtons(o.ShowRotateButtons);

  UpdateImportSummary();
  UpdateUndoControls();
}

// DescribeImportNaming fills the counts through its out parameters. For example, toImport 12,
// total 20, folders 3 and copy mode give "You will COPY 12 (of 20) files into 3 folders."
void TTW_MainForm::UpdateImportSummary() {
  int total = 0, toImport = 0, folders = 0;
  QStringList folderLines, fileLines;
  DescribeImportNaming(Observer(), Globals.FoldersManager, total, toImport, folders, folderLines,
                       fileLines);
  const QString verb = Observer().ImportMode == 1 ? QStringLiteral("COPY") : QStringLiteral("MOVE");
  StatusPanel_->setText(QStringLiteral("     You will %1 %2 (of %3) files into %4 folders.        ")
                            .arg(verb)
                            .arg(toImport)
                            .arg(total)
                            .arg(folders));
}

// This returns what UpdateImportSummary last wrote.
QString TTW_MainForm::StatusText() const { return StatusPanel_->text(); }

void TTW_MainForm::ApplyViewSettings() {
  TTW_Observer& o = Observer();
  // Nothing is written before loading ends, or while the main form is off the open-forms list.
  if (!FormLoaded || !o.IsFormOpen(kTW_MainFormName)) return;
  QuietSettings quiet(o);

  QAction* skins[] = {ui->MenuItem_Skin_Skin1, ui->MenuItem_Skin_Skin2, ui->MenuItem_Skin_Skin3};
  for (int i = 0; i < 3; ++i) SetChecked(skins[i], o.SkinCurrent == i);
  SetChecked(ui->MenuItem_Skin_Enable, o.HasSkin);

  SetChecked(ui->MenuItem_ViewHiddenFoldersInSource, o.ShowHiddenFoldersInSource);
  SetChecked(ui->MenuItem_ViewHiddenFoldersInDest, o.ShowHiddenFoldersInDest);

  // The check is set only when it differs, so the button's toggle handling does not run for
  // nothing.
  if (ui->Button_Preview->isChecked() != o.ShowPreviewFrame)
    ui->Button_Preview->setChecked(o.ShowPreviewFrame);
  SetChecked(ui->MenuItem_ImportPreview_Show, o.ShowPreviewFrame);
  if (ui->Button_ImportOptions->isChecked() != o.ShowImportOptionsFrame)
    ui->Button_ImportOptions->setChecked(o.ShowImportOptionsFrame);
  SetChecked(ui->MenuItem_ImportOptions_Show, o.ShowImportOptionsFrame);

  SetChecked(ui->MenuItem_View_QuickSubject, o.ShowQuickSubject);
  ui->Panel_QuickSubject->setVisible(o.ShowQuickSubject);
  SetChecked(ui->MenuItem_View_QuickDescription, o.ShowQuickDescription);
  ui->Panel_QuickDescription->setVisible(o.ShowQuickDescription);

  // A container of 0 means embedded. Only then are the align items enabled.
  const bool optionsEmbedded = o.OptionsFrameContainer == 0;
  SetChecked(ui->MenuItem_ImportOptions_ToggleEmbed, optionsEmbedded);
  for (QAction* a : {ui->MenuItem_ImportOptions_AlignLeft, ui->MenuItem_ImportOptions_AlignTop,
                     ui->MenuItem_ImportOptions_AlignRight, ui->MenuItem_ImportOptions_AlignBottom})
    a->setEnabled(optionsEmbedded);
  const bool previewEmbedded = o.PreviewFrameContainer == 0;
  SetChecked(ui->MenuItem_ImportPreview_ToggleEmbed, previewEmbedded);
  for (QAction* a : {ui->MenuItem_ImportPReview_AlignLeft, ui->MenuItem_ImportPReview_AlignTop,
                     ui->MenuItem_ImportPReview_AlignRight, ui->MenuItem_ImportPReview_AlignBottom})
    a->setEnabled(previewEmbedded);

  ApplyDockLayoutToMenus();

  // Captions: the grid, the combo and the "Captions" menu from one table.
  Grid()->SetThumbCaption_Settings(o.Captions);
  TCheckedComboBox* combo = ui->CheckedComboBox_Captions;
  const auto rows = TW_CaptionControlRows();
  const QList<QAction*> menuItems = ui->MenuItem_View_Captions->actions();
  // Table row i maps to combo item i and to the Captions menu's action i. A row beyond either list
  // updates only the other one.
  for (int i = 0; i < int(rows.size()); ++i) {
    const bool on = o.Captions.contains(rows[i].Flag);
    if (i < combo->Items().size() && combo->IsChecked(i) != on) combo->SetChecked(i, on);
    if (i < menuItems.size()) SetChecked(menuItems[i], on);
  }
  // With no caption checked, the combo shows "No Captions" instead of an empty text.
  if (combo->CheckedCount() == 0) combo->SetText(QStringLiteral("No Captions"));

  Grid()->SetThumbSize(o.ThumbSize);
  // The slider is moved only when it differs from the setting.
  if (ui->TrackBar_ThumbSize->SliderPos() != o.ThumbSize)
    ui->TrackBar_ThumbSize->SetSliderPos(o.ThumbSize);

  // The grid is re-sorted when the sort type changed or the grid is not currently sorted.
  if (o.ThumbSort != Grid()->SortType() || !Grid()->Sorted()) Grid()->SetSortType(o.ThumbSort);
  const int sortIndex = TW_SortComboIndexOf(o.ThumbSort);
  // A sort type with no combo row (index -1 or out of range) leaves the combo as it is.
  if (sortIndex >= 0 && sortIndex < ui->ComboBox_SortThumbs->count() &&
      ui->ComboBox_SortThumbs->currentIndex() != sortIndex)
    ui->ComboBox_SortThumbs->setCurrentIndex(sortIndex);
}

// The controls the mirroring writes into get their items here, and the two quick edits their
// handlers (on textEdited: typing only, never the mirroring's own writes).
void TTW_MainForm::ConnectCommonControls() {
  // The combos are filled only while empty, so a second call adds no duplicate items.
  if (ui->ComboBox_Filter->count() == 0)
    for (const char16_t* text : TW_FilterComboTexts())
      ui->ComboBox_Filter->addItem(QString::fromUtf16(text));
  if (ui->ComboBox_SortThumbs->count() == 0)
    for (const TW_SortComboRow& row : TW_SortComboRows())
      ui->ComboBox_SortThumbs->addItem(QString::fromUtf16(row.Text));
  TCheckedComboBox* captions = ui->CheckedComboBox_Captions;
  if (captions->Items().isEmpty()) {
    QStringList items;
    for (const TW_CaptionControlRow& row : TW_CaptionControlRows())
      items << QString::fromUtf16(row.ComboText);
    captions->SetItems(items);
  }

  // textEdited fires only for user typing, so the mirroring's setText writes never reach these
  // handlers.
  QObject::connect(ui->Edit_subject, &QLineEdit::textEdited, this, [this] { Edit_subjectChange(); });
  QObject::connect(ui->Edit_Description, &QLineEdit::textEdited, this,
                   [this] { Edit_DescriptionChange(); });
}
