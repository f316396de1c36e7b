// SPDX-License-Identifier: GPL-3.0-or-later
// Building the program's dialogs from their tables (platform/dialogs.h):
// the dialog font, its units, and the dialog's place over its owner.
#pragma once
#include <QFont>
#include <QRect>
#include <QString>

#include "platform/dialogs.h"

class QWidget;

namespace plat::qt {

// The layout's face at its size, or a metric stand-in where it is missing.
// The size is in points, so a larger desktop font setting (a higher
// logical dpi) makes the dialog larger as a whole.
QFont dialogFont(const dlg::Dialog& d);

// The dialog font's average character width and height in pixels.
struct DialogUnits {
    int avgCharWidth = 6;
    int charHeight = 13;
};
DialogUnits unitsOf(const QFont& f);
QRect toPixels(const DialogUnits& u, int x, int y, int w, int h);

// Puts the top-level widget at the dialog's place relative to the owner's
// client area (the main window's, when owner is null), then keeps it on
// the owner's screen.
void placeOverOwner(QWidget* w, const dlg::Dialog& d, const DialogUnits& u, QWidget* owner);
void keepOnScreen(QWidget* w);

// The property that ties a control's widget to its row of the table.
inline constexpr const char* TableRowProperty = "klemmoraTableRow";

}  // namespace plat::qt
