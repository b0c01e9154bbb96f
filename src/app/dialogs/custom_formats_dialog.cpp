/*
 * Edits the settings' custom format list through a list box, two edits and four buttons. After
 * every change the list is rebuilt from the settings, which also drops the chosen line. A click on
 * a line copies its name and extension into the edits and remembers that entry by pointer and
 * index. Every change to the edits or to the chosen line recomputes which buttons are enabled.
 * That depends on whether both edits hold text and whether the settings already hold that pair.
 */
#include "app/dialogs/custom_formats_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/helpers/user_prompter.h"
#include "app/settings/observer.h"
#include "ui_tw_addcustomformats.h"

TForm_AddCustomFormats::TForm_AddCustomFormats(TTW_Observer& Settings, TW_UserPrompter& Prompter,
                                               QWidget* Parent)
    : QDialog(Parent),
      ui(std::make_unique<Ui::TForm_AddCustomFormats>()),
      Settings_(Settings),
      Prompter_(Prompter) {
  ui->setupUi(this);
  ListBox1 = ui->ListBox1;
  Edit1 = ui->Edit1;
  Edit2 = ui->Edit2;
  Button_Modify = ui->Button_Modify;
  Button_Add = ui->Button_Add;
  Button_DeleteFormat = ui->Button_DeleteFormat;
  Button_Ok = ui->Button_Ok;
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    // clear() in RefreshList can emit this signal; the flag keeps that from being taken for a
    // click on a line.
    if (!Refreshing_) ListBox1Click();
  });
  // Edits set by a click run the same check as typing.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(Edit2, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(Button_Add, &QPushButton::clicked, this, [this] { Button_AddClick(); });
  connect(Button_DeleteFormat, &QPushButton::clicked, this, [this] { Button_DeleteFormatClick(); });
  connect(Button_Modify, &QPushButton::clicked, this, [this] { Button_ModifyClick(); });
  connect(Button_Ok, &QPushButton::clicked, this, [this] { Button_OkClick(); });

  // The edits start empty, so the final UpdateButtons leaves all three buttons disabled.
  ClearChosen();
  RefreshList();
  UpdateButtons();
}

TForm_AddCustomFormats::~TForm_AddCustomFormats() = default;

void TForm_AddCustomFormats::RefreshList() {
  Refreshing_ = true;
  ListBox1->clear();
  for (int i = 0; i < Settings_.CustomFormatCount(); ++i) {
    const TTW_CustomFileFormat& f = Settings_.GetCustomFormat(i);
    ListBox1->addItem(f.Name + QStringLiteral(" | ") + f.Extension);
  }
  Refreshing_ = false;
  ClearChosen();
}

void TForm_AddCustomFormats::ClearChosen() {
  ChosenFormat = nullptr;
  ChosenIndex = -1;
}

void TForm_AddCustomFormats::UpdateButtons() {
  const bool filled = !Edit1->text().isEmpty() && !Edit2->text().isEmpty();
  int index = -1;
  const bool found = Settings_.FindCustomFormat(Edit1->text(), Edit2->text(), index);
  // Example: with "Raw" and ".cr2" naming a listed format, found is true, so Add turns off and
  // Remove turns on.
  Button_Add->setEnabled(filled && !found);
  Button_DeleteFormat->setEnabled(filled && found);
  // Modifying with an empty edit would leave a format without a name or extension.
  Button_Modify->setEnabled(ChosenFormat != nullptr && filled);
}

void TForm_AddCustomFormats::ListBox1Click() {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  // Row is -1 when nothing is selected; both that and a row past the settings' count clear the
  // choice.
  const int row = selected.isEmpty() ? -1 : ListBox1->row(selected.first());
  if (row < 0 || row >= Settings_.CustomFormatCount()) {
    ClearChosen();
  } else {
    ChosenFormat = &Settings_.GetCustomFormat(row);
    ChosenIndex = row;
    Edit1->setText(ChosenFormat->Name);
    Edit2->setText(ChosenFormat->Extension);
  }
  // The edits may not have changed, but what is chosen has.
  UpdateButtons();
}

void TForm_AddCustomFormats::Button_AddClick() {
  int index = -1;
  // Checked again here, not only through the button state, because tests call the handler
  // directly.
  if (Settings_.FindCustomFormat(Edit1->text(), Edit2->text(), index)) {
    Prompter_.Message(TW_UserPrompter::Kind::Information, QStringLiteral("File Format already exists!"));
    return;
  }
  Settings_.AddCustomFormat(Edit1->text(), Edit2->text());
  RefreshList();
  UpdateButtons();
}

void TForm_AddCustomFormats::Button_DeleteFormatClick() {
  int index = -1;
  if (!Settings_.FindCustomFormat(Edit1->text(), Edit2->text(), index)) {
    Prompter_.Message(TW_UserPrompter::Kind::Information, QStringLiteral("File Format does not exist!"));
    return;
  }
  Settings_.DeleteCustomFormat(index);
  RefreshList();
  UpdateButtons();
}

void TForm_AddCustomFormats::Button_ModifyClick() {
  if (!ChosenFormat || Edit1->text().isEmpty() || Edit2->text().isEmpty()) return;
  ChosenFormat->Name = Edit1->text();
  // Stored as every other extension is, so the format keeps matching its files.
  ChosenFormat->Extension = TW_NormalizedExtension(Edit2->text());
  // The rebuild clears the choice, so Modify stays disabled until a line is clicked again.
  RefreshList();
  UpdateButtons();
}

// Returns 1 from exec; every change was already written to the settings.
void TForm_AddCustomFormats::Button_OkClick() { done(1); }
