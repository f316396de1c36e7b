// SPDX-License-Identifier: GPL-3.0-or-later
// Preparing a user's working directory: shared by klemmora-setup and by the
// program's first start on an account that has no settings file yet.
#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>

namespace setup {

struct Prepared {
    QString workDir;
    QStringList errors;  // one line per thing that could not be made or written
    bool ok() const { return errors.isEmpty(); }
};

// The folder a working directory gets when the store names none.
QString defaultWorkDir();
// Names the working directory in the store when none is named yet, makes the
// folders the program expects, and installs the sounds and the offline help
// pages. Nothing that is already there is overwritten, so running it again
// is harmless.
Prepared prepareWorkDir(QSettings& store);

}  // namespace setup
