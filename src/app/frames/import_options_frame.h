#pragma once
// The import options frame: the editor of the naming settings of an import (destination folder
// naming, file naming, separators, capitalization, EXIF dates, the file-type folder) with the
// preset strip at its top. One frame lives for the whole run and moves between a dock panel of
// the main window, its own window (TTW_Options_DLG_form) and nowhere (frame_hosting.h).
//
// The frame keeps no naming state: every control mirrors a value of the settings object, and
// NotifyEnabled is the one guard against feedback. LoadFromSettings sets the controls with it
// off, so the controls' own signals fall through; the handlers are connected only to signals the
// user raises (clicked, activated, textEdited) and do nothing while it is off. A click or a
// combo choice writes every control back and announces the change once (PushToSettings); typing
// writes only its own value with notifications off and leaves the announcement to the
// scheduler's next tick, so the text being typed is never rewritten under the user.
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/dialogs/input_text_query.h"
#include "app/frames/frame_hosting.h"
#include "app/frames/import_options_mapping.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TTW_Engine;
class TTW_Observer;
class TTW_Observer_Scheduler;
class TW_UiServices;
namespace Ui {
class TTw_ImportOptionsFrame;
}

class TTw_ImportOptionsFrame : public QWidget, public TW_HostedFrame {
 public:
  // The frame is made hidden and without a host; ShowIn puts it somewhere. Observer, Scheduler
  // and Ui outlive it.
  TTw_ImportOptionsFrame(TTW_Observer& Observer, TTW_Observer_Scheduler& Scheduler,
                         TW_UiServices& Ui, QWidget* Parent = nullptr);
  ~TTw_ImportOptionsFrame() override;

  // The frame's component name: its object name and its key in the open-forms list.
  static inline const QString ComponentName = QStringLiteral("Tw_ImportOptionsFrame");

  // ---- Naming controls
  void LoadFromSettings();
  // Every control into the settings, the pick mode derived, one change notification, then
  // ArrangeControls (Sender). Nothing at all while notifications are off.
  void PushToSettings(QObject* Sender);
  // Shows, hides, orders and enables the sub-panels for the current formats; any Sender but the
  // preset combo clears the preset selection.
  void ArrangeControls(QObject* Sender);
  // The two style lists in both directions: a value found in no item leaves the selection, a
  // combo without selection gives no value.
  std::optional<QString> GetFolderDateFormat() const;
  void SelectFolderDateStyle(const QString& DateFormat);
  std::optional<TW_FileDateTimeFormats> GetFileDateTimeFormats() const;
  void SelectFileDateTimeStyle(const QString& DateFormat, const QString& TimeFormat);

  // Handlers (the user's clicks, choices and typing).
  void CheckBox_UseExifClick();
  void CheckBox_FoldersTreeClick();
  void ComboBox_Folders_RenameFormatClick();
  void ComboBox_Folders_DateStyleClick();
  void ComboBox_Files_RenamingClick();
  void ComboBox_Files_DateTime_StyleClick();
  void ComboBox_CapitalizationClick();
  void CheckBox_FileTypeFolderClick();
  void CheckBox_TypeFolder_CapitalizedClick();
  void Edit_FolderSubjectChange();
  void Edit_AuthorChange();
  void Edit_minorSubjectChange();
  void Edit_SepDateChange();
  void Edit_SepTimeChange();
  void Edit_SepAuthorChange();
  void Edit_SepMain_FoldersChange();
  void Edit_SepMain_FilesChange();
  void Button_Separators_SetDefaultClick();  // "Reset Options"

  // ---- Preset strip
  void TBItem_AddPresetClick();
  void TBItem_DeletePresetClick();
  void ComboBox_PresetsClick();
  void TBItem_LoadPresetClick();
  void TBItem_SavePresetClick();
  void FillPresetCombo();
  int IndexOfPreset(const QString& Name) const;  // exact, case-sensitive; -1 when none

  // How "Add" asks for the name: the text input dialog by default; tests answer it. True with
  // Options.Value set on Ok.
  std::function<bool(TInputTextQueryOptions& Options, QPoint Point, std::uint8_t Placement)>
      AskText;

  // ---- Hosting (frame_hosting.h)
  QWidget* FrameWidget() override { return this; }
  QString FrameName() const override { return ComponentName; }
  QSize FrameSize() const override;
  QWidget* Host() const override { return host_; }
  QWidget* CaptionStrip() const override;
  QWidget* CreateWindowHost(QWidget* Parent) override;
  void ShowIn(QWidget* Host) override;
  void CloseFrame() override;
  void HideFrame() override;
  void Detach() override;
  void ApplyLayout(bool ApplyLimits) override;
  void SaveLayout() override;
  void SpeedButton2Click() { CloseFrame(); }

  QStringList PresetNames;

  // ---- Components (from the form; the toolbar is made in code)
  QFrame* Panel_Caption = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QFrame* Panel_Preset = nullptr;
  QToolBar* TBToolbar_Presets = nullptr;
  QAction* TBItem_AddPreset = nullptr;
  QAction* TBItem_DeletePreset = nullptr;
  QAction* TBItem_LoadPreset = nullptr;
  QAction* TBItem_SavePreset = nullptr;
  QComboBox* ComboBox_Presets = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* Tab_MainOptions = nullptr;
  QWidget* Tab_OtherOptions = nullptr;
  QFrame* Panel_Folders = nullptr;
  QFrame* Panel_Files = nullptr;
  QComboBox* ComboBox_Folders_RenameFormat = nullptr;
  QFrame* Panel_Folders_RenameOptions_Subject = nullptr;
  QFrame* Panel_Folders_RenameOptions_Separator = nullptr;
  QFrame* Panel_Folders_RenameOptions_Date = nullptr;
  QLineEdit* Edit_FolderSubject = nullptr;
  QLineEdit* Edit_SepMain_Folders = nullptr;
  QCheckBox* CheckBox_FoldersTree = nullptr;
  QComboBox* ComboBox_Folders_DateStyle = nullptr;
  QComboBox* ComboBox_Files_Renaming = nullptr;
  QFrame* Panel_Files_renameoptions_Subject = nullptr;
  QFrame* Panel_Files_renameoptions_Separator = nullptr;
  QFrame* Panel_Files_renameoptions_Date = nullptr;
  QLineEdit* Edit_minorSubject = nullptr;
  QLineEdit* Edit_SepAuthor = nullptr;
  QLineEdit* Edit_Author = nullptr;
  QLineEdit* Edit_SepMain_Files = nullptr;
  QLabel* Label_FileSerial = nullptr;
  QComboBox* ComboBox_Files_DateTime_Style = nullptr;
  QComboBox* ComboBox_Capitalization = nullptr;
  QCheckBox* CheckBox_UseExif = nullptr;
  QCheckBox* CheckBox_FileTypeFolder = nullptr;
  QCheckBox* CheckBox_TypeFolder_Capitalized = nullptr;
  QLineEdit* Edit_SepDate = nullptr;
  QLineEdit* Edit_SepTime = nullptr;
  QPushButton* Button_Separators_SetDefault = nullptr;

 private:
  void ConnectHandlers();
  void ReloadPresetNames();
  // One edit's value with notifications off, then the scheduler and the arrangement.
  void EditChanged(QObject* Sender, const std::function<void()>& Write);
  void ShowMessageIfError(const QString& Message);
  void ReloadAndPush(QObject* Sender);
  void PutCaptionIntoFrame();
  void RestackSubPanels(QVBoxLayout* Layout, const std::array<TW_SubPanel, 3>& Order,
                        QFrame* Subject, QFrame* Separator, QFrame* Date);

  TTW_Observer& Observer;
  TTW_Observer_Scheduler& Scheduler;
  TW_UiServices& Ui_;
  std::unique_ptr<Ui::TTw_ImportOptionsFrame> ui;
  QPointer<QWidget> host_;
  QVBoxLayout* FrameLayout = nullptr;
};

// The frame in a window of its own: caption "Import Options", stay on top, not resizable,
// opened at the screen centre, no controls of its own. Closing it hides the frame (while the
// frame is still inside) and frees the window.
class TTW_Options_DLG_form : public QWidget {
 public:
  explicit TTW_Options_DLG_form(TTw_ImportOptionsFrame& Frame, QWidget* Parent = nullptr);
  ~TTW_Options_DLG_form() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  QPointer<TTw_ImportOptionsFrame> Frame;
};
