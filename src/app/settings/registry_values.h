#pragma once
// Settings are stored through tables of value descriptors: one row per stored value with its
// registry name, its stored type, the field it belongs to and the field's default. One load
// loop and one save loop walk a table in its order (which is the order the values are written
// and listed), one loop applies the defaults, and the tests walk the same table; nothing stores
// a value through a hand-written pair of calls.
//
// Loading reads each value with the field's current value as its default, so a missing value
// keeps the field; a row marked ReadsRowDefault reads with its own default instead (a missing
// value then sets the field to it). Integers read into byte fields keep their low 8 bits. A row
// may name a check for codes that index tables elsewhere, or for the length of a text: a stored
// code or text outside it keeps the current value. A
// value of the wrong type keeps the current value too; the loop goes on with the other rows and
// raises the first error (TW_RegistryError) once every row has been read, so what could be read
// is applied and the caller can still tell the user.
#include <QString>

#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "app/settings/registry.h"

enum class TW_ValueType { Boolean, Integer, Float, String };

// The name of a type as the settings tables and their tests spell it.
QString TW_ValueTypeName(TW_ValueType Type);

// A stored value that is not a field of its own: a flag bit of a set, or a code stored in another
// form than it is held (a state stored inverted). Get gives the stored form; Set takes a stored
// form that passed the row's code check.
template <class T>
struct TW_IntProxy {
  int (*Get)(const T&);
  void (*Set)(T&, int);
};
template <class T>
struct TW_BoolProxy {
  bool (*Get)(const T&);
  void (*Set)(T&, bool);
};

template <class T>
struct TW_ValueDescriptor {
  using Field = std::variant<bool& (*)(T&), int& (*)(T&), std::uint8_t& (*)(T&), double& (*)(T&),
                             QString& (*)(T&), TW_IntProxy<T>, TW_BoolProxy<T>>;
  using Value = std::variant<bool, int, double, const char16_t*>;

  const char16_t* Name;
  TW_ValueType Type;
  Field Access;
  Value Default;
  // Integers: which stored codes are accepted; texts: which lengths (in UTF-16 units).
  bool (*ValidCode)(int) = nullptr;
  bool ReadsRowDefault = false;  // a missing value gives Default, not the current value
};

// True when every row's type fits its field and its default (the tests check every table).
template <class T>
bool TW_DescriptorIsConsistent(const TW_ValueDescriptor<T>& Row) {
  switch (Row.Type) {
    case TW_ValueType::Boolean:
      return (Row.Access.index() == 0 || Row.Access.index() == 6) &&
             std::holds_alternative<bool>(Row.Default);
    case TW_ValueType::Integer:
      return (Row.Access.index() == 1 || Row.Access.index() == 2 || Row.Access.index() == 5) &&
             std::holds_alternative<int>(Row.Default);
    case TW_ValueType::Float:
      return Row.Access.index() == 3 && std::holds_alternative<double>(Row.Default);
    case TW_ValueType::String:
      return Row.Access.index() == 4 && std::holds_alternative<const char16_t*>(Row.Default);
  }
  return false;
}

template <class T>
void TW_ApplyDefault(const TW_ValueDescriptor<T>& Row, T& Object) {
  std::visit(
      [&](auto access) {
        if constexpr (std::is_same_v<decltype(access), TW_IntProxy<T>>) {
          access.Set(Object, std::get<int>(Row.Default));
          return;
        } else if constexpr (std::is_same_v<decltype(access), TW_BoolProxy<T>>) {
          access.Set(Object, std::get<bool>(Row.Default));
          return;
        } else {
          auto& field = access(Object);
          using F = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<F, QString>)
            field = QString::fromUtf16(std::get<const char16_t*>(Row.Default));
          else if constexpr (std::is_same_v<F, bool>)
            field = std::get<bool>(Row.Default);
          else if constexpr (std::is_same_v<F, double>)
            field = std::get<double>(Row.Default);
          else
            field = F(std::get<int>(Row.Default));
        }
      },
      Row.Access);
}

template <class T>
void TW_LoadValue(TW_Registry& Registry, const QString& Key, const TW_ValueDescriptor<T>& Row,
                  T& Object) {
  const QString name = QString::fromUtf16(Row.Name);
  // The default of the read: the row's own or the value held now.
  const auto readDefault = [&Row](auto current) {
    using V = decltype(current);
    if (!Row.ReadsRowDefault) return current;
    if constexpr (std::is_same_v<V, QString>)
      return QString::fromUtf16(std::get<const char16_t*>(Row.Default));
    else if constexpr (std::is_same_v<V, bool>)
      return std::get<bool>(Row.Default);
    else if constexpr (std::is_same_v<V, double>)
      return std::get<double>(Row.Default);
    else
      return V(std::get<int>(Row.Default));
  };
  std::visit(
      [&](auto access) {
        if constexpr (std::is_same_v<decltype(access), TW_IntProxy<T>>) {
          const int read = Registry.RegReadInteger(Key, name, readDefault(access.Get(Object)));
          if (!Row.ValidCode || Row.ValidCode(read)) access.Set(Object, read);
          return;
        } else if constexpr (std::is_same_v<decltype(access), TW_BoolProxy<T>>) {
          access.Set(Object, Registry.RegReadBool(Key, name, readDefault(access.Get(Object))));
          return;
        } else {
          auto& field = access(Object);
          using F = std::remove_reference_t<decltype(field)>;
          if constexpr (std::is_same_v<F, QString>) {
            const QString read = Registry.RegReadString(Key, name, readDefault(field));
            if (!Row.ValidCode || Row.ValidCode(int(qMin<qsizetype>(read.size(), INT_MAX))))
              field = read;
          } else if constexpr (std::is_same_v<F, bool>) {
            field = Registry.RegReadBool(Key, name, readDefault(field));
          } else if constexpr (std::is_same_v<F, double>) {
            field = Registry.RegReadFloat(Key, name, readDefault(field));
          } else {
            int read = Registry.RegReadInteger(Key, name, int(readDefault(field)));
            if constexpr (std::is_same_v<F, std::uint8_t>) read &= 0xff;
            if (!Row.ValidCode || Row.ValidCode(read)) field = F(read);
          }
        }
      },
      Row.Access);
}

template <class T>
void TW_SaveValue(TW_Registry& Registry, const QString& Key, const TW_ValueDescriptor<T>& Row,
                  const T& Object) {
  const QString name = QString::fromUtf16(Row.Name);
  T& object = const_cast<T&>(Object);  // the accessors only hand out the field; nothing changes
  std::visit(
      [&](auto access) {
        if constexpr (std::is_same_v<decltype(access), TW_IntProxy<T>>) {
          Registry.RegWriteInteger(Key, name, access.Get(Object));
          return;
        } else if constexpr (std::is_same_v<decltype(access), TW_BoolProxy<T>>) {
          Registry.RegWriteBool(Key, name, access.Get(Object));
          return;
        } else {
          const auto& field = access(object);
          using F = std::remove_cvref_t<decltype(field)>;
          if constexpr (std::is_same_v<F, QString>)
            Registry.RegWriteString(Key, name, field);
          else if constexpr (std::is_same_v<F, bool>)
            Registry.RegWriteBool(Key, name, field);
          else if constexpr (std::is_same_v<F, double>)
            Registry.RegWriteFloat(Key, name, field);
          else
            Registry.RegWriteInteger(Key, name, int(field));
        }
      },
      Row.Access);
}

// The load loop: every row in order; see the file comment for errors.
template <class T>
void TW_LoadValues(TW_Registry& Registry, const QString& Key,
                   std::span<const TW_ValueDescriptor<T>> Table, T& Object) {
  std::optional<TW_RegistryError> first;
  for (const TW_ValueDescriptor<T>& row : Table) {
    try {
      TW_LoadValue(Registry, Key, row, Object);
    } catch (const TW_RegistryError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

// The save loop: every row in order. Callers wrap a whole save in one transaction.
template <class T>
void TW_SaveValues(TW_Registry& Registry, const QString& Key,
                   std::span<const TW_ValueDescriptor<T>> Table, const T& Object) {
  for (const TW_ValueDescriptor<T>& row : Table) TW_SaveValue(Registry, Key, row, Object);
}

template <class T>
void TW_ApplyDefaults(std::span<const TW_ValueDescriptor<T>> Table, T& Object) {
  for (const TW_ValueDescriptor<T>& row : Table) TW_ApplyDefault(row, Object);
}
