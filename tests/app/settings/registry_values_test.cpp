// The descriptor loops on rows that are not plain fields: a state stored inverted with a code
// check, and flag bits of a set.
#include "app/settings/registry_values.h"

#include <gtest/gtest.h>

namespace {

struct Panel {
  int State = 1;        // 1 expanded, 0 collapsed; stored inverted (0 expanded, 1 collapsed)
  unsigned Flags = 0;   // bit 0 name, bit 1 date
};

const TW_ValueDescriptor<Panel> kPanelTable[] = {
    {u"Panel_State", TW_ValueType::Integer,
     TW_IntProxy<Panel>{[](const Panel& p) { return p.State == 1 ? 0 : 1; },
                        [](Panel& p, int v) { p.State = v == 0 ? 1 : 0; }},
     0, [](int v) { return v == 0 || v == 1; }},
    {u"Has_Name", TW_ValueType::Boolean,
     TW_BoolProxy<Panel>{[](const Panel& p) { return (p.Flags & 1u) != 0; },
                         [](Panel& p, bool on) { p.Flags = on ? p.Flags | 1u : p.Flags & ~1u; }},
     true},
    {u"Has_Date", TW_ValueType::Boolean,
     TW_BoolProxy<Panel>{[](const Panel& p) { return (p.Flags & 2u) != 0; },
                         [](Panel& p, bool on) { p.Flags = on ? p.Flags | 2u : p.Flags & ~2u; }},
     false},
};

TEST(RegistryValues, ProxyRowsStoreTheirOwnFormAndKeepInvalidCodes) {
  for (const auto& row : kPanelTable) EXPECT_TRUE(TW_DescriptorIsConsistent(row));
  Panel defaults;
  defaults.Flags = 6;
  TW_ApplyDefaults<Panel>(kPanelTable, defaults);
  EXPECT_EQ(defaults.State, 1);
  EXPECT_EQ(defaults.Flags, 5u);  // name on, date off, other bits untouched

  tw::RegistryStore store(":memory:");
  TW_Registry reg(store);
  Panel collapsed{0, 2};
  TW_SaveValues<Panel>(reg, "K", kPanelTable, collapsed);
  EXPECT_EQ(reg.RegReadInteger("K", "Panel_State", -1), 1);
  EXPECT_FALSE(reg.RegReadBool("K", "Has_Name", true));
  EXPECT_TRUE(reg.RegReadBool("K", "Has_Date", false));
  Panel loaded;
  TW_LoadValues<Panel>(reg, "K", kPanelTable, loaded);
  EXPECT_EQ(loaded.State, 0);
  EXPECT_EQ(loaded.Flags, 2u);

  for (const auto& [stored, expected] : {std::pair{0, 1}, {1, 0}, {7, 0}, {-1, 0}}) {
    reg.RegWriteInteger("K", "Panel_State", stored);
    Panel p{0, 0};
    TW_LoadValues<Panel>(reg, "K", kPanelTable, p);
    EXPECT_EQ(p.State, expected) << stored;
  }
}

}  // namespace
