#include "thumbs/ui/lumigrid_infoform.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>

#include <cerrno>

#include "platform/path_parts.h"
#include "platform/datetime.h"
#include "platform/file_system.h"
#include "platform/imaging/exif_table.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/core/lumigrid_info_texts.h"
#include "thumbs/ui/lumigrid_picture_view.h"
#include "thumbs/ui/message_box_text.h"
#include "ui_lumigrid_infoform.h"

namespace {

const QString kSelectedFilesTab = QStringLiteral("[Selected Files]");

// Only JPEG and TIFF files get their EXIF block written; other formats show their values
// read-only, so that an edit is never "saved" into a file that cannot hold it.
bool CanHoldExifValues(const QString& FileName) {
  const QString ext = tw::ExtensionPart(FileName);
  return IsJpegExtension(ext) || IsTiffExtension(ext);
}

std::optional<QString>* XpField(tw::ExifEdit& Edit, int Row) {
  switch (Row) {
    case irAuthor: return &Edit.xpAuthor;
    case irTitle: return &Edit.xpTitle;
    case irComment: return &Edit.xpComment;
    default: return &Edit.xpKeywords;
  }
}

}  // namespace

// The value column's editor reports every keystroke, so that the save button is enabled while
// the user types (not only once the cell is left), and an open editor can be committed before
// a save reads the cells.
class TLumigrid_InfoValueDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<void(int Row)> OnTyping;

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      const int row = Index.row();
      connect(edit, &QLineEdit::textEdited, edit, [this, row] {
        if (OnTyping) OnTyping(row);
      });
    }
    openEditor_ = editor;
    return editor;
  }

  // Writes the text of an editor still open into its cell.
  void CommitOpenEditor() {
    if (openEditor_) emit const_cast<TLumigrid_InfoValueDelegate*>(this)->commitData(openEditor_);
  }

 private:
  mutable QPointer<QWidget> openEditor_;
};

TLumigrid_InfoForm::TLumigrid_InfoForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint), ui(new Ui::TLumigrid_InfoForm) {
  ui->setupUi(this);
  PageControl_MultiPics = new QTabBar(ui->PageControl_Host);
  PageControl_MultiPics->setExpanding(false);
  ui->Layout_PageControl->addWidget(PageControl_MultiPics);
  ui->PageControl_Host->setFixedHeight(31);
  ui->PageControl_Host->hide();
  ImageEnView1 = new TLumigrid_PictureView(ui->Panel_preview);
  ui->Layout_Preview->insertWidget(0, ImageEnView1, 1);

  Panel_EditName = ui->Panel_EditName;
  Edit_FileName = ui->Edit_FileName;
  Panel_save = ui->Panel_save;
  Button_save = ui->Button_save;
  Label_Location = ui->Label_Location;
  Label_FSize = ui->Label_FSize;
  Label_FDate = ui->Label_FDate;
  Panel_info = ui->Panel_info;
  SG2 = ui->SG2;
  ProgressBar1 = ui->ProgressBar1;
  button_close = ui->button_close;

  SG2->setColumnCount(1);
  SG2->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SG2->verticalHeader()->setDefaultSectionSize(SG2->fontMetrics().height() + 4);
  ResetTable();
  ProgressBar1->setRange(0, 100);
  Label_Location->setMinimumWidth(1);

  ShowMessage = [this](const QString& Text) {
    TW_ShowMessageBox(this, QMessageBox::Warning, windowTitle(), Text);
  };

  connect(Edit_FileName, &QLineEdit::textEdited, this, [this] { Edit_FileNameChange(); });
  valueDelegate_ = new TLumigrid_InfoValueDelegate(SG2);
  valueDelegate_->OnTyping = [this](int Row) { SG2SetEditText(Row); };
  SG2->setItemDelegate(valueDelegate_);
  connect(SG2, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* Item) { SG2SetEditText(Item->row()); });
  connect(Button_save, &QPushButton::clicked, this, [this] { Button_saveClick(); });
  connect(button_close, &QPushButton::clicked, this, [this] { button_closeClick(); });
  connect(PageControl_MultiPics, &QTabBar::currentChanged, this, [this] { PageChanged(); });
}

TLumigrid_InfoForm::~TLumigrid_InfoForm() {
  // No result of a loader still running may reach the freed window. Older loaders were
  // cancelled when a newer one started.
  if (LoadThread) LoadThread->Cancel();
  LoadThread = nullptr;
  delete ui;
}

// ---- Showing ---------------------------------------------------------------------------------

void TLumigrid_InfoForm::ShowItem(int Index, const QString& FileName_, std::uint8_t Permissions_,
                                  tw::CameraDevice* WiaIO_, const tw::CameraItemRef& WiaItem_,
                                  bool IsDeviceItem_) {
  MultiMode = false;
  ItemIndex = Index;
  FileName = FileName_;
  IsDeviceItem = IsDeviceItem_;
  WiaItem = WiaItem_;
  WiaIO = WiaIO_;
  // A picture on a camera is shown, never renamed or written.
  Permissions = IsDeviceItem ? 0 : Permissions_;
  Changes = 0;
  EditedRows = 0;
  HasExif = false;
  IsVideo = IsVideoExtension(tw::ExtensionPart(FileName));
  ui->PageControl_Host->hide();
  show();
  FillInfo();
  LoadPreview();
}

void TLumigrid_InfoForm::ShowFiles(const QStringList& List) {
  MultiMode = true;
  FileNames = List;
  {
    // A second call replaces the tabs with those of the new list, so that tab i always
    // belongs to FileNames[i - 1].
    QSignalBlocker blocker(PageControl_MultiPics);
    while (PageControl_MultiPics->count() > 0) PageControl_MultiPics->removeTab(0);
    PageControl_MultiPics->addTab(kSelectedFilesTab);
    for (const QString& name : FileNames) {
      const int tab = PageControl_MultiPics->addTab(QFileInfo(name).fileName());
      PageControl_MultiPics->setTabToolTip(tab, name);
    }
    PageControl_MultiPics->setCurrentIndex(0);
  }
  ui->PageControl_Host->show();
  show();
  LoadPage();
  FillInfo();
  LoadPreview();
}

void TLumigrid_InfoForm::LoadPage() {
  // Whatever was typed on the page left behind is discarded with its page: the values shown
  // are refilled, so an edit bit kept from another page would save values nobody typed.
  Changes = 0;
  EditedRows = 0;
  const int tab = PageControl_MultiPics->currentIndex();
  ItemIndex = -1;
  if (tab >= 1 && tab <= FileNames.size()) {
    FileName = FileNames[tab - 1];
    Permissions = 7;
  } else {
    FileName.clear();
    Permissions = 6;
  }
  IsDeviceItem = false;
  WiaItem = {};
  WiaIO = nullptr;
  HasExif = true;
  // From the extension, as for a single picture, so that a video in the selection shows no
  // picture size it does not have.
  IsVideo = IsVideoExtension(tw::ExtensionPart(FileName));
}

void TLumigrid_InfoForm::PageChanged() {
  if (!MultiMode) return;
  LoadPage();
  FillInfo();
  LoadPreview();
  UpdateControls();
}

void TLumigrid_InfoForm::SetValue(int Row, const QString& Text, bool Editable) {
  auto* item = new QTableWidgetItem(Text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  item->setBackground(Row >= kInfoEditableRows ? RowColor : BaseColor);
  SG2->setItem(Row, 0, item);
}

void TLumigrid_InfoForm::ResetTable() {
  // Removing the rows closes a cell editor still open, so that text typed for the picture
  // shown before can never be committed into the cells of the next one.
  SG2->setRowCount(0);
  SG2->setRowCount(kInfoRowCount);
  // The label column of the table is its vertical header, so labels and values scroll and
  // select together.
  QStringList labels;
  for (const QString& label : InfoRowLabels) labels << label;
  SG2->setVerticalHeaderLabels(labels);
  for (int row = 0; row < kInfoRowCount; ++row) SetValue(row, QString(), false);
}

void TLumigrid_InfoForm::FillInfo() {
  QScopedValueRollback<bool> updating(Updating, true);
  QString caption = QStringLiteral("Info Picture");
  if (ItemIndex >= 0) caption += QStringLiteral(": n° ") + QString::number(ItemIndex + 1);
  setWindowTitle(caption);
  Edit_FileName->setText(tw::FileNamePart(FileName));
  Edit_FileName->setToolTip(FileName);
  ResetTable();
  if (IsDeviceItem) FillDeviceInfo();
  else FillFileInfo();
  UpdateControls();
}

void TLumigrid_InfoForm::ShowLocation() {
  const int width = Label_Location->width() * 3 / 4;
  Label_Location->setText(
      Label_Location->fontMetrics().elidedText(locationFolder_, Qt::ElideMiddle, width));
  Label_Location->setToolTip(locationFolder_);
}

void TLumigrid_InfoForm::FillFileInfo() {
  locationFolder_.clear();
  Label_Location->clear();
  Label_Location->setToolTip(QString());
  Label_FDate->clear();
  Label_FSize->clear();
  if (FileName.isEmpty()) return;
  const tw::ImageInfo info = tw::ReadImageInfo(FileName);
  HasExif = info.hasExif;
  locationFolder_ = tw::FolderPart(FileName);
  ShowLocation();
  Label_FDate->setText(QStringLiteral("Date:  ") + tw::DateTimeToStr(tw::FileDate(FileName)));
  if (!IsVideo)
    Label_FSize->setText(QStringLiteral("Size:  ") + QString::number(info.width) +
                         QStringLiteral(" x ") + QString::number(info.height) + u' ' +
                         QString::number(info.dpiX) + QStringLiteral(" dpi"));
  if (!HasExif) return;
  const bool editable = ValuesEditable();
  SetValue(irAuthor, info.xpAuthor, editable);
  SetValue(irTitle, info.xpTitle, editable);
  SetValue(irComment, info.xpComment, editable);
  SetValue(irKeywords, info.xpKeywords, editable);
  const QStringList facts = ExifFactTexts(tw::ReadExifFacts(FileName));
  for (int i = 0; i < facts.size(); ++i) SetValue(kInfoEditableRows + i, facts[i], false);
}

void TLumigrid_InfoForm::FillDeviceInfo() {
  locationFolder_.clear();
  Label_Location->clear();
  Label_Location->setToolTip(QString());
  if (FileName.isEmpty()) return;
  tw::CameraItemFacts facts;
  QString error;
  if (WiaIO) facts = WiaIO->Facts(WiaItem, &error);
  // A device that gives no time (or fails) shows the current time, as the camera dialogs do.
  const TDateTime date = (WiaIO && error.isEmpty() && facts.time != tw::kNoDate) ? facts.time
                                                                                 : tw::Now();
  Label_FDate->setText(QStringLiteral("Date:  ") + tw::DateTimeToStr(date));
  Label_FSize->setText(QStringLiteral("Size:  ") + QString::number(facts.width) +
                       QStringLiteral(" x ") + QString::number(facts.height) + u' ');
}

bool TLumigrid_InfoForm::ValuesEditable() const {
  if (IsDeviceItem) return false;
  if (!MultiMode || !FileName.isEmpty()) return CanHoldExifValues(FileName);
  // "[Selected Files]": editable when at least one listed file can take the values.
  for (const QString& name : FileNames)
    if (CanHoldExifValues(name)) return true;
  return false;
}

void TLumigrid_InfoForm::UpdateControls() {
  const bool editable = ValuesEditable();
  {
    QSignalBlocker blocker(SG2);
    for (int row = 0; row < kInfoEditableRows; ++row)
      if (QTableWidgetItem* item = SG2->item(row, 0)) {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable) flags |= Qt::ItemIsEditable;
        // Only a real change: a data change of the cell being edited would reset its editor.
        if (item->flags() != flags) item->setFlags(flags);
      }
  }
  SG2->viewport()->update();
  const bool mayRename = Permissions & 1;
  Edit_FileName->setReadOnly(!mayRename);
  Panel_save->setVisible(mayRename || (HasExif && editable));
  Button_save->setEnabled(Changes != 0);
  Button_save->setText(SaveButtonCaption(Changes));
  Panel_info->setVisible(HasExif);
}

// ---- Preview ---------------------------------------------------------------------------------

void TLumigrid_InfoForm::LoadPreview() {
  ImageEnView1->Clear();
  // Only the newest loader may deliver: the one before it is told to stop and to keep quiet.
  if (LoadThread) LoadThread->Cancel();
  LoadThread = nullptr;
  Loading = false;
  if (IsDeviceItem) {
    if (!WiaIO) return;
    QString error;
    const QImage picture = WiaIO->TransferToImage(WiaItem, &error);
    if (!picture.isNull()) ImageEnView1->SetPicture(picture);
    return;
  }
  if (FileName.isEmpty()) return;
  auto* thread = new TLumigrid_LoadPicThread();
  thread->OnLoaded = [this](const QImage& Bitmap, const QString& LoadedName) {
    PreviewLoaded(Bitmap, LoadedName);
  };
  thread->OnProgress = [this](QObject*, int Percent) { PreviewProgress(Percent); };
  thread->OnFinished = [this](bool) { Loading = false; };
  LoadThread = thread;
  Loading = true;
  thread->LoadFile(FileName);
}

void TLumigrid_InfoForm::PreviewProgress(int Percent) {
  if (Percent % 10 == 0) ProgressBar1->setValue(Percent);
}

void TLumigrid_InfoForm::PreviewLoaded(const QImage& Bitmap, const QString& LoadedName) {
  ProgressBar1->setValue(0);
  if (LoadedName == FileName && !Bitmap.isNull()) ImageEnView1->SetPicture(Bitmap);
  Loading = false;
}

// ---- Editing ---------------------------------------------------------------------------------

void TLumigrid_InfoForm::Edit_FileNameChange() {
  if (Updating) return;
  Changes |= kChangedName;
  UpdateControls();
}

void TLumigrid_InfoForm::SG2SetEditText(int Row) {
  if (Updating || Row < 0 || Row >= kInfoEditableRows) return;
  Changes |= kChangedExif;
  EditedRows |= std::uint8_t(1u << Row);
  UpdateControls();
}

// ---- Saving ----------------------------------------------------------------------------------

bool TLumigrid_InfoForm::WriteExifValues(const QString& Target, bool ForceExif,
                                         QStringList& Errors) {
  if (!(Changes & kChangedExif) || EditedRows == 0) return true;
  if (!CanHoldExifValues(Target)) return true;  // shown read-only; nothing to write
  if (!QFileInfo(Target).isFile()) {
    Errors << QStringLiteral("\"%1\" could not be saved: the file no longer exists.").arg(Target);
    return false;
  }
  if (!ForceExif && !tw::ReadImageInfo(Target).hasExif) {
    Errors << QStringLiteral("\"%1\" could not be saved: the file has no EXIF data any more.")
                  .arg(Target);
    return false;
  }
  // Only the rows the user edited are written; every other value of the file stays its own.
  tw::ExifEdit edit;
  for (int row = 0; row < kInfoEditableRows; ++row)
    if (EditedRows & (1u << row)) {
      const QTableWidgetItem* item = SG2->item(row, 0);
      *XpField(edit, row) = item ? item->text() : QString();
    }
  try {
    tw::WriteExif(Target, edit);
  } catch (const tw::ImageError& e) {
    Errors << QStringLiteral("\"%1\" could not be saved: %2")
                  .arg(Target, QString::fromStdString(e.what()));
    return false;
  }
  if (OnFileRewritten) OnFileRewritten(Target);
  return true;
}

bool TLumigrid_InfoForm::ApplyRename(QStringList& Errors) {
  if (!(Changes & kChangedName)) return true;
  QString newName, message;
  if (!BuildRenameTarget(FileName, Edit_FileName->text(), newName, message)) {
    Errors << message;
    return false;
  }
  if (newName == FileName) return true;
  const tw::fs::Result result = tw::fs::RenameNoReplace(FileName, newName);
  if (!result) {
    Errors << (result.error == EEXIST
                   ? QStringLiteral("\"%1\" cannot be renamed: a file named \"%2\" already exists.")
                         .arg(FileName, QFileInfo(newName).fileName())
                   : result.message);
    return false;
  }
  const QString oldName = FileName;
  FileName = newName;
  if (MultiMode) {
    const int tab = PageControl_MultiPics->currentIndex();
    if (tab >= 1 && tab <= FileNames.size()) {
      FileNames[tab - 1] = newName;
      PageControl_MultiPics->setTabText(tab, QFileInfo(newName).fileName());
      PageControl_MultiPics->setTabToolTip(tab, newName);
    }
  }
  {
    QScopedValueRollback<bool> updating(Updating, true);
    Edit_FileName->setText(QFileInfo(newName).fileName());
    Edit_FileName->setToolTip(newName);
  }
  if (OnFileRenamed) OnFileRenamed(oldName, newName);
  return true;
}

void TLumigrid_InfoForm::SaveCurrent(bool ClearExifBit, bool ClearNameBit, bool ForceExif,
                                     QStringList& Errors) {
  const bool exifSaved = WriteExifValues(FileName, ForceExif, Errors);
  const bool nameSaved = ApplyRename(Errors);
  // What failed stays marked, so the user can try again.
  if (ClearExifBit && exifSaved) {
    Changes &= ~kChangedExif;
    EditedRows = 0;
  }
  if (ClearNameBit && nameSaved) Changes &= ~kChangedName;
  if (OnItemChanged) OnItemChanged(ItemIndex);
}

void TLumigrid_InfoForm::SaveAll(QStringList& Errors) {
  if (PageControl_MultiPics->currentIndex() >= 1) {
    SaveCurrent(true, true, false, Errors);
    return;
  }
  // "[Selected Files]": the values typed here go into every listed JPEG and TIFF file, an
  // EXIF block being created where a file has none. Nothing is renamed.
  {
    QScopedValueRollback<bool> updating(Updating, true);
    const std::uint8_t nameBit = Changes & kChangedName;
    Changes &= ~kChangedName;
    for (const QString& name : FileNames) WriteExifValues(name, true, Errors);
    Changes |= nameBit;
  }
  if (!Errors.isEmpty()) return;  // the typed values stay for another try
  LoadPage();
  FillInfo();
}

void TLumigrid_InfoForm::Button_saveClick() {
  valueDelegate_->CommitOpenEditor();
  QStringList errors;
  if (MultiMode) SaveAll(errors);
  else SaveCurrent(true, true, false, errors);
  UpdateControls();
  if (errors.isEmpty() || !ShowMessage) return;
  // One message for the whole save; a long selection lists its first failures and a count.
  constexpr int kListedErrors = 15;
  QStringList lines = errors.mid(0, kListedErrors);
  if (errors.size() > kListedErrors)
    lines << QStringLiteral("... and %1 more.").arg(errors.size() - kListedErrors);
  ShowMessage(lines.join(u'\n'));
}

// ---- Closing and layout ----------------------------------------------------------------------

void TLumigrid_InfoForm::button_closeClick() { close(); }

void TLumigrid_InfoForm::closeEvent(QCloseEvent* Event) {
  TCloseAction action = caHide;
  if (OnFormClosed) OnFormClosed(this, action);
  if (action == caNone) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (action == caFree) deleteLater();
}

void TLumigrid_InfoForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!locationFolder_.isEmpty()) ShowLocation();
}
