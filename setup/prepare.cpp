// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/prepare.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace setup {

namespace {

void installFile(const QString& from, const QString& to, Prepared& p) {
    // QFile::copy refuses an existing target, so without this check a second run would report an
    // error for every file already there.
    if (QFile::exists(to)) return;
    // QFile::copy makes no folders. A failure here is not reported by itself: the copy then fails
    // and is.
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::copy(from, to)) {
        p.errors << QString("cannot write %1").arg(to);
        return;
    }
    // Copies out of the built-in payload are read-only; the user owns them.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Copies a folder of the built-in payload; existing files are kept.
void installTree(const QString& from, const QString& to, Prepared& p) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString src = it.next();
        // With from ":/site" and src ":/site/a/b.html", mid(6) gives "/a/b.html", so from must
        // come without a trailing slash.
        installFile(src, to + src.mid(from.size()), p);
    }
}

void makeFolders(const QString& work, Prepared& p) {
    // The empty name stands for the working directory itself. mkpath also returns true for a
    // folder that exists.
    for (const char* sub : {"", "/dailytask", "/stats", "/sound"})
        if (!QDir().mkpath(work + sub)) p.errors << QString("cannot make %1%2").arg(work, sub);
}

}  // namespace

QString defaultWorkDir() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    return data + "/Klemmora";
}

Prepared prepareWorkDir(QSettings& store) {
    Prepared p;
    p.workDir = store.value("wkdir").toString();
    if (p.workDir.isEmpty()) {
        p.workDir = defaultWorkDir();
        // Set before any folder is made, so a step that fails below does not take the name back.
        store.setValue("wkdir", p.workDir);
    }
    makeFolders(p.workDir, p);
    installFile(":/resources/sounds/ding.wav", p.workDir + "/sound/ding.wav", p);
    installFile(":/resources/sounds/ringin.wav", p.workDir + "/sound/ringin.wav", p);
    if (QDir(":/site").exists()) {
        installTree(":/site", p.workDir + "/site", p);
        if (!store.contains("website")) store.setValue("website", QUrl::fromLocalFile(p.workDir + "/site").toString());
    }
    // setValue may keep a change in memory; sync writes it out, so the status is asked only
    // afterwards.
    store.sync();
    if (store.status() != QSettings::NoError) p.errors << QString("cannot write the settings file %1").arg(store.fileName());
    return p;
}

}  // namespace setup
