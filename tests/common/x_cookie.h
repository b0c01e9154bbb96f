#pragma once
// An X authority file holding one fresh MIT-MAGIC-COOKIE-1 that stands for every address and
// display (the wildcard family, no display number), for a private X server started with -auth:
// it then admits only clients that hold this cookie, whichever display it picks.
#include <QString>

// Writes the file (owner-only, replacing it); false when it could not.
bool WriteXCookie(const QString& File);
