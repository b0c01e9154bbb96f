#pragma once
// Shows the pictures of one folder in a grid by adding them directly, each thumbnail loaded on
// the spot (no background loader, no cache): the program's first way to fill the grid.
#include <QString>

class TLumigrid;

// Adds every file of Folder (not its subfolders) whose extension the grid lists, in name order,
// and remembers Folder as browsed. Unreadable pictures keep a placeholder thumbnail. Files whose
// names are not valid text are not added; their number is returned for the caller to report
// (tw::fs::SkippedNamesMessage).
int FillGridFromFolder(TLumigrid& Grid, const QString& Folder);
