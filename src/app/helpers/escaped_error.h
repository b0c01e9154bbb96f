#pragma once
// The text the user reads for an exception that escaped the work it interrupted (an event
// handler, work held back until a file job ended): what the error says, or a general sentence
// for an exception that says nothing. One wording wherever such an error is caught.
#include <QString>

#include <exception>

// The message for Error (not null).
QString TW_EscapedErrorText(const std::exception_ptr& Error);
