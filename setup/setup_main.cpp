// klemmora-setup: prepares a user's working directory once. It names the
// folder in the settings store when none is named yet, makes the folders the
// program expects, and installs the sounds and the offline help pages. It
// never overwrites what is already there, so running it again is harmless.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace {

QString defaultWorkDir() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
    return data + "/Klemmora";
}

bool installFile(const QString& from, const QString& to) {
    if (QFile::exists(to)) return true;
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "klemmora-setup: cannot write %s\n", qPrintable(to));
        return false;
    }
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// Copies a folder of the built-in payload; existing files are kept.
bool installTree(const QString& from, const QString& to) {
    bool ok = true;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString src = it.next();
        ok = installFile(src, to + src.mid(from.size())) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Klemmora", "klemmora");
    QString work = store.value("wkdir").toString();
    if (work.isEmpty()) {
        work = defaultWorkDir();
        store.setValue("wkdir", work);
    }
    bool ok = true;
    for (const char* sub : {"", "/dailytask", "/stats", "/sound"}) {
        if (!QDir().mkpath(work + sub)) {
            std::fprintf(stderr, "klemmora-setup: cannot make %s%s\n", qPrintable(work), sub);
            ok = false;
        }
    }
    ok = installFile(":/resources/sounds/ding.wav", work + "/sound/ding.wav") && ok;
    ok = installFile(":/resources/sounds/ringin.wav", work + "/sound/ringin.wav") && ok;
    if (QDir(":/site").exists()) {
        ok = installTree(":/site", work + "/site") && ok;
        if (!store.contains("website")) store.setValue("website", QUrl::fromLocalFile(work + "/site").toString());
    }
    store.sync();
    if (store.status() != QSettings::NoError) {
        std::fprintf(stderr, "klemmora-setup: cannot write the settings file %s\n", qPrintable(store.fileName()));
        ok = false;
    }
    std::printf("Klemmora working directory: %s\nSettings file: %s\n", qPrintable(work), qPrintable(store.fileName()));
    return ok ? 0 : 1;
}
