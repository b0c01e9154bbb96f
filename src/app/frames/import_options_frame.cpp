// The import options frame: its naming controls and how they mirror the settings (the preset
// strip and the hosting have files of their own).
#include "app/frames/import_options_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/engine/engine.h"
#include "app/helpers/tw_ui_services.h"
#include "app/settings/observer.h"
#include "app/settings/observer_scheduler.h"
#include "app/settings/registry.h"
#include "app/skins/skins.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_importoptionsframe.h"

namespace {

// Background and text colours of the caption strip, painted by PaintOwnColours in the constructor.
const QColor kCaptionColour(219, 219, 219);
const QColor kCaptionFontColour(62, 62, 62);
// Base colour of the folder-naming edits and combos, with the next constant doing the same for the
// file-naming controls.
const QColor kFolderControlColour(253, 240, 153);
const QColor kFileControlColour(202, 227, 226);

// Sets both the Base role, which edit fields fill with, and the Button role, which combo boxes
// draw with, so one call tints either kind of control.
void SetBaseColour(QWidget* Control, const QColor& Colour) {
  QPalette p = Control->palette();
  p.setColor(QPalette::Base, Colour);
  p.setColor(QPalette::Button, Colour);
  Control->setPalette(p);
}

// Notifications stay off while a writer runs and are on again however it ends.
class NotificationsOff {
 public:
  // While NotifyEnabled is false, PushToSettings and EditChanged return at once, so nothing is
  // written back while the guard lives.
  explicit NotificationsOff(TTW_Observer& Observer) : observer_(Observer) {
    observer_.NotifyEnabled = false;
  }
  // Sets NotifyEnabled to true whatever it was before, not back to its earlier value.
  ~NotificationsOff() { observer_.NotifyEnabled = true; }
  // Not copyable, so only one object ever switches notifications back on.
  NotificationsOff(const NotificationsOff&) = delete;
  NotificationsOff& operator=(const NotificationsOff&) = delete;

 private:
  TTW_Observer& observer_;
};

}  // namespace

TTw_ImportOptionsFrame::TTw_ImportOptionsFrame(TTW_Observer& Observer,
                                               TTW_Observer_Scheduler& Scheduler,
                                               TW_UiServices& Ui, QWidget* Parent)
    : QWidget(Parent),
      Observer(Observer),
      Scheduler(Scheduler),
      Ui_(Ui),
      ui(std::make_unique<Ui::TTw_ImportOptionsFrame>()) {
  // setupUi must run first: the member pointers below are copied out of the objects it creates.
  ui->setupUi(this);
  FrameLayout = ui->Layout_Frame;
  Panel_Caption = ui->Panel_Caption;
  SpeedButton2 = ui->SpeedButton2;
  Panel_Preset = ui->Panel_Preset;
  ComboBox_Presets = ui->ComboBox_Presets;
  PageControl1 = ui->PageControl1;
  Tab_MainOptions = ui->Tab_MainOptions;
  Tab_OtherOptions = ui->Tab_OtherOptions;
  Panel_Folders = ui->Panel_Folders;
  Panel_Files = ui->Panel_Files;
  ComboBox_Folders_RenameFormat = ui->ComboBox_Folders_RenameFormat;
  Panel_Folders_RenameOptions_Subject = ui->Panel_Folders_RenameOptions_Subject;
  Panel_Folders_RenameOptions_Separator = ui->Panel_Folders_RenameOptions_Separator;
  Panel_Folders_RenameOptions_Date = ui->Panel_Folders_RenameOptions_Date;
  Edit_FolderSubject = ui->Edit_FolderSubject;
  Edit_SepMain_Folders = ui->Edit_SepMain_Folders;
  CheckBox_FoldersTree = ui->CheckBox_FoldersTree;
  ComboBox_Folders_DateStyle = ui->ComboBox_Folders_DateStyle;
  ComboBox_Files_Renaming = ui->ComboBox_Files_Renaming;
  Panel_Files_renameoptions_Subject = ui->Panel_Files_renameoptions_Subject;
  Panel_Files_renameoptions_Separator = ui->Panel_Files_renameoptions_Separator;
  Panel_Files_renameoptions_Date = ui->Panel_Files_renameoptions_Date;
  Edit_minorSubject = ui->Edit_minorSubject;
  Edit_SepAuthor = ui->Edit_SepAuthor;
  Edit_Author = ui->Edit_Author;
  Edit_SepMain_Files = ui->Edit_SepMain_Files;
  Label_FileSerial = ui->Label_FileSerial;
  ComboBox_Files_DateTime_Style = ui->ComboBox_Files_DateTime_Style;
  ComboBox_Capitalization = ui->ComboBox_Capitalization;
  CheckBox_UseExif = ui->CheckBox_UseExif;
  CheckBox_FileTypeFolder = ui->CheckBox_FileTypeFolder;
  CheckBox_TypeFolder_Capitalized = ui->CheckBox_TypeFolder_Capitalized;
  Edit_SepDate = ui->Edit_SepDate;
  Edit_SepTime = ui->Edit_SepTime;
  Button_Separators_SetDefault = ui->Button_Separators_SetDefault;

  // The preset toolbar: four buttons in front of the preset combo.
  TBToolbar_Presets = new QToolBar(Panel_Preset);
  TBToolbar_Presets->setObjectName(QStringLiteral("TBToolbar_Presets"));
  TBToolbar_Presets->setIconSize(QSize(16, 16));
  TBToolbar_Presets->setMovable(false);
  TBToolbar_Presets->setFloatable(false);
  // Each action shows a standard style icon and uses the hint as both its text and its tooltip.
  auto addItem = [this](const char* Name, QStyle::StandardPixmap Icon, const QString& Hint) {
    QAction* action = TBToolbar_Presets->addAction(style()->standardIcon(Icon), Hint);
    action->setObjectName(QLatin1String(Name));
    action->setToolTip(Hint);
    return action;
  };
  TBItem_AddPreset = addItem("TBItem_AddPreset", QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Add Current Settings as New Preset"));
  TBItem_DeletePreset = addItem("TBItem_DeletePreset", QStyle::SP_TrashIcon,
                                QStringLiteral("Delete the Current Preset"));
  TBItem_LoadPreset = addItem("TBItem_LoadPreset", QStyle::SP_DialogOpenButton,
                              QStringLiteral("Import Preset from File"));
  TBItem_SavePreset = addItem("TBItem_SavePreset", QStyle::SP_DialogSaveButton,
                              QStringLiteral("Export Preset to File.."));
  // Index 0 puts the toolbar before the preset combo in the preset panel's layout.
  ui->Layout_Preset->insertWidget(0, TBToolbar_Presets);
  ComboBox_Presets->setMinimumContentsLength(12);

  ComboBox_Folders_RenameFormat->addItems(FolderRenameItems());
  ComboBox_Folders_DateStyle->addItems(FolderDateStyleItems());
  ComboBox_Files_Renaming->addItems(FileRenameItems());
  ComboBox_Files_DateTime_Style->addItems(FileDateTimeStyleItems());
  ComboBox_Capitalization->addItems(CapitalizationItems());
  // The naming choices are read whole; the long date styles show their start and drop down in
  // full.
  for (QComboBox* combo : {ComboBox_Folders_RenameFormat, ComboBox_Files_Renaming, ComboBox_Capitalization})
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The two halves share the tab equally, whatever their contents ask for.
  ui->Layout_MainOptions->setStretch(0, 1);
  ui->Layout_MainOptions->setStretch(1, 1);
  // A minimum width of 0 lets each half shrink, so the equal stretch above decides the split.
  for (QFrame* half : {Panel_Folders, Panel_Files}) half->setMinimumWidth(0);
  for (QComboBox* combo : {ComboBox_Folders_DateStyle, ComboBox_Files_DateTime_Style}) {
    combo->setMinimumContentsLength(12);
    // Expanding lets the date-style combos take the width left over in their row, with room for at
    // least 12 characters.
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // The caption strip keeps its own colours under every skin.
  Panel_Caption->setProperty("Tag", 99);
  PaintOwnColours(Panel_Caption, kCaptionColour, kCaptionFontColour);
  for (QWidget* w : {static_cast<QWidget*>(ComboBox_Folders_RenameFormat),
                     static_cast<QWidget*>(Edit_FolderSubject), static_cast<QWidget*>(Edit_SepMain_Folders),
                     static_cast<QWidget*>(ComboBox_Folders_DateStyle)})
    SetBaseColour(w, kFolderControlColour);
  for (QWidget* w : {static_cast<QWidget*>(ComboBox_Files_Renaming), static_cast<QWidget*>(Edit_minorSubject),
                     static_cast<QWidget*>(Edit_SepAuthor), static_cast<QWidget*>(Edit_Author),
                     static_cast<QWidget*>(Edit_SepMain_Files),
                     static_cast<QWidget*>(ComboBox_Files_DateTime_Style)})
    SetBaseColour(w, kFileControlColour);

  // FrameSize is the frame's design size, enlarged when the contents need more.
  resize(FrameSize());

  // The prompt for text opens with this frame as its parent; it is stored as a callable member, so
  // it can be replaced.
  AskText = [this](TInputTextQueryOptions& Options, QPoint Point, std::uint8_t Placement) {
    return InputTextQuery(Options, Point, Placement, this);
  };
  // Connected last, once every control pointer used by the handlers has been set.
  ConnectHandlers();
}

TTw_ImportOptionsFrame::~TTw_ImportOptionsFrame() = default;

void TTw_ImportOptionsFrame::ConnectHandlers() {
  // Only signals the user raises: setting a control from code never reaches a handler.
  auto click = [this](QAbstractButton* Button, void (TTw_ImportOptionsFrame::*Handler)()) {
    // The member function pointer is bound in a lambda whose context is this frame, so the
    // connection ends when the frame is destroyed.
    connect(Button, &QAbstractButton::clicked, this, [this, Handler] { (this->*Handler)(); });
  };
  auto choice = [this](QComboBox* Combo, void (TTw_ImportOptionsFrame::*Handler)()) {
    connect(Combo, &QComboBox::activated, this, [this, Handler] { (this->*Handler)(); });
  };
  auto typing = [this](QLineEdit* Edit, void (TTw_ImportOptionsFrame::*Handler)()) {
    connect(Edit, &QLineEdit::textEdited, this, [this, Handler] { (this->*Handler)(); });
  };
  auto trigger = [this](QAction* Action, void (TTw_ImportOptionsFrame::*Handler)()) {
    connect(Action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
  };
  click(CheckBox_UseExif, &TTw_ImportOptionsFrame::CheckBox_UseExifClick);
  click(CheckBox_FoldersTree, &TTw_ImportOptionsFrame::CheckBox_FoldersTreeClick);
  click(CheckBox_FileTypeFolder, &TTw_ImportOptionsFrame::CheckBox_FileTypeFolderClick);
  click(CheckBox_TypeFolder_Capitalized, &TTw_ImportOptionsFrame::CheckBox_TypeFolder_CapitalizedClick);
  click(Button_Separators_SetDefault, &TTw_ImportOptionsFrame::Button_Separators_SetDefaultClick);
  click(SpeedButton2, &TTw_ImportOptionsFrame::SpeedButton2Click);
  choice(ComboBox_Folders_RenameFormat, &TTw_ImportOptionsFrame::ComboBox_Folders_RenameFormatClick);
  choice(ComboBox_Folders_DateStyle, &TTw_ImportOptionsFrame::ComboBox_Folders_DateStyleClick);
  choice(ComboBox_Files_Renaming, &TTw_ImportOptionsFrame::ComboBox_Files_RenamingClick);
  choice(ComboBox_Files_DateTime_Style, &TTw_ImportOptionsFrame::ComboBox_Files_DateTime_StyleClick);
  choice(ComboBox_Capitalization, &TTw_ImportOptionsFrame::ComboBox_CapitalizationClick);
  choice(ComboBox_Presets, &TTw_ImportOptionsFrame::ComboBox_PresetsClick);
  typing(Edit_FolderSubject, &TTw_ImportOptionsFrame::Edit_FolderSubjectChange);
  typing(Edit_Author, &TTw_ImportOptionsFrame::Edit_AuthorChange);
  typing(Edit_minorSubject, &TTw_ImportOptionsFrame::Edit_minorSubjectChange);
  typing(Edit_SepDate, &TTw_ImportOptionsFrame::Edit_SepDateChange);
  typing(Edit_SepTime, &TTw_ImportOptionsFrame::Edit_SepTimeChange);
  typing(Edit_SepAuthor, &TTw_ImportOptionsFrame::Edit_SepAuthorChange);
  typing(Edit_SepMain_Folders, &TTw_ImportOptionsFrame::Edit_SepMain_FoldersChange);
  typing(Edit_SepMain_Files, &TTw_ImportOptionsFrame::Edit_SepMain_FilesChange);
  trigger(TBItem_AddPreset, &TTw_ImportOptionsFrame::TBItem_AddPresetClick);
  trigger(TBItem_DeletePreset, &TTw_ImportOptionsFrame::TBItem_DeletePresetClick);
  trigger(TBItem_LoadPreset, &TTw_ImportOptionsFrame::TBItem_LoadPresetClick);
  trigger(TBItem_SavePreset, &TTw_ImportOptionsFrame::TBItem_SavePresetClick);
}

// ---- Style lists

std::optional<QString> TTw_ImportOptionsFrame::GetFolderDateFormat() const {
  // Returns the empty optional when the selected item has no format; PushToSettings then keeps the
  // stored format.
  return FolderDateFormatOfItem(ComboBox_Folders_DateStyle->currentIndex());
}

void TTw_ImportOptionsFrame::SelectFolderDateStyle(const QString& DateFormat) {
  // A format matching no item gives -1 and leaves the selection as it was.
  const int item = ItemOfFolderDateFormat(DateFormat);
  if (item >= 0) ComboBox_Folders_DateStyle->setCurrentIndex(item);
}

std::optional<TW_FileDateTimeFormats> TTw_ImportOptionsFrame::GetFileDateTimeFormats() const {
  return FileDateTimeFormatsOfItem(ComboBox_Files_DateTime_Style->currentIndex());
}

void TTw_ImportOptionsFrame::SelectFileDateTimeStyle(const QString& DateFormat,
                                                     const QString& TimeFormat) {
  const int item = ItemOfFileDateTimeFormats(DateFormat, TimeFormat);
  if (item >= 0) ComboBox_Files_DateTime_Style->setCurrentIndex(item);
}

// ---- Settings into the controls and back

void TTw_ImportOptionsFrame::LoadFromSettings() {
  {
    // Notifications stay off for the whole block, so no write goes back to the observer while the
    // controls are filled; the guard ends at the closing brace.
    NotificationsOff off(Observer);
    const TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    const TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    auto select = [](QComboBox* Combo, int Item) {
      if (Item >= 0) Combo->setCurrentIndex(Item);  // an unknown value keeps the selection
    };
    // File and folder formats share one UseExif control, and it is loaded from the file format.
    CheckBox_UseExif->setChecked(l.UseExif);
    CheckBox_FileTypeFolder->setChecked(f.AddFileTypeFolder);
    CheckBox_TypeFolder_Capitalized->setChecked(f.CapitalizeTypeFolder);
    Edit_SepMain_Files->setText(l.SepMain);
    Edit_SepMain_Folders->setText(f.SepMain);
    // The date and time separators are shared controls, and both are loaded from the folder
    // format.
    Edit_SepDate->setText(f.SepDate);
    Edit_SepTime->setText(f.SepTime);
    Edit_SepAuthor->setText(l.SepAuthor);
    SelectFolderDateStyle(f.DateFormat);
    Edit_FolderSubject->setText(Observer.GetFolderSubject());
    CheckBox_FoldersTree->setChecked(Observer.GetDivideTree());
    select(ComboBox_Folders_RenameFormat, ItemOfFolderRenameOption(f.RenameOptions));
    SelectFileDateTimeStyle(l.DateFormat, l.TimeFormat);
    Edit_minorSubject->setText(Observer.GetMinorSubject());
    Edit_Author->setText(Observer.GetAuthor());
    select(ComboBox_Files_Renaming, ItemOfFileRenameOption(l.RenameOptions));
    select(ComboBox_Capitalization, ItemOfCapitalizeOption(l.CapitalizeOptions));
  }
  // Runs after the guard has switched notifications back on; a null Sender keeps the preset
  // combo's selection.
  ArrangeControls(nullptr);
}

void TTw_ImportOptionsFrame::PushToSettings(QObject* Sender) {
  // Returns while another writer has notifications off, so a write that triggers a handler does
  // not recurse.
  if (!Observer.NotifyEnabled) return;
  {
    // Notifications come back on, and the one announcement is made, however the writes end.
    struct AnnounceOnExit {
      TTW_Observer& Observer;
      ~AnnounceOnExit() {
        Observer.NotifyEnabled = true;
        Observer.NotifyChange();
      }
    } announce{Observer};
    // Switched off after the guard exists, so no path leaves notifications off.
    Observer.NotifyEnabled = false;

    Observer.SetFolderSubject(Edit_FolderSubject->text());
    Observer.SetDivideTree(CheckBox_FoldersTree->isChecked());

    // One checkbox feeds both formats, so folder and file naming always agree on UseExif.
    const bool useExif = CheckBox_UseExif->isChecked();
    TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    f.UseExif = useExif;
    f.AddFileTypeFolder = CheckBox_FileTypeFolder->isChecked();
    f.CapitalizeTypeFolder = CheckBox_TypeFolder_Capitalized->isChecked();
    f.SepMain = Edit_SepMain_Folders->text();
    f.SepDate = Edit_SepDate->text();
    f.SepTime = Edit_SepTime->text();
    // SepSubject is cleared in both formats on every push.
    f.SepSubject.clear();
    if (const auto date = GetFolderDateFormat()) f.DateFormat = *date;
    if (const auto option = FolderRenameOptionOfItem(ComboBox_Folders_RenameFormat->currentIndex()))
      f.RenameOptions = *option;
    // The pick mode is worked out from the new rename options and date format before the folder
    // format is stored, with the current pick mode passed in.
    Observer.SetPickMode(
        PickModeForFolderFormat(f.RenameOptions, f.DateFormat, useExif, Observer.GetPickMode()));
    Observer.SetFolderFormat(f);
    Observer.SetAuthor(Edit_Author->text());
    Observer.SetMinorSubject(Edit_minorSubject->text());

    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    l.UseExif = useExif;
    l.SepMain = Edit_SepMain_Files->text();
    l.SepDate = Edit_SepDate->text();
    l.SepTime = Edit_SepTime->text();
    l.SepSubject.clear();
    l.SepAuthor = Edit_SepAuthor->text();
    if (const auto formats = GetFileDateTimeFormats()) {
      l.DateFormat = formats->DateFormat;
      l.TimeFormat = formats->TimeFormat;
    }
    if (const auto option = FileRenameOptionOfItem(ComboBox_Files_Renaming->currentIndex()))
      l.RenameOptions = *option;
    if (const auto option = CapitalizeOptionOfItem(ComboBox_Capitalization->currentIndex()))
      l.CapitalizeOptions = *option;
    Observer.SetFileFormat(l);
  }
  // Runs after the announcement, with the values just written.
  ArrangeControls(Sender);
}

void TTw_ImportOptionsFrame::RestackSubPanels(QVBoxLayout* Layout,
                                              const std::array<TW_SubPanel, 3>& Order,
                                              QFrame* Subject, QFrame* Separator, QFrame* Date) {
  // The caption strip stays first; the three sub-panels follow it in Order.
  for (QFrame* panel : {Subject, Separator, Date}) Layout->removeWidget(panel);
  // Example: Order {Date, Subject, Separator} puts Date at 1, Subject at 2 and Separator at 3,
  // after the caption at 0.
  int at = 1;
  for (TW_SubPanel which : Order) {
    QFrame* panel = which == TW_SubPanel::Subject ? Subject
                    : which == TW_SubPanel::Separator ? Separator
                                                       : Date;
    Layout->insertWidget(at++, panel);
  }
}

void TTw_ImportOptionsFrame::ArrangeControls(QObject* Sender) {
  // Load passes null and the preset combo passes itself, so only those keep the preset selection;
  // any other change clears it to no item.
  if (Sender && Sender != ComboBox_Presets) ComboBox_Presets->setCurrentIndex(-1);
  const TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
  const TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
  // The file type folder state comes from the checkbox, not the observer, so during typing it
  // follows the control as it is now shown.
  const TW_OptionsArrangement a = ArrangeImportOptions(
      f.RenameOptions, l.RenameOptions, Observer.GetDivideTree(), CheckBox_FileTypeFolder->isChecked());

  CheckBox_FoldersTree->setVisible(a.FoldersTreeVisible);
  Panel_Folders_RenameOptions_Date->setVisible(a.FolderDateVisible);
  RestackSubPanels(ui->Layout_Folders, a.FolderOrder, Panel_Folders_RenameOptions_Subject,
                   Panel_Folders_RenameOptions_Separator, Panel_Folders_RenameOptions_Date);
  Edit_SepMain_Folders->setEnabled(a.FolderSeparatorEnabled);

  Panel_Files_renameoptions_Subject->setVisible(a.FileSubjectVisible);
  Panel_Files_renameoptions_Separator->setVisible(a.FileSeparatorVisible);
  Panel_Files_renameoptions_Date->setVisible(a.FileDateVisible);
  RestackSubPanels(ui->Layout_Files, a.FileOrder, Panel_Files_renameoptions_Subject,
                   Panel_Files_renameoptions_Separator, Panel_Files_renameoptions_Date);
  Label_FileSerial->setVisible(a.FileSerialVisible);

  CheckBox_TypeFolder_Capitalized->setEnabled(a.TypeFolderCapitalizedEnabled);
}

// ---- Clicks and choices: the whole frame is written, one announcement

void TTw_ImportOptionsFrame::CheckBox_UseExifClick() { PushToSettings(CheckBox_UseExif); }
// Each handler passes its own control, so ArrangeControls clears the preset selection.
void TTw_ImportOptionsFrame::CheckBox_FoldersTreeClick() { PushToSettings(CheckBox_FoldersTree); }
void TTw_ImportOptionsFrame::ComboBox_Folders_RenameFormatClick() {
  PushToSettings(ComboBox_Folders_RenameFormat);
}
void TTw_ImportOptionsFrame::ComboBox_Folders_DateStyleClick() {
  PushToSettings(ComboBox_Folders_DateStyle);
}
void TTw_ImportOptionsFrame::ComboBox_Files_RenamingClick() {
  PushToSettings(ComboBox_Files_Renaming);
}
void TTw_ImportOptionsFrame::ComboBox_Files_DateTime_StyleClick() {
  PushToSettings(ComboBox_Files_DateTime_Style);
}
void TTw_ImportOptionsFrame::ComboBox_CapitalizationClick() {
  PushToSettings(ComboBox_Capitalization);
}
void TTw_ImportOptionsFrame::CheckBox_FileTypeFolderClick() {
  PushToSettings(CheckBox_FileTypeFolder);
}
void TTw_ImportOptionsFrame::CheckBox_TypeFolder_CapitalizedClick() {
  PushToSettings(CheckBox_TypeFolder_Capitalized);
}

// ---- Typing: this edit's value only, announced by the scheduler

void TTw_ImportOptionsFrame::EditChanged(QObject* Sender, const std::function<void()>& Write) {
  // Same guard as PushToSettings: nothing is written while another writer has notifications off.
  if (!Observer.NotifyEnabled) return;
  {
    // The write itself makes no announcement; Schedule below raises it later, so a burst of
    // keystrokes can be announced once.
    NotificationsOff off(Observer);
    Write();
  }
  // Called after the guard's block, so notifications are already back on.
  Scheduler.Schedule(this);
  ArrangeControls(Sender);
}

void TTw_ImportOptionsFrame::Edit_FolderSubjectChange() {
  EditChanged(Edit_FolderSubject, [this] { Observer.SetFolderSubject(Edit_FolderSubject->text()); });
}

void TTw_ImportOptionsFrame::Edit_AuthorChange() {
  EditChanged(Edit_Author, [this] { Observer.SetAuthor(Edit_Author->text()); });
}

void TTw_ImportOptionsFrame::Edit_minorSubjectChange() {
  EditChanged(Edit_minorSubject, [this] { Observer.SetMinorSubject(Edit_minorSubject->text()); });
}

void TTw_ImportOptionsFrame::Edit_SepDateChange() {
  EditChanged(Edit_SepDate, [this] {
    TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    // The date separator is one control for both formats, so both get the same text.
    f.SepDate = l.SepDate = Edit_SepDate->text();
    Observer.SetFolderFormat(f);
    Observer.SetFileFormat(l);
  });
}

void TTw_ImportOptionsFrame::Edit_SepTimeChange() {
  EditChanged(Edit_SepTime, [this] {
    TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    // Likewise, the time separator is written to both formats.
    f.SepTime = l.SepTime = Edit_SepTime->text();
    Observer.SetFolderFormat(f);
    Observer.SetFileFormat(l);
  });
}

void TTw_ImportOptionsFrame::Edit_SepAuthorChange() {
  EditChanged(Edit_SepAuthor, [this] {
    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    l.SepAuthor = Edit_SepAuthor->text();
    Observer.SetFileFormat(l);
  });
}

void TTw_ImportOptionsFrame::Edit_SepMain_FoldersChange() {
  EditChanged(Edit_SepMain_Folders, [this] {
    TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    f.SepMain = Edit_SepMain_Folders->text();
    Observer.SetFolderFormat(f);
  });
}

void TTw_ImportOptionsFrame::Edit_SepMain_FilesChange() {
  EditChanged(Edit_SepMain_Files, [this] {
    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    l.SepMain = Edit_SepMain_Files->text();
    Observer.SetFileFormat(l);
  });
}

// ---- "Reset Options": the separators only, from the grid's default formats

void TTw_ImportOptionsFrame::Button_Separators_SetDefaultClick() {
  // Any answer but Ok leaves every separator untouched.
  if (Ui_.OkCancelQuestion(
          QStringLiteral("Are you sure you want to reset the settings to default values?")) !=
      TW_UserPrompter::Answer::Ok)
    return;
  // Without a grid the defaults are the factory formats the grid's processor starts with.
  TLG_Shell_FolderRenameFormat defaultFolder = FactoryFolderRenameFormat();
  TLG_Shell_FileRenameFormat defaultFile = FactoryFileRenameFormat();
  // A browser overrides the factory defaults with its shell processor's default formats.
  if (Observer.Browser) {
    defaultFolder = Observer.Browser->ShellProcessor()->DefaultFolderRenameFormat;
    defaultFile = Observer.Browser->ShellProcessor()->DefaultFileRenameFormat;
  }
  {
    // Only the separator fields change; rename options, date formats and subjects keep their
    // values.
    NotificationsOff off(Observer);
    TLG_Shell_FolderRenameFormat f = Observer.GetFolderFormat();
    f.SepMain = defaultFolder.SepMain;
    f.SepDate = defaultFolder.SepDate;
    f.SepTime = defaultFolder.SepTime;
    f.SepSubject = defaultFolder.SepSubject;
    TLG_Shell_FileRenameFormat l = Observer.GetFileFormat();
    l.SepMain = defaultFile.SepMain;
    l.SepDate = defaultFile.SepDate;
    l.SepTime = defaultFile.SepTime;
    l.SepSubject = defaultFile.SepSubject;
    l.SepAuthor = defaultFile.SepAuthor;
    Observer.SetFolderFormat(f);
    Observer.SetFileFormat(l);
  }
  // ReloadAndPush's PushToSettings clears SepSubject again in both formats, so the subject
  // separators copied here do not survive.
  ReloadAndPush(Button_Separators_SetDefault);
}

void TTw_ImportOptionsFrame::ReloadAndPush(QObject* Sender) {
  // The load comes first so the controls show the new separators; pushing first would write the
  // old control text back over them.
  LoadFromSettings();
  // The push writes the whole frame from the controls and makes the one announcement for the
  // reset.
  PushToSettings(Sender);
}

void TTw_ImportOptionsFrame::ShowMessageIfError(const QString& Message) {
  // An empty message shows nothing, so callers can pass a result without checking it.
  if (!Message.isEmpty()) Ui_.Message(TW_UserPrompter::Kind::Error, Message);
}
