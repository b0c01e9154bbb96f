#pragma once
// The import preview frame in a window of its own: "Import Preview", sizeable, stays on top,
// centred on the screen when first shown, with no controls of its own. Closing the window takes
// the frame out (the frame lives for the whole run) and releases the window; the main window
// keeps its one reference as a QPointer, which the release clears.
#include <QPointer>
#include <QWidget>

class TTw_ImportPreviewFrame;

class TTW_ImportPreviewDLG_form : public QWidget {
 public:
  // Frame is the program's one preview frame; it is put in by its ShowIn, not here.
  explicit TTW_ImportPreviewDLG_form(TTw_ImportPreviewFrame& Frame, QWidget* Parent = nullptr);
  ~TTW_ImportPreviewDLG_form() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  // The frame may go first (the window that owns it ends before this one): never a dangling use.
  QPointer<QWidget> frame_;
  TTw_ImportPreviewFrame* Frame() const;
};
