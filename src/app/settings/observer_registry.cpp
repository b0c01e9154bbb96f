// The settings object in the registry: its descriptor tables and the load and save that walk
// them, together with the naming parameters' and the filter's own tables.
//
// Registry layout under the base key:
//   "TTW_FormLayout"                            the four window layouts (LayoutTable)
//   "TTW_Observer"                              HeadTable, the 24 naming values, TailTable,
//                                               the filter's seven values
//   "Custom Formats\CustomFormat0..49"          one custom file format each
//   "Advanced Filter File Formats\Format0..66"  the filter's extensions
//   "Engine Presets\EngPreset1..50", "TempPresets"  presets (app/engine)
//   "Registry Revisions"                        the upgrade's markers (registry_upgrade.h)
#include <optional>

#include "app/engine/engine.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"

namespace {

using O = TTW_Observer;
using B = TW_ValueType;

// Longest texts a load takes: a path (PATH_MAX) and a file name (NAME_MAX). Longer stored texts
// cannot be real paths or names and keep the current value.
bool IsPathLength(int Length) { return Length <= 4096; }
bool IsNameLength(int Length) { return Length <= 255; }

template <TTW_FormLayout O::*Layout, int TTW_FormLayout::*Field>
int& LayoutField(O& Observer) {
  return (Observer.*Layout).*Field;
}

// The alignment is set through SetEquivFrameAlign, so the layout's event fires as for any other
// change. Stored as a byte: the low 8 bits count, and only the six alignments are taken.
template <TTW_FormLayout O::*Layout>
constexpr TW_IntProxy<O> kAlign{
    [](const O& Observer) { return int((Observer.*Layout).EquivFrame_Align); },
    [](O& Observer, int Code) { (Observer.*Layout).SetEquivFrameAlign(std::uint8_t(Code & 0xff)); }};
bool IsAlignByte(int Code) { return TW_IsValidAlign(Code & 0xff); }

// Stored inverted: 0 expanded, 1 collapsed. Any other number leaves the state as it is.
template <TRollPanelRecord O::*Panel>
constexpr TW_IntProxy<O> kRollPanel{
    [](const O& Observer) { return (Observer.*Panel).State == kTW_RollPanelExpanded ? 0 : 1; },
    [](O& Observer, int Stored) {
      (Observer.*Panel).State = Stored == 0 ? kTW_RollPanelExpanded : kTW_RollPanelCollapsed;
    }};
bool IsRollPanelCode(int Code) { return Code == 0 || Code == 1; }

// One caption line as a flag of its own. The set is rebuilt from the seven stored flags alone,
// so the dimensions line, which has no flag, is off after a load.
template <TLG_Thumb_CaptionsSetting Member>
constexpr TW_BoolProxy<O> kCaption{
    [](const O& Observer) { return Observer.Captions.contains(Member); },
    [](O& Observer, bool On) {
      Observer.Captions.setMember(Member, On);
      Observer.Captions.remove(cap_ShowDimensions);
    }};

constexpr TW_IntProxy<O> kThumbSort{
    [](const O& Observer) { return int(Observer.ThumbSort); },
    [](O& Observer, int Code) { Observer.ThumbSort = TLG_Browser_SortType(Code & 0xff); }};
bool IsSortByte(int Code) { return TW_IsValidSortType(Code & 0xff); }

// The six bounds every layout stores.
#define TW_LAYOUT_BOUNDS(Layout, Prefix)                                                  \
  {Prefix u"_L", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::L>, -1},           \
      {Prefix u"_T", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::T>, -1},       \
      {Prefix u"_W", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::W>, -1},       \
      {Prefix u"_H", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::H>, -1},       \
      {Prefix u"_SW", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::SW>, -1},     \
      {Prefix u"_SH", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::SH>, -1}

// The docked frame of a layout; the alignment goes between the size and the position.
#define TW_LAYOUT_FRAME(Layout, Prefix, Width, Height, Align)                                      \
  {Prefix u"_EquivFrame_W", B::Integer, &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_W>,   \
   Width},                                                                                         \
      {Prefix u"_EquivFrame_H", B::Integer,                                                        \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_H>, Height},                           \
      {Prefix u"_EquivFrame_Align", B::Integer, kAlign<&O::Layout>, Align, IsAlignByte},           \
      {Prefix u"_EquivFrame_TOP", B::Integer,                                                      \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_TOP>, 0},                              \
      {Prefix u"_EquivFrame_LEFT", B::Integer,                                                     \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_LEFT>, 0},                             \
      {Prefix u"_EquivFrame_MINW", B::Integer,                                                     \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_MINW>, 0},                             \
      {Prefix u"_EquivFrame_MAXW", B::Integer,                                                     \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_MAXW>, 0},                             \
      {Prefix u"_EquivFrame_MINH", B::Integer,                                                     \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_MINH>, 0},                             \
      {Prefix u"_EquivFrame_MAXH", B::Integer,                                                     \
       &LayoutField<&O::Layout, &TTW_FormLayout::EquivFrame_MAXH>, 0}

const TW_ValueDescriptor<O> kLayoutTable[] = {
    TW_LAYOUT_BOUNDS(MainFormLayout, u"MainFormLayout"),
    TW_LAYOUT_BOUNDS(PicturePreviewLayout, u"PicturePreviewLayout"),
    TW_LAYOUT_BOUNDS(ImportPreviewLayout, u"ImportPreviewLayout"),
    TW_LAYOUT_FRAME(ImportPreviewLayout, u"ImportPreviewLayout", 250, 170, kTW_AlignBottom),
    TW_LAYOUT_BOUNDS(OptionsDlgLayout, u"OptionsDlgLayout"),
    TW_LAYOUT_FRAME(OptionsDlgLayout, u"OptionsDlgLayout", 250, 150, kTW_AlignLeft),
};

#undef TW_LAYOUT_BOUNDS
#undef TW_LAYOUT_FRAME

const TW_ValueDescriptor<O> kHeadTable[] = {
    {u"OptionsDlgLayout_RollPanel_Folder_State", B::Integer, kRollPanel<&O::RollPanel_Folder>, 0,
     IsRollPanelCode, true},
    {u"OptionsDlgLayout_RollPanel_Files_State", B::Integer, kRollPanel<&O::RollPanel_Files>, 0,
     IsRollPanelCode, true},
    {u"OptionsDlgLayout_RollPanel_Other_State", B::Integer, kRollPanel<&O::RollPanel_Other>, 0,
     IsRollPanelCode, true},
    {u"Status_HasSkin", B::Boolean, +[](O& o) -> bool& { return o.HasSkin; }, true},
    {u"Status_SkinCurrent", B::Integer, +[](O& o) -> int& { return o.SkinCurrent; }, 0,
     TW_IsValidSkinIndex},
    {u"Status_Show_HiddenFolders_InSource", B::Boolean,
     +[](O& o) -> bool& { return o.ShowHiddenFoldersInSource; }, false},
    {u"Status_Show_HiddenFolders_InDest", B::Boolean,
     +[](O& o) -> bool& { return o.ShowHiddenFoldersInDest; }, false},
    {u"Status_Show_PreviewFrame", B::Boolean, +[](O& o) -> bool& { return o.ShowPreviewFrame; }, true},
    {u"Status_Show_ImportOptionsFrame", B::Boolean,
     +[](O& o) -> bool& { return o.ShowImportOptionsFrame; }, true},
    {u"Status_Show_Filter", B::Boolean, +[](O& o) -> bool& { return o.ShowFilter; }, false},
    {u"Status_Show_QuickSubject", B::Boolean, +[](O& o) -> bool& { return o.ShowQuickSubject; }, true},
    {u"Status_Show_QuickDescription", B::Boolean,
     +[](O& o) -> bool& { return o.ShowQuickDescription; }, true},
    {u"EnvStatus_FrameContainer_Preview", B::Integer,
     +[](O& o) -> std::uint8_t& { return o.PreviewFrameContainer; }, 0, TW_IsValidFrameContainer},
    {u"EnvStatus_FrameContainer_Options", B::Integer,
     +[](O& o) -> std::uint8_t& { return o.OptionsFrameContainer; }, 0, TW_IsValidFrameContainer},
    {u"BrowseMode", B::Integer, +[](O& o) -> std::uint8_t& { return o.BrowseMode; }, 0,
     TW_IsValidBrowseMode},
    {u"ImportMode", B::Integer, +[](O& o) -> std::uint8_t& { return o.ImportMode; }, 1,
     TW_IsValidImportMode},
    {u"SrcPath", B::String, +[](O& o) -> QString& { return o.SrcPath; }, u"", IsPathLength},
    {u"DestPath", B::String, +[](O& o) -> QString& { return o.DestPath; }, u"", IsPathLength},
};

const TW_ValueDescriptor<O> kTailTable[] = {
    {u"lgo_PicEditorFilename", B::String, +[](O& o) -> QString& { return o.PicEditorFilename; }, u"",
     IsPathLength},
    {u"lgo_ShowCheckBoxes", B::Boolean, +[](O& o) -> bool& { return o.ShowCheckBoxes; }, true},
    {u"lgo_ShowRotateButtons", B::Boolean, +[](O& o) -> bool& { return o.ShowRotateButtons; }, true},
    {u"lgo_ShowInfoBoxes", B::Boolean, +[](O& o) -> bool& { return o.ShowInfoBoxes; }, true},
    {u"lgo_ThumbSize", B::Integer, +[](O& o) -> int& { return o.ThumbSize; }, 102, TW_IsValidThumbSize},
    {u"lgo_has_cap_name", B::Boolean, kCaption<cap_ShowFileName>, false},
    {u"lgo_has_cap_date", B::Boolean, kCaption<cap_ShowDateTime>, false},
    {u"lgo_has_cap_Exifdate", B::Boolean, kCaption<cap_ShowEXIFDateTime>, false},
    {u"lgo_has_cap_size", B::Boolean, kCaption<cap_ShowFileSize>, false},
    {u"lgo_has_cap_ExifXPTitle", B::Boolean, kCaption<cap_ShowEXIF_XPTitle>, false},
    {u"lgo_has_cap_ExifXPAuthor", B::Boolean, kCaption<cap_ShowEXIF_XPAuthor>, false},
    {u"lgo_has_cap_ExifXPComments", B::Boolean, kCaption<cap_ShowEXIF_XPComment>, false},
    {u"lgo_ThumbSort", B::Integer, kThumbSort, int(stDateA), IsSortByte},
};

using F = TTW_CustomFileFormat;
const TW_ValueDescriptor<F> kCustomFormatTable[] = {
    {u"Format Name", B::String, +[](F& f) -> QString& { return f.Name; }, u"", IsNameLength},
    {u"Format Extension", B::String, +[](F& f) -> QString& { return f.Extension; }, u"", IsNameLength},
};

// Runs one part of a load; a type error is kept (the first one) and the load goes on.
template <class Step>
void LoadPart(std::optional<TW_RegistryError>& First, Step&& Load) {
  try {
    Load();
  } catch (const TW_RegistryError& e) {
    if (!First) First = e;
  }
}

}  // namespace

std::span<const TW_ValueDescriptor<TTW_Observer>> TTW_Observer::LayoutTable() { return kLayoutTable; }
std::span<const TW_ValueDescriptor<TTW_Observer>> TTW_Observer::HeadTable() { return kHeadTable; }
std::span<const TW_ValueDescriptor<TTW_Observer>> TTW_Observer::TailTable() { return kTailTable; }
std::span<const TW_ValueDescriptor<TTW_CustomFileFormat>> TTW_Observer::CustomFormatTable() {
  return kCustomFormatTable;
}

void TTW_Observer::LoadCustomFormats() {
  TW_Registry& registry = Registry();
  std::optional<TW_RegistryError> first;
  CustomFormats.clear();
  for (int n = 0; n < kTW_CustomFormatSlots; ++n) {
    const QString slot = TW_CustomFormatSlotKey(n);
    if (!registry.RegKeyExists(slot)) continue;
    TTW_CustomFileFormat entry;
    bool readable = true;
    LoadPart(first, [&] {
      try {
        TW_LoadValues(registry, slot, CustomFormatTable(), entry);
      } catch (const TW_RegistryError&) {
        readable = false;  // half an entry is no entry
        throw;
      }
    });
    if (readable && !entry.Name.isEmpty())
      CustomFormats.push_back(std::make_unique<TTW_CustomFileFormat>(entry));
  }
  if (first) throw *first;
}

void TTW_Observer::SaveCustomFormats() {
  TW_Registry& registry = Registry();
  TW_Registry::Transaction tx(registry, kTW_CustomFormatsKey);
  for (int n = 0; n < CustomFormatCount(); ++n)
    TW_SaveValues(registry, TW_CustomFormatSlotKey(n), CustomFormatTable(), *CustomFormats[std::size_t(n)]);
  for (int n = CustomFormatCount(); n < kTW_CustomFormatSlots; ++n) {
    const QString slot = TW_CustomFormatSlotKey(n);
    if (registry.RegKeyExists(slot)) registry.RegDeleteKey(slot);
  }
  tx.Commit();
}

void TTW_Observer::LoadFromRegistry() {
  TW_Registry& registry = Registry();
  TW_Registry::Transaction tx(registry, kTW_ObserverKey, TW_Registry::Reading);
  std::optional<TW_RegistryError> first;
  LoadPart(first, [&] { LoadCustomFormats(); });
  LoadPart(first, [&] { TW_LoadValues(registry, kTW_FormLayoutKey, LayoutTable(), *this); });
  LoadPart(first, [&] { TW_LoadValues(registry, kTW_ObserverKey, HeadTable(), *this); });
  LoadPart(first, [&] { Engine.LoadParams(kTW_ObserverKey, QString()); });
  LoadPart(first, [&] { TW_LoadValues(registry, kTW_ObserverKey, TailTable(), *this); });
  LoadPart(first, [&] { Filter.LoadFromRegistry(registry, kTW_ObserverKey, QString()); });
  tx.Commit();  // the keys the reads created stay
  if (first) throw *first;
}

void TTW_Observer::SaveToRegistry() {
  TW_Registry& registry = Registry();
  TW_Registry::Transaction tx(registry, kTW_ObserverKey);
  SaveCustomFormats();
  TW_SaveValues(registry, kTW_FormLayoutKey, LayoutTable(), *this);
  TW_SaveValues(registry, kTW_ObserverKey, HeadTable(), *this);
  Engine.SaveParams(kTW_ObserverKey, QString());
  TW_SaveValues(registry, kTW_ObserverKey, TailTable(), *this);
  Filter.SaveToRegistry(registry, kTW_ObserverKey, QString());
  tx.Commit();
}
