#pragma once
// How a modal dialog of the application is shown: QDialog::exec by default, behind a gate that
// lets only input given after the dialog was shown answer it (fresh_input_gate.h); tests put in
// a runner that fills the dialog's controls and answers, so no test waits for a user.
#include <QDialog>

#include <functional>

#include "app/dialogs/fresh_input_gate.h"

using TW_DialogRunner = std::function<int(QDialog& Dialog)>;

// The runner, or Dialog.exec() behind the fresh-input gate when none is given.
inline int TW_RunModal(QDialog& Dialog, const TW_DialogRunner& Runner) {
  return Runner ? Runner(Dialog) : TW_ExecWithFreshInput(Dialog);
}
