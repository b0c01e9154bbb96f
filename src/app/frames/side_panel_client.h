#pragma once
// The client area of a docked side panel: the frame put into it fills it, and the panel learns
// when the frame leaves (the frame takes itself out of its host when it is hidden).
#include <QWidget>

#include <functional>

class TW_SidePanelClient final : public QWidget {
 public:
  explicit TW_SidePanelClient(QWidget* Parent = nullptr);

  std::function<void(QWidget* Frame)> OnFrameLeft;  // a child widget was taken out

  // The child widgets stretched over the area (the frame, once it is in).
  QWidget* Frame() const;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void FitChildren();
};
