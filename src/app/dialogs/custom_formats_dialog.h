#pragma once
// The list of the user's custom file formats (files shown with a fixed picture instead of a
// decoded thumbnail), edited in place in the settings object: there is no cancel. Each line is
// "Name | .ext"; clicking a line puts it into the two edits, where "Modify" changes it.
// Extensions are compared and stored with exactly one leading dot.
#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class TTW_Observer;
class TW_UserPrompter;
struct TTW_CustomFileFormat;
namespace Ui {
class TForm_AddCustomFormats;
}

class TForm_AddCustomFormats : public QDialog {
 public:
  // Settings and Prompter must outlive the dialog.
  TForm_AddCustomFormats(TTW_Observer& Settings, TW_UserPrompter& Prompter,
                         QWidget* Parent = nullptr);
  ~TForm_AddCustomFormats() override;

  // One line per custom format, in list order; then nothing is chosen.
  void RefreshList();
  void ClearChosen();
  // "Add" while both edits hold text that names no listed format, "Remove" while they name one,
  // "Modify" while a line is chosen and both edits hold text.
  void UpdateButtons();

  // Handlers (public so that tests drive them as the user does).
  void ListBox1Click();
  void Button_AddClick();
  void Button_DeleteFormatClick();
  void Button_ModifyClick();
  void Button_OkClick();

  // The format of the line clicked last (an entry of the settings' list) and its index.
  TTW_CustomFileFormat* ChosenFormat = nullptr;
  int ChosenIndex = -1;

  // Components (created from the form file).
  QListWidget* ListBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // name
  QLineEdit* Edit2 = nullptr;  // extension
  QPushButton* Button_Modify = nullptr;
  QPushButton* Button_Add = nullptr;
  QPushButton* Button_DeleteFormat = nullptr;
  QPushButton* Button_Ok = nullptr;

 private:
  std::unique_ptr<Ui::TForm_AddCustomFormats> ui;
  TTW_Observer& Settings_;
  TW_UserPrompter& Prompter_;
  bool Refreshing_ = false;  // the list is being rebuilt: selection changes are not clicks
};
