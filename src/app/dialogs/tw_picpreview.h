#pragma once
// The "Picture Preview" window: one picture of the thumbnail grid shown large, fitted or at
// 100 %, with "<" and ">" stepping through the grid's visible thumbs ("[All Files]") or its
// selection ("[Selected]"), and "Edit" opening the file in its associated program.
//
// Pictures are decoded on a short-lived TLumigrid_LoadPicThread, at the reduction that still
// covers the view; a sharper decode follows when the user zooms past it (1:1, the wheel, a
// larger window). Only the newest load delivers: starting a load cancels the one before, and a
// result for another file than the one now shown is dropped. Camera pictures are fetched
// through the grid's camera on the main thread, one event-loop turn after the window shows.
//
// The window keeps the shown file's name, never a pointer to a grid item: the item is looked
// up again whenever it is needed, so a new browse, a filter change or the grid's end while a
// load runs is harmless. Closing the window frees it (WA_DeleteOnClose); its destructor
// cancels the running load, so no result reaches a freed window.
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/imaging/imaging.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class TLumigrid;
class TLumigrid_LoadPicThread;
class TLumigrid_PictureView;
class TThumbEx;
class TTW_Observer;
class TW_UiServices;
namespace Ui {
class TTW_PicPreview_Form;
}

// The stepping rules of the arrows, over the grid's counts (no widget involved).
struct TW_PreviewStep {
  // "<" and ">" enabled for the shown position. Mode 0: Position is the visible index and
  // Count the visible count; mode 1: Position is the index in the selection (-1 when the shown
  // thumb is not selected) and Count the selected count.
  static bool CanGoBack(int Position, int Count) { return Position > 0 && Count > 0; }
  static bool CanGoForward(int Position, int Count) { return Position < Count - 1; }
  // The position a step goes to (Direction 0 next, 1 previous), or -2 when it cannot step.
  static int Target(int Position, int Count, std::uint8_t Direction);
};

class TTW_PicPreview_Form : public QWidget {
 public:
  // Ui: where "Edit" opens the file. Settings: where the closing window stores its place
  // (may be null). Parent: the main window (the preview is a separate top-level window).
  TTW_PicPreview_Form(TW_UiServices& Ui, TTW_Observer* Settings, QWidget* Parent = nullptr);
  ~TTW_PicPreview_Form() override;

  // ---- State
  int ShownIndex = -1;             // visible index of the shown thumb; -1 when not visible
  std::uint8_t NavigationMode = 0; // 0 all visible thumbs, 1 the selected thumbs
  QString FileName;                // full name of the shown picture
  QPointer<TLumigrid> Browser;     // the grid whose thumbs are shown; not owned
  // The grid's visible item for FileName, looked up now (null when it is not visible).
  TThumbEx* ShownItem() const;
  // The load running for the shown picture (null when none runs).
  QPointer<TLumigrid_LoadPicThread> PreviewLoadThread;

  // ---- Operations
  // Shows FileName of Browser; SetIndex (a thumb click) takes the thumb's visible index and
  // chooses the navigation mode from the selection. Nothing when Browser is null.
  void ShowPicture(const QString& FileName, TLumigrid* Browser, bool SetIndex);
  void SetNavigationMode(std::uint8_t Mode);
  void UpdateStatusText();
  void UpdateNavigationButtons();
  void LoadPicture();
  void LoadDevicePicture();
  void NavigatePicture(std::uint8_t Direction);  // 0 next, 1 previous
  void LoadProgress(QObject* Sender, int Percent);
  // A decoded picture of FileName_, standing for a picture of FullSize.
  void PictureLoaded(const QImage& Bitmap, const QString& FileName_, QSize FullSize = QSize());
  void SaveLayout();

  // ---- The buttons' actions, callable directly
  void BitBtn1Click();   // "Fit"
  void BitBtn2Click();   // "1:1"
  void Button_EditClick();
  void button_BrowsePrevClick() { NavigatePicture(1); }
  void button_BrowseNextClick() { NavigatePicture(0); }

  // The text of the status bar.
  QString StatusText() const;

  // The decoder the load threads use (null: the imaging layer's). Tests block or fail it.
  std::function<QImage(const QString& FileName, const tw::LoadOptions& Options)> DecodeFile;

  // ---- Components (created from the form file)
  TLumigrid_PictureView* ImageEnView1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* Label_BrowseMode = nullptr;
  QToolButton* button_BrowsePrev = nullptr;
  QToolButton* button_BrowseNext = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Fit"
  QPushButton* BitBtn2 = nullptr;  // "1:1"
  QPushButton* Button_Edit = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Starts a load of FileName covering Box (an empty box: full size). Sharper: a better decode
  // of the picture shown, which keeps the view where it is.
  void StartLoad(QSize Box, bool Sharper);
  void LoadFinished(bool Ok, const QString& LoadedName);
  // The box the shown picture must cover in the view now, in the held picture's orientation
  // (a turned picture is decoded lying down); empty when the whole picture is needed.
  QSize NeededBox(double Zoom) const;
  // Whether the view draws the held picture enlarged and no load covering Box (what the view
  // needs now; empty: the whole picture) runs yet.
  bool SharperNeeded(QSize* Box) const;
  // After view changes: a sharper load once the zoom has settled.
  void CheckResolution();
  void Sharpen();  // starts the sharper load now, when one is needed
  void ShowProblem(const QString& Text);
  int VisibleIndexOfShownFile() const;

  TW_UiServices& ui_;
  TTW_Observer* settings_;
  std::unique_ptr<Ui::TTW_PicPreview_Form> form_;
  QLabel* statusLabel_ = nullptr;
  QTimer* sharpen_ = nullptr;       // gathers zoom steps before a sharper load starts
  bool placed_ = false;             // centred on the screen at the first show
  std::uint64_t generation_ = 0;    // counts the pictures asked for; device fetches check it
  // What the view holds: the picture's file, its turn and whether it is a reduced decode.
  QString heldName_;
  std::uint8_t heldMark_ = 1;
  bool heldReduced_ = false;
  bool loadSharper_ = false;        // the running load is a sharper decode of heldName_
  QSize loadBox_;                   // the box the running load covers (empty: full size)
};
