// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP module: a blocking GET on Qt Network, loaded when the version
// check first runs. Called on the checking worker's thread.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "platform/qt/modules.h"

namespace {

// How often a request looks whether the program is ending.
constexpr int CancelPollMs = 20;

plat::HttpReply get(const std::string& url, const std::string& userAgent, std::size_t maxBytes, int timeoutMs,
                    const std::atomic<bool>* cancel) {
    plat::HttpReply r;
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(QString::fromStdString(url))};
    req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = nam.get(req);
    // The body is taken as it comes and the reply dropped once maxBytes are
    // in: a server that never ends its page costs no more memory than that.
    reply->setReadBufferSize(static_cast<qint64>(maxBytes));
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    auto take = [&] {
        if (r.body.size() < maxBytes)
            r.body += reply->read(static_cast<qint64>(maxBytes - r.body.size())).toStdString();
        if (r.body.size() >= maxBytes) loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&r](qint64 received, qint64) {
        r.received = std::max(r.received, static_cast<std::size_t>(std::max<qint64>(received, 0)));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    // An ending program does not wait for a server that keeps it waiting.
    QTimer cancelPoll;
    bool cancelled = false;
    if (cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (!cancel->load()) return;
            cancelled = true;
            loop.quit();
        });
        cancelPoll.start(CancelPollMs);
    }
    if (!(cancel && cancel->load())) loop.exec();
    else cancelled = true;
    bool finished = reply->isFinished();
    if (finished) take();
    bool complete = !cancelled && (finished || r.body.size() >= maxBytes);
    QNetworkReply::NetworkError err = reply->error();
    bool httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (complete && (err == QNetworkReply::NoError || httpStatus)) {
        r.opened = true;
        r.readOk = true;
    } else {
        r.body.clear();
    }
    if (!finished) reply->abort();
    delete reply;
    return r;
}

const plat::qt::HttpModule table{plat::qt::ModuleVersion, get};

}  // namespace

extern "C" Q_DECL_EXPORT const plat::qt::HttpModule* klemmora_http_module() { return &table; }
