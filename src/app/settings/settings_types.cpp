/*
 * Holds the search-compare filter and the form layout record. The filter's plain fields go through
 * kFilterTable and the generic load and save loops. Its format list lives in numbered slot keys,
 * each holding one "Format Extension" text. Loading and saving each run inside one transaction.
 * The layout record keeps a window rectangle together with the screen size it was taken on, which
 * TW_ShouldRestoreLayout checks against the current screen.
 */
#include "app/settings/settings_types.h"

#include <QDateTime>
#include <QRect>

#include <stdexcept>

#include "app/helpers/tw_utils.h"
#include "app/settings/registry.h"

QString TW_NormalizedExtension(const QString& Extension) {
  return QLatin1Char('.') + TrimLeadingChar(Extension, QLatin1Char('.'));
}

// Code checks used by the table rows: a stored code outside the range keeps the field's current
// value. Byte fields are masked to 8 bits before the check, so a stored 262 reads as 6 and passes
// TW_IsValidFilterType.
bool TW_IsValidFilterType(int Code) { return Code >= 0 && Code <= 6; }
bool TW_IsValidDateFilterType(int Code) { return Code >= 0 && Code <= 1; }
bool TW_IsValidDateMoreRecentType(int Code) { return Code >= 0 && Code <= 9; }
bool TW_IsValidAlign(int Code) { return Code >= kTW_AlignNone && Code <= kTW_AlignClient; }

// Slot 3 gives kTW_FilterFormatsKey followed by "\Format3". The Key and SubKey given to load and
// save play no part in the slot path.
QString TW_FilterFormatSlotKey(int Slot) {
  return kTW_FilterFormatsKey + QStringLiteral("\\Format") + QString::number(Slot);
}

namespace {

using Filter = TTW_SearchCompareFilter;
// Row order is the order the values are written. No row sets ReadsRowDefault, so a missing value
// keeps what the field held.
const TW_ValueDescriptor<Filter> kFilterTable[] = {
    {u"SearchCompareFilter_Type", TW_ValueType::Integer,
     +[](Filter& f) -> std::uint8_t& { return f.Type; }, 0, TW_IsValidFilterType},
    {u"SearchCompareFilter_Manual_EnableFormats", TW_ValueType::Boolean,
     +[](Filter& f) -> bool& { return f.EnableFormats; }, false},
    {u"SearchCompareFilter_Manual_EnableDates", TW_ValueType::Boolean,
     +[](Filter& f) -> bool& { return f.EnableDates; }, false},
    {u"SearchCompareFilter_Manual_DateFilterType", TW_ValueType::Integer,
     +[](Filter& f) -> std::uint8_t& { return f.DateFilterType; }, 0, TW_IsValidDateFilterType},
    {u"SearchCompareFilter_Manual_DateMoreRecent_Type", TW_ValueType::Integer,
     +[](Filter& f) -> std::uint8_t& { return f.DateMoreRecent_Type; }, 0,
     TW_IsValidDateMoreRecentType},
    {u"SearchCompareFilter_Manual_DateStart", TW_ValueType::Float,
     +[](Filter& f) -> double& { return f.DateStart; }, 0.0},
    {u"SearchCompareFilter_Manual_DateEnd", TW_ValueType::Float,
     +[](Filter& f) -> double& { return f.DateEnd; }, 0.0},
};

}  // namespace

// Both ends start at the same current time. The table defaults of 0.0 reach these fields only
// through TW_ApplyDefaults.
TTW_SearchCompareFilter::TTW_SearchCompareFilter() {
  DateStart = tw::FromQDateTime(QDateTime::currentDateTime());
  DateEnd = DateStart;
}

std::span<const TW_ValueDescriptor<TTW_SearchCompareFilter>> TTW_SearchCompareFilter::RegistryTable() {
  return kFilterTable;
}

void TTW_SearchCompareFilter::ClearFormats() { Formats.clear(); }

void TTW_SearchCompareFilter::AddFormat(const QString& Extension) { Formats.append({Extension}); }

QString TTW_SearchCompareFilter::GetFormat(int Index) const {
  if (Index < 0 || Index >= Formats.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return Formats.at(Index).Extension;
}

void TTW_SearchCompareFilter::LoadFromRegistry(TW_Registry& Registry, const QString& Key,
                                               const QString& SubKey) {
  TW_Registry::Transaction tx(Registry, TW_JoinKey(Key, SubKey), TW_Registry::Reading);
  // The first error, whether from a table row or a slot, is kept. It is thrown only after every
  // slot was read and the transaction committed, so whatever could be read stays applied.
  std::optional<TW_RegistryError> error;
  try {
    TW_LoadValues(Registry, TW_JoinKey(Key, SubKey), RegistryTable(), *this);
  } catch (const TW_RegistryError& e) {
    error = e;
  }
  // Formats is rebuilt from the slots. A missing slot key or an empty extension adds nothing, so
  // gaps between slots close up.
  Formats.clear();
  for (int n = 0; n < kTW_FilterFormatSlots; ++n) {
    const QString slot = TW_FilterFormatSlotKey(n);
    if (!Registry.RegKeyExists(slot)) continue;
    try {
      const QString extension = Registry.RegReadString(slot, QStringLiteral("Format Extension"), QString());
      if (!extension.isEmpty()) AddFormat(extension);
    } catch (const TW_RegistryError& e) {
      if (!error) error = e;
    }
  }
  tx.Commit();
  if (error) throw *error;
}

void TTW_SearchCompareFilter::SaveToRegistry(TW_Registry& Registry, const QString& Key,
                                             const QString& SubKey) const {
  TW_Registry::Transaction tx(Registry, Key);
  TW_SaveValues(Registry, TW_JoinKey(Key, SubKey), RegistryTable(), *this);
  for (int n = 0; n < FormatCount(); ++n)
    Registry.RegWriteString(TW_FilterFormatSlotKey(n), QStringLiteral("Format Extension"),
                            Formats.at(n).Extension);
  // Slots past the current count are deleted, so a shorter list does not reload old extensions at
  // the next load.
  for (int n = FormatCount(); n < kTW_FilterFormatSlots; ++n) {
    const QString slot = TW_FilterFormatSlotKey(n);
    if (Registry.RegKeyExists(slot)) Registry.RegDeleteKey(slot);
  }
  tx.Commit();
}

TTW_FormLayout::TTW_FormLayout(std::function<void(TTW_FormLayout*)> OnAlignChange)
    : OnAlignChange(std::move(OnAlignChange)) {
  // Goes through the setter, so OnAlignChange, already moved in by the initialiser, fires once
  // with the new object.
  SetEquivFrameAlign(kTW_AlignLeft);
}

void TTW_FormLayout::SetEquivFrameAlign(std::uint8_t Value) {
  EquivFrame_Align = Value;
  if (OnAlignChange) OnAlignChange(this);
}

// True only for a recorded layout (SW and SH at least 1) when the screen is at least SW wide and
// at least as tall as the stored window height H.
bool TW_ShouldRestoreLayout(const TTW_FormLayout& Layout, QSize Screen) {
  return Layout.SW >= 1 && Layout.SH >= 1 && Screen.width() >= Layout.SW &&
         Screen.height() >= Layout.H;
}

void TW_RecordLayout(TTW_FormLayout& Layout, const QRect& Window, QSize Screen) {
  Layout.L = Window.left();
  Layout.T = Window.top();
  Layout.W = Window.width();
  Layout.H = Window.height();
  Layout.SW = Screen.width();
  Layout.SH = Screen.height();
}
