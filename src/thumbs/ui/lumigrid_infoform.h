#pragma once
// The grid's "Picture Info" window. For one picture it shows a preview, the folder, the file
// date, size and resolution and a table of EXIF facts; the user edits the picture's XP author,
// title, comment and keywords (written back in place into JPEG and TIFF files) and renames the
// file. For several pictures it shows a "[Selected Files]" tab, on which values typed once are
// written into every listed file, and one tab per file.
//
// The window knows nothing of the grid: the grid installs the three callbacks and calls
// ShowItem / ShowFiles. Pictures on a camera are shown (facts and preview) but not edited.
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/camera/camera_device.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTableWidget;
class TLumigrid_LoadPicThread;
class TLumigrid_PictureView;
class TLumigrid_InfoValueDelegate;
namespace Ui {
class TLumigrid_InfoForm;
}

// What the closing window asks of its owner (the grid may set caFree to have it released).
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TLumigrid_InfoForm : public QWidget {
 public:
  // Owner: the grid. The window is a separate top-level tool window that stays on top.
  explicit TLumigrid_InfoForm(QWidget* Owner = nullptr);
  ~TLumigrid_InfoForm() override;

  // Single-picture mode for the item at visible index Index (-1: none). Permissions bit 0
  // allows renaming. WiaIO and WiaItem address a picture on a camera (IsDeviceItem); such a
  // picture is shown but never edited.
  void ShowItem(int Index, const QString& FileName, std::uint8_t Permissions,
                tw::CameraDevice* WiaIO = nullptr, const tw::CameraItemRef& WiaItem = {},
                bool IsDeviceItem = false);
  // Multi-picture mode for the listed full names: a "[Selected Files]" tab and one per file.
  void ShowFiles(const QStringList& List);

  // Set by the grid.
  std::function<void(int Index)> OnItemChanged;  // an item's file was saved
  // A file whose texts were written: same name, new content (and a new inode), in both modes.
  std::function<void(const QString& FileName)> OnFileRewritten;
  std::function<void(const QString& OldName, const QString& NewName)> OnFileRenamed;
  std::function<void(QObject* Sender, TCloseAction& Action)> OnFormClosed;

  // How the window tells the user that something could not be saved or renamed. A message
  // box by default; tests replace it to read the text.
  std::function<void(const QString& Text)> ShowMessage;

  // Components (created from the form file).
  QTabBar* PageControl_MultiPics = nullptr;
  QWidget* Panel_EditName = nullptr;
  QLineEdit* Edit_FileName = nullptr;
  QWidget* Panel_save = nullptr;
  QPushButton* Button_save = nullptr;
  QLabel* Label_Location = nullptr;
  QLabel* Label_FSize = nullptr;
  QLabel* Label_FDate = nullptr;
  QWidget* Panel_info = nullptr;
  // The EXIF table: one value column, the row labels in its vertical header.
  QTableWidget* SG2 = nullptr;
  TLumigrid_PictureView* ImageEnView1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* button_close = nullptr;

  // State, readable for the owner and for tests.
  const QColor RowColor{232, 232, 232};  // background of the read-only value rows
  const QColor BaseColor{255, 255, 255};
  bool Updating = false;     // the window fills itself; edit handlers do nothing
  int ItemIndex = -1;        // visible index of the shown item; -1 when none
  QString FileName;          // full name of the shown file; empty on "[Selected Files]"
  bool IsDeviceItem = false;
  tw::CameraDevice* WiaIO = nullptr;  // not owned
  tw::CameraItemRef WiaItem;
  bool HasExif = false;
  bool IsVideo = false;
  bool Loading = false;      // a preview is being loaded
  std::uint8_t Changes = 0;  // kChangedName | kChangedExif
  std::uint8_t EditedRows = 0;  // bit r: value row r (0..3) was edited since the last fill
  std::uint8_t Permissions = 7;
  bool MultiMode = false;
  QStringList FileNames;     // the pictures of the file tabs, in tab order
  QPointer<TLumigrid_LoadPicThread> LoadThread;  // the newest preview loader

  // The button's action, callable directly.
  void Button_saveClick();
  // The value rows 0..3 can be edited for what is shown (JPEG or TIFF files only).
  bool ValuesEditable() const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void button_closeClick();
  void Edit_FileNameChange();
  void SG2SetEditText(int Row);
  void PageChanged();
  void LoadPage();
  void ResetTable();
  void FillInfo();
  void FillFileInfo();
  void FillDeviceInfo();
  void UpdateControls();
  void LoadPreview();
  void PreviewLoaded(const QImage& Bitmap, const QString& LoadedName);
  void PreviewProgress(int Percent);
  void SetValue(int Row, const QString& Text, bool Editable);
  void ShowLocation();
  // Each returns false and adds a line to Errors when it failed; the file is then unchanged.
  bool WriteExifValues(const QString& Target, bool ForceExif, QStringList& Errors);
  bool ApplyRename(QStringList& Errors);
  void SaveCurrent(bool ClearExifBit, bool ClearNameBit, bool ForceExif, QStringList& Errors);
  void SaveAll(QStringList& Errors);

  Ui::TLumigrid_InfoForm* ui;
  TLumigrid_InfoValueDelegate* valueDelegate_ = nullptr;
  QString locationFolder_;  // the full folder shown (elided) in Label_Location
};
