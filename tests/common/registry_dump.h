#pragma once
// A settings store as text, for golden files and for comparing two stores: every key below the
// current user's root in creation order, each as a line "[path]" followed by one line per value
// in store order, "name = type datum". Integers are shown as signed decimal numbers, strings
// quoted (up to their first zero byte, with "\0" marking where that was), floats as their number
// and their 8 bytes in hex, any other data as hex.
#include <QStringList>

#include "platform/registry_store.h"

QStringList DumpRegistry(tw::RegistryStore& Store);
