// The tray icon through QSystemTrayIcon, notifications through the
// freedesktop notification service on the session bus.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/qt/qt_state.h"
#include "platform/tray.h"

namespace {

QPointer<QSystemTrayIcon>& trayIcon() { return plat::qt::backend().trayIcon; }
QPointer<QMenu>& trayMenu() { return plat::qt::backend().trayMenu; }

// A box waiting for its answer runs its own loop; a tray request then would
// start or end things underneath it.
void deliver(const plat::Event& e) {
    if (QApplication::activeModalWidget()) return;
    plat::qt::dispatch(e);
}

}  // namespace

namespace plat::qt {

// Window lists, task bars and tray slots draw it at 48 pixels at most; the
// large sizes come from the icon theme. The 256-pixel one cost 0.8 MB here.
QIcon programIcon() {
    static const QImage picture = readPng(QStringLiteral(":/icon/klemmora-48.png"));
    return QIcon(QPixmap::fromImage(picture));
}

}  // namespace plat::qt

namespace plat {

bool systemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool createTrayIcon(const Event& onClick, const std::string& toolTip) {
    if (trayIcon()) return true;
    if (!qApp) return false;
    trayIcon() = new QSystemTrayIcon(plat::qt::programIcon(), qApp);
    trayIcon()->setToolTip(qt::toQString(toolTip));
    QSystemTrayIcon* icon = trayIcon();
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [onClick](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) deliver(onClick);
    });
    trayIcon()->show();
    return true;
}

void destroyTrayIcon() {
    delete trayIcon().data();
    delete trayMenu().data();
}

bool trayIconExists() { return trayIcon() != nullptr; }

void setTrayMenu(const std::vector<TrayItem>& items) {
    if (!trayIcon()) return;
    delete trayMenu().data();
    trayMenu() = new QMenu;
    for (const TrayItem& item : items) {
        QAction* action = trayMenu()->addAction(qt::toQString(item.text));
        action->setEnabled(item.enabled);
        Event e = item.event;
        QObject::connect(action, &QAction::triggered, trayMenu(), [e] { deliver(e); });
    }
    trayIcon()->setContextMenu(trayMenu());
}

void setTrayIcon(const Surface* face, int width, int height) {
    if (!trayIcon()) return;
    if (!face) {
        trayIcon()->setIcon(plat::qt::programIcon());
        return;
    }
    trayIcon()->setIcon(QIcon(QPixmap::fromImage(qt::surfaceImage(face).copy(0, 0, width, height))));
}

void setTrayToolTip(const std::string& cp1252) {
    if (trayIcon()) trayIcon()->setToolTip(qt::toQString(cp1252));
}

void notifyDesktop(const std::string& summaryCp1252, const std::string& bodyCp1252,
                   std::function<void(const std::string& error)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (done) done("no session bus");
        return;
    }
    qt::backend().notificationAnswered = false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Klemmora") << 0u << QStringLiteral("klemmora") << qt::toQString(summaryCp1252)
         << qt::toQString(bodyCp1252) << QStringList() << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<unsigned> reply = *w;
                         auto& b = qt::backend();
                         if (!reply.isError()) b.lastNotification = reply.value();
                         if (b.notificationAnswered) withdrawDesktopNotification();
                         if (done) done(reply.isError() ? qt::fromQString(reply.error().message()) : std::string());
                         w->deleteLater();
                     });
}

void withdrawDesktopNotification() {
    auto& b = qt::backend();
    unsigned& id = b.lastNotification;
    // A question answered before the desktop told the notification's id:
    // it goes as soon as the id comes.
    b.notificationAnswered = id == 0;
    if (id == 0) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("CloseNotification"));
        call << id;
        bus.asyncCall(call);
    }
    id = 0;
}

}  // namespace plat
