// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on QSettings (an INI file in the user's configuration
// folder on this platform). Values of the main key are top-level keys, those
// of the "settings" subkey live in the [settings] group.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QEvent>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/first_start.h"
#include "platform/qt/qt_state.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "setup/prepare.h"

namespace plat {

namespace {

std::unique_ptr<QSettings>& holder() { return qt::backend().settings; }

// QSettings finds out whether its file can be written by opening it, each
// time it is asked; a start asks for every value it writes. The answer is
// kept until the next write to disk, which may find otherwise.
int& writableAnswer() { return qt::backend().settingsWritable; }

bool writable(QSettings& s) {
    int& answer = writableAnswer();
    if (answer < 0) answer = s.isWritable() ? 1 : 0;
    return answer == 1;
}

}  // namespace

struct qt::SettingsSyncHold : QObject {
    bool held = false;
    bool pending = false;
    // QSettings writes its file by itself at the next turn of the event loop
    // after a change; every change here is followed by storeSync anyway,
    // and a held one must wait.
    bool eventFilter(QObject*, QEvent* e) override { return held && e->type() == QEvent::UpdateRequest; }
};

namespace {

qt::SettingsSyncHold& syncHold() {
    auto*& h = qt::backend().settingsSyncHold;
    if (!h) h = new qt::SettingsSyncHold;
    return *h;
}

// Why the settings file is not used, empty when it is.
std::string& trouble() { return qt::backend().settingsTrouble; }

// The folder storeUseFolder named, empty for the user's usual one.
QString& chosenFolder() { return qt::backend().settingsFolder; }

constexpr qint64 MaxSettingsBytes = 1024 * 1024;

// The settings file is opened like the data files: QSettings would wait for
// a writer on a pipe put in its place, and read a huge file whole. Such a
// file is left alone; the run keeps its settings in memory.
std::string troubleWith(const QString& file) {
    struct stat st {};
    QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &st) != 0) return {};
    std::string shown = file.toStdString();
    if (S_ISFIFO(st.st_mode)) return "Settings file not read: " + shown + " is a pipe (FIFO), not a file";
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return "Settings file not read: " + shown + " is a device or socket, not a file";
    if (S_ISREG(st.st_mode) && st.st_size > MaxSettingsBytes)
        return "Settings file not read: " + shown + " is larger than 1 MB";
    return {};
}

QString settingsFile() {
    QString folder = chosenFolder();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + "/Klemmora/klemmora.conf";
}

bool validUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// Names in the file are the bytes the file system gave (a working folder
// named in another encoding, say), while QSettings reads its file as UTF-8
// and would put a replacement character for a byte that is not, and write
// the file back so. Such values are taken as bytes, which QSettings keeps
// exactly when it writes the file again.
void keepRawBytes(QSettings& s, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray group;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (validUtf8(value)) continue;
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        QByteArray key = line.left(eq).trimmed();
        if (!group.isEmpty() && group != "General") key = group + "/" + key;
        s.setValue(QString::fromLatin1(key), value);
    }
}

QSettings& settings() {
    auto& s = holder();
    if (!s) {
        trouble() = troubleWith(settingsFile());
        if (!trouble().empty()) {
            std::fprintf(stderr, "klemmora: %s\n", trouble().c_str());
            s = std::make_unique<QSettings>(QString(), QSettings::IniFormat);  // in memory only
        } else {
            s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Klemmora", "klemmora");
            keepRawBytes(*s, s->fileName());
        }
        s->installEventFilter(&syncHold());
        // What the file still holds is written as the process ends.
        if (!std::exchange(qt::backend().settingsClosedAtExit, true))
            std::atexit([] { qt::backend().settings.reset(); });
    }
    return *s;
}

// Settings in memory are there whatever their failed writes say.
bool usable(QSettings& s) { return !trouble().empty() || s.status() != QSettings::AccessError; }

}  // namespace

bool storeKeyExists(const std::string& key) {
    QSettings& s = settings();
    if (!usable(s)) return false;
    if (key.empty()) return !s.allKeys().isEmpty();
    return s.childGroups().contains(QString::fromStdString(key));
}

bool storeCreateKey(const std::string& key) {
    QSettings& s = settings();
    if (!usable(s) || !writable(s)) return false;
    // An INI group exists once it holds a value; callers fill it right after.
    (void)key;
    return true;
}

StoreStatus storeReadString(const std::string& name, std::string& out) {
    QSettings& s = settings();
    if (!usable(s)) return StoreStatus::KeyMissing;
    QVariant v = s.value(QString::fromStdString(name));
    if (!v.isValid()) return StoreStatus::ValueMissing;
    if (v.typeId() == QMetaType::QStringList) return StoreStatus::Unreadable;
    out = v.typeId() == QMetaType::QByteArray ? v.toByteArray().toStdString() : v.toString().toStdString();
    return StoreStatus::Ok;
}

StoreStatus storeReadNumber(const std::string& name, std::uint32_t& out) {
    QSettings& s = settings();
    if (!usable(s)) return StoreStatus::KeyMissing;
    QVariant v = s.value(QString::fromStdString(name));
    if (!v.isValid()) return StoreStatus::ValueMissing;
    QString text = v.toString().trimmed();
    bool ok = false;
    qlonglong n = text.toLongLong(&ok, 10);  // plain decimal, as people write it: "030" is 30
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return StoreStatus::Unreadable;
    out = static_cast<std::uint32_t>(n);
    return StoreStatus::Ok;
}

bool storeWriteString(const std::string& name, const std::string& value) {
    QSettings& s = settings();
    if (!writable(s)) return false;
    QByteArray bytes = QByteArray::fromStdString(value);
    // A path in another encoding than UTF-8 is kept as its bytes.
    if (validUtf8(bytes)) s.setValue(QString::fromStdString(name), QString::fromUtf8(bytes));
    else s.setValue(QString::fromStdString(name), bytes);
    return true;
}

bool storeWriteNumber(const std::string& name, std::uint32_t value) {
    QSettings& s = settings();
    if (!writable(s)) return false;
    s.setValue(QString::fromStdString(name), static_cast<qulonglong>(value));
    return true;
}

void storeSync() {
    if (auto& h = syncHold(); h.held) {
        h.pending = true;
        return;
    }
    // Settings kept in memory have nowhere to go.
    if (QSettings& s = settings(); trouble().empty()) s.sync();
    writableAnswer() = -1;
}

void storeHoldSync(bool hold) {
    auto& h = syncHold();
    h.held = hold;
    if (!hold && std::exchange(h.pending, false)) storeSync();
}

void storeUseFolder(const std::string& folder) {
    // What the old store still held is written as it closes.
    holder().reset();
    syncHold().held = syncHold().pending = false;
    writableAnswer() = -1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder));
    chosenFolder() = QString::fromStdString(folder);
    trouble().clear();
}

std::string storeTrouble() {
    settings();
    return trouble();
}

bool prepareFirstStart() {
    QSettings& s = settings();
    if (QFileInfo::exists(s.fileName()) || !s.allKeys().isEmpty()) return false;
    setup::Prepared p = setup::prepareWorkDir(s);
    // No box: the program goes on, and whatever is missing is reported where
    // it is needed (a month file that cannot be saved, say).
    for (const QString& e : p.errors) std::fprintf(stderr, "klemmora: %s\n", qPrintable(e));
    return p.ok();
}

}  // namespace plat
