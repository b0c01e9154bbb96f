#pragma once
// A side frame made of any widget: the hosting steps every side frame shares (into a side
// panel or its own stay-on-top window, out again with the settings saved, detached at exit),
// for a frame that brings no hosting of its own. What is particular to a frame (writing its
// controls back before it hides) comes in through BeforeHide.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/frames/side_panel_frame.h"

class TTW_FormLayout;
class TTW_Observer;

class TW_WidgetSideFrame final : public TW_SidePanelFrame {
 public:
  // Name: the frame's entry in the settings' open-forms list; Layout: where its window's place
  // is kept; Title: its window's caption. The frame's size now is the least a host shows of it.
  TW_WidgetSideFrame(QWidget& Frame, TTW_Observer& Observer, const QString& Name,
                     TTW_FormLayout& Layout, const QString& Title);

  std::function<void()> BeforeHide;

  QWidget* Widget() override { return Frame; }
  QSize FrameSize() const override { return Size; }
  bool IsShown() const override { return Shown; }
  void ShowIn(QWidget* Host) override;
  void CloseFrame() override;
  void Detach() override;
  QWidget* CreateWindowHost(QWidget* Parent) override;
  void SetEvents(std::function<void()> Show, std::function<void()> Hide,
                 std::function<void()> Close) override;

  // Out of the host with everything saved; nothing when not shown.
  void HideFrame();

 private:
  QWidget* HostWindow() const;  // the frame's own window while it is in it
  void SaveWindowLayout();

  QPointer<QWidget> Frame;
  TTW_Observer& Observer;
  QString Name;
  TTW_FormLayout& Layout;
  QString Title;
  QSize Size;
  bool Shown = false;
  std::function<void()> OnShow, OnHide, OnClose;
};
