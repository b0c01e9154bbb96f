/*
 * TTW_Observer holds the program's settings and announces their changes to two handlers: OnChange
 * for what affects the import and OnEnvironmentChange for the view. Each setter stores its value,
 * either in the observer or in the engine's naming parameters, then calls Changed or
 * EnvironmentChanged, which announce only while NotifyEnabled is set. Fire clears that flag while
 * a handler runs, so any setter the handler calls announces nothing further. The observer also
 * keeps the names of open forms, compared ignoring ASCII case, and a list of custom formats with
 * bounds-checked access by index.
 */
#include "app/settings/observer.h"

#include <QFileInfo>

#include <stdexcept>
#include <string>

#include "app/engine/engine.h"
#include "app/helpers/tw_utils.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_shell_processor.h"

// Range checks for codes read in from outside; the setters below do not call them. Every bound is
// inclusive, e.g. a thumbnail size of 100 or 250 passes and 99 fails. The sort check relies on
// stNameA and stFolderNaturalD being the first and last values of the sort enum.
bool TW_IsValidBrowseMode(int Code) { return Code == 0 || Code == 1; }
bool TW_IsValidImportMode(int Code) { return Code == 0 || Code == 1; }
bool TW_IsValidFrameContainer(int Code) { return Code == 0 || Code == 1; }
bool TW_IsValidSkinIndex(int Code) { return Code >= 0 && Code <= 2; }
bool TW_IsValidThumbSize(int Size) { return Size >= 100 && Size <= 250; }
bool TW_IsValidSortType(int Code) { return Code >= stNameA && Code <= stFolderNaturalD; }

// The slot number is appended without padding, so slot 3 gives the custom formats key followed by
// a backslash and "CustomFormat3".
QString TW_CustomFormatSlotKey(int Slot) {
  return kTW_CustomFormatsKey + QStringLiteral("\\CustomFormat") + QString::number(Slot);
}

namespace {

// A path as the settings keep it: an existing folder ends in "/", anything else is kept as given.
QString StoredPath(const QString& Path) {
  // An empty path is returned at once, without asking the file system; a path that names no
  // existing folder is kept exactly as given.
  return !Path.isEmpty() && QFileInfo(Path).isDir() ? EnsureTrailingBackslash(Path) : Path;
}

// The negative test comes before the cast to size_t, so -1 cannot wrap into a large valid-looking
// index. With a Count of 0, every index throws, e.g. "List index out of bounds (0)".
void CheckIndex(int Index, std::size_t Count) {
  if (Index < 0 || std::size_t(Index) >= Count)
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

TTW_Observer::TTW_Observer(TTW_Engine& Engine)
    : Engine(Engine),
      MainFormLayout([this](TTW_FormLayout* Sender) { LayoutAlignChanged(Sender); }),
      ImportPreviewLayout([this](TTW_FormLayout* Sender) { LayoutAlignChanged(Sender); }),
      PicturePreviewLayout([this](TTW_FormLayout* Sender) { LayoutAlignChanged(Sender); }),
      OptionsDlgLayout([this](TTW_FormLayout* Sender) { LayoutAlignChanged(Sender); }) {
  // NotifyEnabled is still false (its initialiser), so the layouts' alignment events above and
  // here fire nothing. A constructor that fails leaves no object behind, so the flag only needs
  // setting on the way out of a successful one.
  ImportPreviewLayout.EquivFrame_W = 250;
  ImportPreviewLayout.EquivFrame_H = 170;
  ImportPreviewLayout.EquivFrame_TOP = 0;
  ImportPreviewLayout.EquivFrame_LEFT = 0;
  ImportPreviewLayout.SetEquivFrameAlign(kTW_AlignBottom);
  OptionsDlgLayout.EquivFrame_W = 250;
  OptionsDlgLayout.EquivFrame_H = 150;
  OptionsDlgLayout.EquivFrame_TOP = 0;
  OptionsDlgLayout.EquivFrame_LEFT = 0;
  OptionsDlgLayout.SetEquivFrameAlign(kTW_AlignLeft);
  RollPanel_Folder.State = kTW_RollPanelExpanded;
  RollPanel_Files.State = kTW_RollPanelExpanded;
  RollPanel_Other.State = kTW_RollPanelCollapsed;
  NotifyEnabled = true;
}

TTW_Observer::~TTW_Observer() = default;

TW_Registry& TTW_Observer::Registry() { return Engine.Registry(); }

// The shell's default rename formats go straight into the engine's parameters rather than through
// SetFileFormat or SetFolderFormat, so no change is announced.
void TTW_Observer::SetBrowser(TLumigrid* Grid, const TLumigridShellProcessor& Shell) {
  Browser = Grid;
  Engine.Params.SetFileFormat(Shell.DefaultFileRenameFormat);
  Engine.Params.SetFolderFormat(Shell.DefaultFolderRenameFormat);
}

// ---- Notification

void TTW_Observer::Fire(const Event& Handler) {
  // The flag is restored by the destructor of Restore, so it comes back even if the handler
  // throws. Fire itself does not test the flag: NotifyChange and NotifyEnvironmentChange always
  // call their handler, and only Changed and EnvironmentChanged respect NotifyEnabled.
  const bool remembered = NotifyEnabled;
  NotifyEnabled = false;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{NotifyEnabled, remembered};
  // A copy: the handler may assign a new handler while it runs.
  const Event handler = Handler;
  // With no handler assigned, nothing runs, and the flag is still restored.
  if (handler) handler(this);
}

void TTW_Observer::NotifyChange() { Fire(OnChange); }
void TTW_Observer::NotifyEnvironmentChange() { Fire(OnEnvironmentChange); }

void TTW_Observer::Changed() {
  if (NotifyEnabled) NotifyChange();
}

void TTW_Observer::EnvironmentChanged() {
  if (NotifyEnabled) NotifyEnvironmentChange();
}

void TTW_Observer::LayoutAlignChanged(TTW_FormLayout* Sender) {
  // A null sender never announces, even while notifications are enabled.
  if (Sender && NotifyEnabled) NotifyEnvironmentChange();
}

// ---- Setters that affect the import

void TTW_Observer::SetBrowseMode(std::uint8_t Value) {
  // Only this setter skips an unchanged value; every other setter announces even when the new
  // value equals the old one.
  if (Value == BrowseMode) return;
  BrowseMode = Value;
  Changed();
}

void TTW_Observer::SetImportMode(std::uint8_t Value) {
  ImportMode = Value;
  Changed();
}

void TTW_Observer::SetSrcPath(const QString& Value) {
  // The stored value is the normalised one, so reading SrcPath back may differ from the value
  // passed in.
  SrcPath = StoredPath(Value);
  Changed();
}

void TTW_Observer::SetDestPath(const QString& Value) {
  DestPath = StoredPath(Value);
  Changed();
}

void TTW_Observer::SetFolderFormat(const TLG_Shell_FolderRenameFormat& Value) {
  // The naming setters keep nothing in the observer; the getters below read the same engine
  // parameters back.
  Engine.Params.SetFolderFormat(Value);
  Changed();
}

void TTW_Observer::SetFolderSubject(const QString& Value) {
  Engine.Params.SetFolderSubject(Value);
  Changed();
}

void TTW_Observer::SetDivideTree(bool Value) {
  Engine.Params.SetDivideTree(Value);
  Changed();
}

void TTW_Observer::SetFileFormat(const TLG_Shell_FileRenameFormat& Value) {
  Engine.Params.SetFileFormat(Value);
  Changed();
}

void TTW_Observer::SetPickMode(std::uint8_t Value) {
  Engine.Params.SetPickMode(Value);
  Changed();
}

void TTW_Observer::SetMinorSubject(const QString& Value) {
  Engine.Params.SetMinorSubject(Value);
  Changed();
}

void TTW_Observer::SetAuthor(const QString& Value) {
  Engine.Params.SetAuthor(Value);
  Changed();
}

void TTW_Observer::SetShowCheckBoxes(bool Value) {
  ShowCheckBoxes = Value;
  Changed();
}

void TTW_Observer::SetShowRotateButtons(bool Value) {
  ShowRotateButtons = Value;
  Changed();
}

// ---- Setters of the view

void TTW_Observer::SetHasSkin(bool Value) {
  // The view setters announce through EnvironmentChanged, never through Changed, so the OnChange
  // handler does not run for them.
  HasSkin = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetSkinCurrent(int Value) {
  SkinCurrent = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowHiddenFoldersInSource(bool Value) {
  ShowHiddenFoldersInSource = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowHiddenFoldersInDest(bool Value) {
  ShowHiddenFoldersInDest = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowPreviewFrame(bool Value) {
  ShowPreviewFrame = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowImportOptionsFrame(bool Value) {
  ShowImportOptionsFrame = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowQuickSubject(bool Value) {
  ShowQuickSubject = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetShowQuickDescription(bool Value) {
  ShowQuickDescription = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetPreviewFrameContainer(std::uint8_t Value) {
  PreviewFrameContainer = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetOptionsFrameContainer(std::uint8_t Value) {
  OptionsFrameContainer = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetCaptions(TLG_Thumb_CaptionsSettings Value) {
  Captions = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetThumbSort(TLG_Browser_SortType Value) {
  ThumbSort = Value;
  EnvironmentChanged();
}

void TTW_Observer::SetThumbSize(int Value) {
  ThumbSize = Value;
  EnvironmentChanged();
}

// ---- Naming parameters

TLG_Shell_FolderRenameFormat TTW_Observer::GetFolderFormat() const { return Engine.Params.FolderFormat; }
TLG_Shell_FileRenameFormat TTW_Observer::GetFileFormat() const { return Engine.Params.FileFormat; }
QString TTW_Observer::GetFolderSubject() const { return Engine.Params.FolderSubject; }
QString TTW_Observer::GetAuthor() const { return Engine.Params.Author; }
QString TTW_Observer::GetMinorSubject() const { return Engine.Params.MinorSubject; }
bool TTW_Observer::GetDivideTree() const { return Engine.Params.DivideTree; }
std::uint8_t TTW_Observer::GetPickMode() const { return Engine.Params.PickMode; }
int TTW_Observer::GetMinimumYear() const { return Engine.Params.MinimumYear; }

// ---- Open forms

void TTW_Observer::AddOpenForm(const QString& Name) {
  // Adding a name that is already open, even with different letter case, leaves the list
  // unchanged. A name therefore appears at most once.
  if (!IsFormOpen(Name)) OpenForms.append(Name);
}

void TTW_Observer::RemoveOpenForm(const QString& Name) {
  // Only the first match is removed; a name that is not in the list leaves the list unchanged.
  for (qsizetype i = 0; i < OpenForms.size(); ++i) {
    if (tw::AsciiEqualsNoCase(OpenForms.at(i), Name)) {
      OpenForms.removeAt(i);
      return;
    }
  }
}

bool TTW_Observer::IsFormOpen(const QString& Name) const {
  for (const QString& form : OpenForms)
    if (tw::AsciiEqualsNoCase(form, Name)) return true;
  return false;
}

// ---- Custom formats

bool TTW_Observer::FindCustomFormat(const QString& Name, const QString& Extension, int& Index) const {
  // Both extensions are normalised before the case-insensitive compare, so a stored extension and
  // the one searched for match even if they were given in different forms. The first matching
  // entry wins.
  const QString extension = TW_NormalizedExtension(Extension);
  for (std::size_t i = 0; i < CustomFormats.size(); ++i) {
    const TTW_CustomFileFormat& entry = *CustomFormats[i];
    if (tw::AsciiEqualsNoCase(entry.Name, Name) &&
        tw::AsciiEqualsNoCase(TW_NormalizedExtension(entry.Extension), extension)) {
      Index = int(i);
      return true;
    }
  }
  // On a miss, Index is still written, as -1, so callers can rely on it either way.
  Index = -1;
  return false;
}

void TTW_Observer::AddCustomFormat(const QString& Name, const QString& Extension) {
  // No duplicate check is done here; FindCustomFormat is the way to test first. Because each entry
  // sits behind its own unique_ptr, a reference returned by GetCustomFormat stays valid when the
  // vector grows.
  CustomFormats.push_back(
      std::make_unique<TTW_CustomFileFormat>(TTW_CustomFileFormat{Name, TW_NormalizedExtension(Extension)}));
}

void TTW_Observer::DeleteCustomFormat(int Index) {
  // Erasing shifts every later entry down by one index and frees the removed entry. Any reference
  // to that entry must not be used afterwards.
  CheckIndex(Index, CustomFormats.size());
  CustomFormats.erase(CustomFormats.begin() + Index);
}

TTW_CustomFileFormat& TTW_Observer::GetCustomFormat(int Index) {
  CheckIndex(Index, CustomFormats.size());
  return *CustomFormats[std::size_t(Index)];
}

const TTW_CustomFileFormat& TTW_Observer::GetCustomFormat(int Index) const {
  CheckIndex(Index, CustomFormats.size());
  return *CustomFormats[std::size_t(Index)];
}
