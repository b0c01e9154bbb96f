#pragma once
// How a modal dialog of the application is shown: QDialog::exec by default; tests put in a
// runner that fills the dialog's controls and answers, so no test waits for a user.
#include <QDialog>

#include <functional>

using TW_DialogRunner = std::function<int(QDialog& Dialog)>;

// Dialog.exec(), the runner when none is given.
inline int TW_RunModal(QDialog& Dialog, const TW_DialogRunner& Runner) {
  return Runner ? Runner(Dialog) : Dialog.exec();
}
