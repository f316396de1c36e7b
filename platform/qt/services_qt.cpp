// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/utsname.h>

#include <algorithm>
#include <array>

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <mutex>

#include "platform/cp1252.h"
#include "platform/qt/modules.h"
#include "platform/qt/qt_state.h"
#include "platform/services.h"
#include "platform/testing.h"

namespace plat {

namespace {

int cp1252Byte(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    // Every other character with a byte lies between U+0081 and U+2122.
    if (u > 0x2122) return -1;
    // The table holds the characters of bytes 0x80 to 0x9F in order, so the index gives the byte:
    // the euro sign, U+20AC, is found at 0 and becomes 0x80.
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == u) return 0x80 + i;
    return -1;
}

// The byte of every character up to U+2122, the last one that has a byte,
// and '?' for those without one.
const std::array<char, 0x2123>& cp1252Bytes() {
    static const std::array<char, 0x2123> table = [] {
        std::array<char, 0x2123> t{};
        for (char32_t u = 0; u < t.size(); ++u) {
            int b = cp1252Byte(u);
            t[u] = b >= 0 ? static_cast<char>(b) : '?';
        }
        return t;
    }();
    return table;
}

// Clipboard text to Windows-1252: a character without a byte becomes one
// '?', also when UTF-16 holds it as a surrogate pair (or a stray half).
void appendClipboardBytes(const QChar* p, const QChar* end, std::string& out) {
    const auto& table = cp1252Bytes();
    std::size_t at = out.size();
    // Room for one byte per UTF-16 unit is the most that can be needed; the last resize cuts what
    // surrogate pairs left over. A letter and one pair take three units and end as two bytes.
    out.resize(at + static_cast<std::size_t>(end - p));
    char* o = out.data() + at;
    while (p < end) {
        char16_t u = p->unicode();
        ++p;
        if (u < table.size()) {
            *o++ = table[u];
            continue;
        }
        if (QChar::isHighSurrogate(u) && p < end && p->isLowSurrogate()) ++p;
        *o++ = '?';
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

// Pieces of the clipboard text converted at a time: small enough to stay in
// the cache, large enough that the calls cost nothing.
constexpr qsizetype ClipboardPieceChars = 64 * 1024;

// How long a paste waits for the program that holds the clipboard.
constexpr int ClipboardOwnerWaitMs = 1000;

bool clipboardText(QString& t) {
    auto& b = qt::backend();
    b.clipboardSilent = false;
    auto* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    if (!qt::clipboardOwnerAnswers(ClipboardOwnerWaitMs)) {
        b.clipboardSilent = true;
        return false;
    }
    t = cb->text();
    return !t.isNull();
}

constexpr qint64 MaxSoundFileBytes = 8 * 1024 * 1024;

void play(const std::string& path, bool loop) {
    stopSound();
    QString file = QString::fromStdString(path);
    // Only a plain file of sound's size: the player would wait on a pipe.
    QFileInfo info(file);
    if (!info.isFile() || info.size() > MaxSoundFileBytes || !QCoreApplication::instance()) return;
    const qt::SoundModule* sound = qt::soundModule();
    if (!sound) return;
    auto& b = qt::backend();
    sound->play(b.effect, QFileInfo(file).absoluteFilePath(), loop);
    b.playing = path;
}

}  // namespace

LocalTime localTime() {
    if (const auto& fixed = qt::backend().clockOverride) return *fixed;
    // Date and time come from one reading, so midnight cannot fall between them.
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

void setClockOverride(std::optional<LocalTime> t) { qt::backend().clockOverride = t; }

void playSoundLoop(const std::string& path) { play(path, true); }
void playSoundOnce(const std::string& path) { play(path, false); }
void stopSound() {
    auto& b = qt::backend();
    // An effect exists only once the module has made it, and a loaded module stays, so its table
    // needs no null check here.
    if (b.effect) qt::soundModule()->stop(b.effect);
    b.playing.clear();
}
std::string soundPlaying() { return qt::backend().playing; }

void openUrl(const std::string& url) {
    // A set sink takes the link in place of the desktop.
    if (const auto& sink = qt::backend().urlSink) {
        sink(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void setUrlSink(std::function<void(const std::string&)> sink) { qt::backend().urlSink = std::move(sink); }

std::string utf8ToCp1252(const std::string& utf8) {
    std::string out;
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (char32_t u : s.toUcs4()) {
        int b = cp1252Byte(u);
        // Characters without a byte are dropped here, not turned into '?' as in clipboard text: an
        // arrow, U+2192, between two letters leaves just the letters.
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string cp1252ToUtf8(const std::string& bytes) { return qt::toQString(bytes).toStdString(); }

bool clipboardSetText(const std::string& cp1252) {
    auto* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    cb->setText(qt::toQString(cp1252));
    return true;
}

bool clipboardGetText(std::string& cp1252) {
    QString t;
    // On failure the caller's string keeps its old contents.
    if (!clipboardText(t)) return false;
    cp1252.clear();
    cp1252.reserve(static_cast<std::size_t>(t.size()));
    appendClipboardBytes(t.constData(), t.constData() + t.size(), cp1252);
    return true;
}

// The view passed to take is good only during that call, as the next piece reuses the buffer. The
// result tells whether there was text, so it is true even when take stops early or the text is
// empty.
bool clipboardReadText(const std::function<bool(std::string_view piece)>& take) {
    QString t;
    if (!clipboardText(t)) return false;
    std::string piece;
    const QChar* p = t.constData();
    const QChar* end = p + t.size();
    while (p < end) {
        const QChar* stop = end - p > ClipboardPieceChars ? p + ClipboardPieceChars : end;
        // A surrogate pair stays in one piece: it is one character.
        if (stop < end && stop[-1].isHighSurrogate() && stop->isLowSurrogate()) ++stop;
        piece.clear();
        appendClipboardBytes(p, stop, piece);
        if (!take(piece)) break;
        p = stop;
    }
    return true;
}

bool clipboardOwnerSilent() { return qt::backend().clipboardSilent; }

HttpReply httpGet(const std::string& url, const std::string& userAgent, std::size_t maxBytes, int timeoutMs,
                  const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return HttpReply{};
    const qt::HttpModule* http = qt::httpModule();
    return http ? http->get(url, userAgent, maxBytes, timeoutMs, cancel) : HttpReply{};
}

OsInfo osInfo() {
    OsInfo o;
    struct utsname u {};
    if (uname(&u) != 0) return o;
    o.ok = true;
    o.name = u.sysname;
    o.release = u.release;
    o.version = u.version;
    o.servicePack = u.release;
    return o;
}

}  // namespace plat

namespace plat::qt {

QString toQString(const std::string& cp1252) {
    QString s;
    s.reserve(static_cast<qsizetype>(cp1252.size()));
    // Read as unsigned, bytes from 0x80 up do not turn negative before the lookup.
    for (unsigned char c : cp1252) s.append(QChar(cp1252Char(c)));
    return s;
}

std::string fromQString(const QString& s) { return utf8ToCp1252(s.toStdString()); }

std::string toCp1252Marked(const QString& s) {
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    appendClipboardBytes(s.constData(), s.constData() + s.size(), out);
    return out;
}

}  // namespace plat::qt
