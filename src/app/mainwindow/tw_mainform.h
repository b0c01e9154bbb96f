#pragma once
// The program's one main window: the thumbnail grid with the source and destination controls,
// the import commands, the filter, sort and caption controls, the side panels, and the menus.
//
// One class, split by concern into several files (as the grid is):
//   tw_mainform.cpp             life cycle: creation, first show and restore, the start-up
//                               timer, close, resize, progress callbacks, the file-job guard
//   tw_mainform_mirroring.cpp   settings mirroring into the controls, deferred subject edits
//   tw_mainform_sources.cpp     sources and browsing: folders, cameras, drops, path edits
//   tw_mainform_import.cpp      the import run, its progress window and its undo
//   tw_mainform_thumbs.cpp      grid events and the thumbnail popup commands
//   tw_mainform_filter.cpp      filter, sort, caption and size controls, custom formats
//   tw_mainform_picpreview.cpp  the picture preview window
//   tw_mainform_options.cpp     the import options frame
//   tw_mainform_ipreview.cpp    the import preview frame
//   tw_mainform_docks.cpp       the side panels: docking, own windows, layouts
//   tw_mainform_menu.cpp        about, help, exit, Esc, drive sensing, skins, printing
//
// Settings reach the controls only through the mirroring (SettingsChanged, ApplyViewSettings),
// which writes with the settings' notifications off; control handlers act on user-only signals
// and only while notifications are on, so the mirroring never echoes back.
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/helpers/tw_ui_services.h"
#include "app/dialogs/dialog_runner.h"
#include "app/import/undo_record.h"
#include "app/mainwindow/file_job_guard.h"
#include "platform/camera/camera_device.h"

class QAction;
class QLabel;
class QMenu;
class TW_ThumbFileCommands;
enum class TW_ThumbCommand;
class TFileJobProgress;
class QLineEdit;
class QScreen;
class TLumigrid;
class TThumbEx;
class TTW_GlobalObjects;
class TTW_Observer;
class TTW_Observer_Scheduler;
class TTW_PicPreview_Form;
class TW_UiServices;
class TTW_ImportItems;
class TTw_ImportPreviewFrame;
class QTreeWidget;
struct TW_SkinColourRoles;

namespace Ui {
class TTW_MainForm;
}

// Component names the settings' open-forms list uses.
inline const QString kTW_MainFormName = QStringLiteral("TW_MainForm");
inline const QString kTW_ImportOptionsFrameName = QStringLiteral("Tw_ImportOptionsFrame");
inline const QString kTW_ImportPreviewFrameName = QStringLiteral("Tw_ImportPreviewFrame");

// The literal source of a set of dropped files.
inline const QString kTW_DroppedSourceText = QStringLiteral("<different source folders>");

class TTW_MainForm : public QMainWindow {
 public:
  // Globals and Ui outlive the window. Arguments: the command line without the program.
  TTW_MainForm(TTW_GlobalObjects& Globals, TW_UiServices& Ui, const QStringList& Arguments,
               QWidget* Parent = nullptr);
  ~TTW_MainForm() override;

  // ======== Life cycle (tw_mainform.cpp) ========
  TTW_GlobalObjects& Globals;
  TW_UiServices& UiServices;
  std::unique_ptr<Ui::TTW_MainForm> ui;
  TLumigrid* Grid() const;
  TTW_Observer& Observer() const;

  QStringList Arguments;      // the command line without the program
  QStringList DroppedFiles;   // paths of the last drop on the grid
  bool AutoBrowse = false;    // the first browse takes the source's whole folder tree
  bool FormLoaded = false;    // set once by the start-up timer
  bool Restoring = false;     // while the first-show restore runs
  // Former paths of the pictures the last import moved and their new paths, same order: the
  // undo record's entries (what an undo could not put back stays in it).
  QStringList UndoSources() const;
  QStringList UndoTargets() const;
  bool Aborted = false;       // abort request of the running import
  bool ThumbsLoading = false; // the grid is loading thumbnails
  bool MainClosing = false;   // the window has closed
  QTimer Timer_Restore;       // the start-up timer (350 ms after the first show)
  QTimer Timer_DropFiles;     // 200 ms after a drop
  TW_FileJobGuard JobGuard;   // held by every long file job

  // The side frames, created by their concern files; null until then.
  QPointer<QWidget> ImportOptionsFrame;
  QPointer<QWidget> ImportPreviewFrame;

  void RestoreWindow();
  void LoadSettingsAndDefaults();
  void SaveWindowBounds();
  // The start-up timer's work; tests call it directly instead of waiting.
  void Timer_RestoreTimer();
  // The progress of a file job (shell processor, print processor, import, undo, import preview).
  void ReportProgress(QObject* Sender, int Percent);
  // The grid's listing of a camera.
  void ReportLoadProgress(QObject* Sender, int Position, int Min, int Max);
  // The steps of closing, in order, for whoever wants to watch them ("StopLoading",
  // "DetachFrames", "SaveWindowBounds", "SaveToRegistry").
  std::function<void(const QString& Step)> OnCloseStep;
  // The screen the window lives on (tests may set one of their own size).
  QScreen* WindowScreen() const;

  // ======== Settings mirroring (tw_mainform_mirroring.cpp) ========
  void HookSettingsCallbacks();
  void PullEditTexts(QObject* Control);
  void SettingsChanged();
  void ApplySettingsToControls();
  void ApplySettingsToOptionsFrame();
  void ApplyViewSettings();
  void UpdateImportSummary();
  void Edit_subjectChange();
  void Edit_DescriptionChange();
  // The status bar's one panel.
  QString StatusText() const;

  // ======== Sources and browsing (tw_mainform_sources.cpp) ========
  void SetUpSources();
  void StartBrowse(bool Recursive, int Mode);
  void RetrieveThumbs(bool Recursive);
  void RetrieveWiaThumbs();
  void RefreshWiaDevices();
  void ShowWiaDeviceInfo();
  void ChooseSourcePath();
  void ChooseDestPath();
  // After any change of the source page: a switch by the user sets the mode and re-reads the
  // source; the mirroring's own switch does nothing; during a file job the switch is undone.
  void PageControl_BrowseModeChange(int Page);
  void SelectWiaSource();
  void FilesDropped(const QStringList& Files);
  void Timer_DropFilesTimer();
  // A later start's arguments, each whole and absolute: browse the folder of the first.
  void OpenHandedOverSource(const QStringList& Arguments);
  bool DragStartedHere = false;  // a drag of thumbnails started in the grid and goes on
  int PathsPopupTag = 0;         // 1 source edit, 2 destination edit
  // The cameras as the device list shows them (name, model, port), in list order.
  std::vector<tw::CameraInfo> ListedCameras;

  // ======== Import run and undo (tw_mainform_import.cpp) ========
  void SetUpImport();
  void ShowProgress(int Percent);
  bool IsProgressVisible() const;
  void RecordMovedFile(const QString& Source, const QString& Target);
  void UpdateUndoControls();
  // The import in the current mode; the two commands set the mode first.
  void Button_okClick();
  void Act_DoImportExecute();
  void Act_DoMoveExecute();
  void Act_DoCopyExecute();
  // The mode popup at the button; an item of it (0 "Move", 1 "Copy") sets the mode.
  void button_ImportModeClick();
  void Import1Click(int Item);
  // The confirmation of the planned import; true when the user confirmed.
  bool ConfirmImport();
  // Asks, then puts the last import's moves back.
  void UndoImport();
  void Button_UndoClick();
  void MenuItem_UndoImportClick();
  void ClearUndoLists();
  // Esc during a file job: the running job stops before its next file, the import before its
  // next folder.
  void AbortFileJob();
  TTW_UndoRecord UndoRecord;  // the moves of the last import
  QMenu* PopupMenu_ImportMode = nullptr;
  QPointer<TFileJobProgress> ProgressForm;  // the progress window of file jobs
  // How the confirmation and the undo question are shown (tests answer them).
  TW_DialogRunner ConfirmRunner;
  TW_DialogRunner UndoRunner;

  // ======== Thumbnail commands and grid events (tw_mainform_thumbs.cpp) ========
  // The popup menu is built from TW_ThumbMenuEntries (app/helpers/thumb_menu_rules.h); the
  // commands that change or open files run through ThumbFiles (app/import/thumb_file_commands.h).
  void SetUpThumbCommands();
  void Lumigrid1StartedLoading();
  void Lumigrid1finishedLoading();
  void Lumigrid1Initialized();
  void Lumigrid1ThumbClicked(TThumbEx* ClickedThumb, int VisibleIdx);
  void Lumigrid1ThumbCheckClicked(TThumbEx* ClickedThumb, int VisibleIdx);
  void Lumigrid1ThumbRotateClicked(TThumbEx* ClickedThumb, int VisibleIdx);
  void Lumigrid1ThumbInfoClicked(TThumbEx* ClickedThumb, int VisibleIdx);
  void Lumigrid1DblClick();
  void Lumigrid1DragRequest();
  void ApplyToSelected(std::uint8_t Action);
  void MarkAllLeft();
  void MarkAllRight();
  void MarkAllNoRotation();
  void DuplicateAndConvert(const QString& Ext);
  // Runs one command of the popup menu (the menu's items, the shortcuts and tests call it). A
  // command that its rules disable in the present state does nothing; one that arrives during
  // a file job runs when the job has ended.
  void RunThumbCommand(TW_ThumbCommand Command);
  // Sets the enabled state of the popup's items (every time the menu opens).
  void PopupMenu_ThumbsPopup();
  void button_ThumbsMenuClick();
  void MenuItem_CleanDatabaseClick();
  // The popup item of a command (its submenu's action for a submenu).
  QAction* ThumbCommandAction(TW_ThumbCommand Command) const;
  QMenu* PopupMenu_Thumbs = nullptr;
  std::map<TW_ThumbCommand, QAction*> ThumbCommandActions;
  QMenu* PopupMenu_Thumbs_Captions = nullptr;  // the "Captions" submenu: CaptionMenuItems()
  // Set by the picture preview: shows the clicked picture when its window exists.
  std::function<void(TThumbEx* Clicked)> ShowClickedInPreview;
  std::shared_ptr<TW_ThumbFileCommands> ThumbFiles;
  TW_FolderChoice CopyFolderChoice;  // the folder chooser of "Copy To Folder.." as last used

  // ======== Filter, sort, captions, size (tw_mainform_filter.cpp) ========
  // Connects the controls below, gives the grid its filter predicate and loading deferral, and
  // installs the custom-format picture (before any loader runs).
  void SetUpViewControls();
  // The settings' custom formats into the grid, each drawn with the custom-format picture.
  void GiveCustomFormatsToGrid();
  // Control handlers, on user-only signals; each does nothing while notifications are off.
  void ComboBox_FilterClick(int Index);
  void ComboBox_SortThumbsClick(int Index);
  void CheckedComboBox_CaptionsChange();
  void CaptionMenuItemClicked(class QAction* Item);  // the item has already toggled its check
  // The seven checkable caption items, in the order of the caption table, made on first use.
  // The View menu's "Captions" and the thumbnail popup's "Captions" hold the same items, so
  // the two show one check state, which the mirroring sets.
  QList<class QAction*> CaptionMenuItems();
  void TrackBar_ThumbSizeChanging(int& Position);    // dragging: the size as it is
  void TrackBar_ThumbSizeChange(int& Position);       // released: snapped to the increment
  void CustomFormats1Click();
  // The advanced filter dialog filled from the settings; on "Apply" its choices are written into
  // the settings' filter (Type excepted) and true is returned.
  bool RunCustomFilterDialog();
  // How the view dialogs are shown modally (exec by default); tests answer in place.
  std::function<int(class QDialog& Dialog)> ExecViewDialog;

  // ======== Picture preview (tw_mainform_picpreview.cpp) ========
  void SetUpPicPreview();
  // The one preview window while it is open (it frees itself on close).
  QPointer<TTW_PicPreview_Form> PicPreview;
  // Act_OpenPicPreview (menu, double click on the grid): opens the preview when it is not open
  // and shows the grid's clicked thumb in it.
  void Act_OpenPicPreviewExecute();
  // A thumb click: shows FileName in the preview when it is open; nothing otherwise.
  void ShowPicPreviewFor(const QString& FileName);
  // Closes the preview (it stores its place in the settings as it goes).
  void ClosePicPreview();

  // ======== Import options frame (tw_mainform_options.cpp) ========
  // Makes the import options frame (hidden, without a host: the side panels show it) and
  // connects "Options..".
  void SetUpOptionsFrame();
  // The frame itself (null before SetUpOptionsFrame): TTw_ImportOptionsFrame.
  class TTw_ImportOptionsFrame* OptionsFrame() const;
  // "Options..": the side panels' OpenOptions.
  void Act_OpenOptionsExecute();
  // Owner of the frame for the window's life; deleted before the window's children, so the
  // frame never goes down with a host.
  std::unique_ptr<QWidget> OptionsFrameOwner_;

  // ======== Import preview frame (tw_mainform_ipreview.cpp) ========
  // Makes the preview frame (ImportPreviewFrame; hidden, no host yet; deleted with the window)
  // and hooks its node clicks.
  void SetUpImportPreview();
  // The frame made by SetUpImportPreview; null before.
  TTw_ImportPreviewFrame* PreviewFrame() const;
  // After a settings change: BuildImportPreviewTree while the settings show the preview.
  void RefreshImportPreview();
  // The destination tree of the planned import into the frame: nothing while thumbnails load
  // (the end of loading announces a change, which rebuilds); progress once per folder node.
  void BuildImportPreviewTree();
  // A picture node was clicked: the grid goes to that file and selects it (nothing when the
  // grid no longer shows it).
  void PreviewNodeChosen(QTreeWidget* Sender, const QString& FileName);
  // A thumbnail was clicked (visible index): its node is selected in the preview while the
  // settings show the preview; the tree takes the focus, which the click handler gives back.
  void SyncPreviewSelection(int VisibleIdx);

  // ======== Side panels (tw_mainform_docks.cpp) ========
  // The grid sits in an inner window whose four dock areas hold the two side frames; the View
  // menu's frame entries, the two frame buttons and the quick panels' commands act on them.
  void SetUpDocks();
  void ShowSidePanels();
  void SizeDocks(bool Options, bool Preview);
  void HookFrameCallbacks();
  void DetachFrames();
  void RefreshSidePanels();
  void ApplyDockLayoutToMenus();  // moves the panels to the docks their layouts name
  // The docking of the two frames (owned by the window; null before SetUpDocks).
  class TW_SidePanels* SidePanels() const;
  class QMainWindow* ThumbsDockHost() const;  // the inner window around the grid
  class TW_MainFormDocks* Docks_ = nullptr;

  // ======== Menu commands, Esc, skins, printing (tw_mainform_menu.cpp) ========
  void SetUpMenuCommands();
  // A key the window saw before its controls; true when it was used. Esc during a job aborts
  // it but is not consumed.
  bool FormKeyDown(int Key);
  // Loads the chosen skin (or none) into the window, then recolours what the skin misses.
  void ApplySkin();
  // Recolours what the skin misses: the frames' caption strips and file-side edits, and the
  // window's own sliders, trees and grid.
  void ApplySkinColours();
  // The colours the skin in force gives what it misses.
  TW_SkinColourRoles SkinColourRoles() const;
  // The sliders and trees of Form (the window, or a dialog of it such as the advanced filter)
  // that belong to it and not to a side frame.
  void ApplySkinColoursTo(QWidget& Form, const TW_SkinColourRoles& Roles) const;
  // "Print Thumbs..": the print options dialog, then the print as a file job.
  void PrintThumbnails();
  void MenuItem_AboutClick();
  void MenuItem_Help_ContentsClick();
  void MenuItem_GoToWebClick();
  // The Tools menu opens: the drive-sense check mark is read from the autostart entry.
  void MenuItem_ToolsClick();
  void MenuItem_DriveSenseClick(bool Checked);
  void MenuItem_Skin_SkinClick(int Index);
  void MenuItem_Skin_EnableClick();
  QPointer<class TTW_SplashForm> AboutBox;            // while the About box is open
  QPointer<class TTW_PrintPrev_DLG_form> PrintDialog;  // while printing is being set up
  class TW_EscapeJobAbort* EscapeAbort = nullptr;     // a child of the window
  std::shared_ptr<class TW_DriveSense> DriveSense;    // tests may put another in its place
  std::shared_ptr<class TW_SkinEngine> SkinEngine;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void SetUpGrid();
  void FormClose();
  void SaveOnClose();
  void Step(const QString& Name);
  bool CanTakeFocus() const;
  void ShortenDestPath();
  void ConnectCommonControls();

  bool Saved_ = false;
  bool CloseAfterJob_ = false;
  bool RestoreDone_ = false;
  // The error that made the settings load stop short (a value stored with another type), shown
  // once the start-up has finished; empty when the load read everything.
  QString LoadError_;
  std::unique_ptr<TTW_ImportItems> ImportItems_;  // the grid's items as the planning reads them
  QLabel* StatusPanel_ = nullptr;                 // the status bar's one panel
};
