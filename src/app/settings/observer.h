#pragma once
// The settings object: the one in-memory image of the user's settings for the whole run (source
// and destination, move or copy, view and thumbnail options, the four window layouts, the three
// roll panels of the options frame, the filter, the custom file formats and, through the import
// engine, the naming parameters).
//
// Controls write into it through its setters; it tells its one subscriber, the main window,
// through two events: OnChange for what affects what is imported and how, OnEnvironmentChange
// for the view. Events fire only while NotifyEnabled is set, and an event clears the flag while
// its handler runs, so setters called from a handler store but do not fire again. A caller that
// changes several values clears NotifyEnabled, calls the setters, sets it again (also when a
// step fails) and then calls NotifyChange or NotifyEnvironmentChange once.
//
// Storage: LoadFromRegistry and SaveToRegistry (observer_registry.cpp) under the keys
// "TTW_Observer", "TTW_FormLayout" and "Custom Formats\CustomFormat0..49" of the base key,
// through the descriptor tables below.
//
// Main thread only. Widget-free: the grid and the roll panels' controls are only pointed at.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/settings/registry_values.h"
#include "app/settings/settings_types.h"
#include "thumbs/core/lumigrid_types.h"
#include "thumbs/core/shell_rename_formats.h"

class TLumigrid;  // the thumbnail grid (thumbs/ui); the settings object never calls into it
class TLumigridShellProcessor;
class TTW_Engine;
class TW_Registry;

// A roll panel of the import options frame: a panel whose height switches between two values,
// and the button that shows its state. Only State is stored.
struct TRollPanelRecord {
  QPointer<QObject> Control;  // the panel (not owned)
  int ExpandedHeight = 0;
  int CollapsedHeight = 0;
  QPointer<QObject> Button;  // down while expanded (not owned)
  std::uint8_t State = 1;    // 1 expanded, 0 collapsed
};

inline constexpr std::uint8_t kTW_RollPanelExpanded = 1;
inline constexpr std::uint8_t kTW_RollPanelCollapsed = 0;

// Custom formats are stored in slots 0..49; a save writes every entry but a load reads only these.
inline constexpr int kTW_CustomFormatSlots = 50;
inline const QString kTW_CustomFormatsKey = QStringLiteral("Custom Formats");
QString TW_CustomFormatSlotKey(int Slot);  // "Custom Formats\CustomFormat<Slot>"

// The settings object's own keys under the base key.
inline const QString kTW_ObserverKey = QStringLiteral("TTW_Observer");
inline const QString kTW_FormLayoutKey = QStringLiteral("TTW_FormLayout");

// Ranges the controls can show; a stored value outside them keeps the current one.
bool TW_IsValidBrowseMode(int Code);      // 0 folder, 1 camera device
bool TW_IsValidImportMode(int Code);      // 0 move, 1 copy
bool TW_IsValidFrameContainer(int Code);  // 0 docked, 1 own window
bool TW_IsValidSkinIndex(int Code);       // the three skins 0..2
bool TW_IsValidThumbSize(int Size);       // the size slider's range 100..250
bool TW_IsValidSortType(int Code);        // the sixteen sort orders

class TTW_Observer {
 public:
  using Event = std::function<void(TTW_Observer* Sender)>;

  // The engine is not owned; it holds the naming parameters and the registry the settings are
  // stored in. Every field gets its default with notifications off; they are on afterwards.
  explicit TTW_Observer(TTW_Engine& Engine);
  ~TTW_Observer();
  TTW_Observer(const TTW_Observer&) = delete;
  TTW_Observer& operator=(const TTW_Observer&) = delete;

  // Fields in their declared order; defaults as the constructor sets them.
  TLumigrid* Browser = nullptr;  // not owned; the window that owns the grid clears it first
  QStringList OpenForms;         // names of the forms and frames that are shown
  bool NotifyEnabled = false;    // false while constructing, true afterwards
  std::uint8_t BrowseMode = 0;   // 0 folder, 1 camera device
  std::uint8_t ImportMode = 1;   // 0 move, 1 copy
  QString SrcPath;
  QString DestPath;
  TTW_SearchCompareFilter Filter;
  bool HasSkin = true;
  int SkinCurrent = 0;
  bool ShowHiddenFoldersInSource = false;
  bool ShowHiddenFoldersInDest = false;
  bool ShowPreviewFrame = true;
  bool ShowImportOptionsFrame = true;
  bool ShowFilter = false;  // stored only
  bool ShowQuickSubject = true;
  bool ShowQuickDescription = true;
  std::uint8_t PreviewFrameContainer = 0;  // 0 docked in the main window, 1 its own window
  std::uint8_t OptionsFrameContainer = 0;
  TTW_Engine& Engine;
  QString PicEditorFilename;  // stored only
  bool ShowCheckBoxes = true;
  bool ShowRotateButtons = true;
  bool ShowInfoBoxes = true;  // stored only
  TLG_Thumb_CaptionsSettings Captions;
  TLG_Browser_SortType ThumbSort = stDateA;
  int ThumbSize = 102;
  // Owned; each entry keeps its address while it is in the list.
  std::vector<std::unique_ptr<TTW_CustomFileFormat>> CustomFormats;
  Event OnChange;
  Event OnEnvironmentChange;
  TTW_FormLayout MainFormLayout;
  TTW_FormLayout ImportPreviewLayout;  // docked 250 x 170 at 0,0, aligned bottom
  TTW_FormLayout PicturePreviewLayout;
  TTW_FormLayout OptionsDlgLayout;     // docked 250 x 150 at 0,0, aligned left
  TRollPanelRecord RollPanel_Folder;   // expanded
  TRollPanelRecord RollPanel_Files;    // expanded
  TRollPanelRecord RollPanel_Other;    // collapsed

  // Attaches the grid; then the naming formats become the grid's factory formats (Shell is the
  // grid's shell processor), so this comes before the settings are loaded. Fires nothing.
  void SetBrowser(TLumigrid* Grid, const TLumigridShellProcessor& Shell);

  // Setters: each stores and, while NotifyEnabled is set, fires its event, also when the value
  // did not change; only SetBrowseMode returns at once for an unchanged value. The two paths get
  // a trailing "/" when they name an existing folder and are stored as given otherwise.
  void SetBrowseMode(std::uint8_t Value);
  void SetImportMode(std::uint8_t Value);
  void SetSrcPath(const QString& Value);
  void SetDestPath(const QString& Value);
  void SetFolderFormat(const TLG_Shell_FolderRenameFormat& Value);
  void SetFolderSubject(const QString& Value);  // sanitised by the engine's parameters
  void SetDivideTree(bool Value);
  void SetFileFormat(const TLG_Shell_FileRenameFormat& Value);
  void SetPickMode(std::uint8_t Value);
  void SetMinorSubject(const QString& Value);  // sanitised
  void SetAuthor(const QString& Value);        // sanitised
  void SetShowCheckBoxes(bool Value);
  void SetShowRotateButtons(bool Value);
  // The rest fire OnEnvironmentChange.
  void SetHasSkin(bool Value);
  void SetSkinCurrent(int Value);
  void SetShowHiddenFoldersInSource(bool Value);
  void SetShowHiddenFoldersInDest(bool Value);
  void SetShowPreviewFrame(bool Value);
  void SetShowImportOptionsFrame(bool Value);
  void SetShowQuickSubject(bool Value);
  void SetShowQuickDescription(bool Value);
  void SetPreviewFrameContainer(std::uint8_t Value);
  void SetOptionsFrameContainer(std::uint8_t Value);
  void SetCaptions(TLG_Thumb_CaptionsSettings Value);
  void SetThumbSort(TLG_Browser_SortType Value);
  void SetThumbSize(int Value);

  // A layout's docked alignment was set: fires OnEnvironmentChange while NotifyEnabled is set.
  void LayoutAlignChanged(TTW_FormLayout* Sender);

  // Copies of the naming parameters; a control that changes one field of a format takes the
  // copy, changes it and hands it back to the setter.
  TLG_Shell_FolderRenameFormat GetFolderFormat() const;
  TLG_Shell_FileRenameFormat GetFileFormat() const;
  QString GetFolderSubject() const;
  QString GetAuthor() const;
  QString GetMinorSubject() const;
  bool GetDivideTree() const;
  std::uint8_t GetPickMode() const;
  int GetMinimumYear() const;

  // Call the event (when set) with NotifyEnabled cleared, and put back the value it had before,
  // also when the handler throws. They do not look at NotifyEnabled themselves.
  void NotifyChange();
  void NotifyEnvironmentChange();

  // Open forms, names compared without regard to ASCII case.
  void AddOpenForm(const QString& Name);     // unless already listed
  void RemoveOpenForm(const QString& Name);  // the first equal name
  bool IsFormOpen(const QString& Name) const;

  // Custom formats. Names and extensions compare without regard to ASCII case, extensions after
  // their leading dots are made exactly one. Index errors throw std::out_of_range.
  bool FindCustomFormat(const QString& Name, const QString& Extension, int& Index) const;
  // Appends Name with the extension made ".ext" ("jpg", ".jpg", "..jpg"); no duplicate test.
  void AddCustomFormat(const QString& Name, const QString& Extension);
  void DeleteCustomFormat(int Index);
  TTW_CustomFileFormat& GetCustomFormat(int Index);  // the entry itself
  const TTW_CustomFileFormat& GetCustomFormat(int Index) const;
  int CustomFormatCount() const { return int(CustomFormats.size()); }

  // The whole object from and into the registry (see the registry tables below). A load reads
  // every value it can, keeps the current value where a stored one is missing, of the wrong type
  // or out of range, and then raises the first type error (TW_RegistryError) so the user is told
  // once. A save is one transaction: all of it is stored or, when the store refuses a write
  // (TW_RegistryError), none of it.
  void LoadFromRegistry();
  void SaveToRegistry();
  // The custom-format part of the two: the load replaces the list with the stored entries of
  // slots 0..49 that have a name; the save writes slot n for entry n and removes the slots after
  // the last entry up to 49.
  void LoadCustomFormats();
  void SaveCustomFormats();

  // The registry tables, in the order of writing. Layouts: the four layouts' values in
  // "TTW_FormLayout". Head: rows 1-18 of "TTW_Observer" (roll panels stored inverted: 0
  // expanded, 1 collapsed; read with 0 when missing), then the naming parameters' own table,
  // then Tail: rows 43-55 (thumbnail options and the seven caption flags), then the filter's
  // table. A row's default is the constructor's value.
  static std::span<const TW_ValueDescriptor<TTW_Observer>> LayoutTable();
  static std::span<const TW_ValueDescriptor<TTW_Observer>> HeadTable();
  static std::span<const TW_ValueDescriptor<TTW_Observer>> TailTable();
  static std::span<const TW_ValueDescriptor<TTW_CustomFileFormat>> CustomFormatTable();

 private:
  void Fire(const Event& Handler);
  void Changed();             // OnChange while NotifyEnabled
  void EnvironmentChanged();  // OnEnvironmentChange while NotifyEnabled
  TW_Registry& Registry();
};
