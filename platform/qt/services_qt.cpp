#include <sys/utsname.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <mutex>

#include "platform/qt/qt_state.h"
#include "platform/services.h"

namespace plat {

namespace {

std::optional<LocalTime> clockOverride;
std::function<void(const std::string&)> urlSink;
QSoundEffect* effect = nullptr;
std::string playing;

const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int cp1252Byte(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

void play(const std::string& path, bool loop) {
    stopSound();
    QString file = QString::fromStdString(path);
    if (!QFile::exists(file) || !QCoreApplication::instance()) return;
    if (!effect) effect = new QSoundEffect;
    effect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect->play();
    playing = path;
}

}  // namespace

LocalTime localTime() {
    if (clockOverride) return *clockOverride;
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

void setClockOverride(std::optional<LocalTime> t) { clockOverride = t; }

void playSoundLoop(const std::string& path) { play(path, true); }
void playSoundOnce(const std::string& path) { play(path, false); }
void stopSound() {
    if (effect) effect->stop();
    playing.clear();
}
std::string soundPlaying() { return playing; }

void openUrl(const std::string& url) {
    if (urlSink) {
        urlSink(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void setUrlSink(std::function<void(const std::string&)> sink) { urlSink = std::move(sink); }

std::string utf8ToCp1252(const std::string& utf8) {
    std::string out;
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (char32_t u : s.toUcs4()) {
        int b = cp1252Byte(u);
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
    auto* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    QString t = cb->text();
    if (t.isNull()) return false;
    cp1252 = qt::fromQString(t);
    return true;
}

HttpReply httpGet(const std::string& url, const std::string& userAgent, std::size_t maxBytes, int timeoutMs) {
    HttpReply r;
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(QString::fromStdString(url))};
    req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = nam.get(req);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    loop.exec();
    bool finished = reply->isFinished();
    QNetworkReply::NetworkError err = reply->error();
    bool httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (finished && (err == QNetworkReply::NoError || httpStatus)) {
        r.opened = true;
        r.body = reply->read(static_cast<qint64>(maxBytes)).toStdString();
        r.readOk = true;
    }
    if (!finished) reply->abort();
    delete reply;
    return r;
}

OsInfo osInfo() {
    OsInfo o;
    struct utsname u {};
    if (uname(&u) != 0) return o;
    o.ok = true;
    o.name = u.sysname;
    o.release = u.release;
    o.version = u.version;
    return o;
}

}  // namespace plat

namespace plat::qt {

QString toQString(const std::string& cp1252) {
    QString s;
    s.reserve(static_cast<qsizetype>(cp1252.size()));
    for (unsigned char c : cp1252) s.append(c >= 0x80 && c < 0xA0 ? QChar(kHigh[c - 0x80]) : QChar(c));
    return s;
}

std::string fromQString(const QString& s) { return utf8ToCp1252(s.toStdString()); }

}  // namespace plat::qt
