// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "platform/testing.h"
#include "platform/tray.h"

namespace {

// These QPointers turn null by themselves when their object is deleted, so the existence checks
// here hold without a reset.
QPointer<QSystemTrayIcon>& trayIcon() { return plat::qt::backend().trayIcon; }
QPointer<QMenu>& trayMenu() { return plat::qt::backend().trayMenu; }

// A box waiting for its answer runs its own loop; a tray request then would
// start or end things underneath it.
void deliver(const plat::Event& e) {
    // The request is dropped, not kept for later.
    if (QApplication::activeModalWidget()) return;
    plat::qt::dispatch(e);
}

QDBusMessage notificationCall(const QString& method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), method);
}

}  // namespace

namespace plat::qt {

// Window lists, task bars and tray slots draw it at 48 pixels at most; the
// large sizes come from the icon theme. The 256-pixel one cost 0.8 MB here.
QIcon programIcon() {
    // The PNG is decoded at the first call and the image kept; each call makes a new pixmap from
    // it.
    static const QImage picture = readPng(QStringLiteral(":/icon/klemmora-48.png"));
    return QIcon(QPixmap::fromImage(picture));
}

}  // namespace plat::qt

namespace plat {

bool systemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// On X11 Qt follows the tray's selection (_NET_SYSTEM_TRAY_S<n>) for an icon
// that is to be shown: it embeds it when a host takes the selection, after
// Klemmora started or when a panel restarts, and waits without a window
// while there is none.
bool systemTrayWatched() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// With an icon already present this succeeds but changes nothing: the first click event and
// tooltip stay.
bool createTrayIcon(const Event& onClick, const std::string& toolTip) {
    if (trayIcon()) return true;
    if (!qApp) return false;
    trayIcon() = new QSystemTrayIcon(plat::qt::programIcon(), qApp);
    trayIcon()->setToolTip(qt::toQString(toolTip));
    QSystemTrayIcon* icon = trayIcon();
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [onClick](QSystemTrayIcon::ActivationReason r) {
        // Other activations, such as the right click that opens the context menu, send no click
        // event.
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

// Replaces the whole menu; without an icon the items are ignored. Deleting the old menu also
// removes its actions and their connections.
void setTrayMenu(const std::vector<TrayItem>& items) {
    if (!trayIcon()) return;
    delete trayMenu().data();
    // The menu has no parent and setContextMenu does not take ownership, so it is deleted by hand,
    // here on replacement and in destroyTrayIcon.
    trayMenu() = new QMenu;
    for (const TrayItem& item : items) {
        QAction* action = trayMenu()->addAction(qt::toQString(item.text));
        action->setEnabled(item.enabled);
        // The lambda holds its own copy of the event, because the caller's list may be gone when
        // the item is chosen.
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
    // At the pictures' scale, so that a dense panel shows it sharp.
    const double scale = qt::surfaceScale(face);
    QPixmap icon = QPixmap::fromImage(
        qt::surfaceImage(face).copy(0, 0, qt::toDevice(width, scale), qt::toDevice(height, scale)));
    icon.setDevicePixelRatio(scale);
    trayIcon()->setIcon(QIcon(icon));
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
    // A server that reads markup in the body would take a task's "<b>" or
    // "&" for its own; it is asked each time, as the server may have been
    // replaced since the last notification.
    qt::backend().notificationAnswered = false;
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(notificationCall(QStringLiteral("GetCapabilities"))), qApp);
    const QString summary = qt::toQString(summaryCp1252), body = qt::toQString(bodyCp1252);
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, asked, [=](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QStringList> capabilities = *w;
        w->deleteLater();
        const bool markup = !capabilities.isError() && capabilities.value().contains(QStringLiteral("body-markup"));
        QDBusMessage call = notificationCall(QStringLiteral("Notify"));
        call << QStringLiteral("Klemmora") << 0u << QStringLiteral("klemmora") << summary
             << (markup ? body.toHtmlEscaped() : body) << QStringList() << QVariantMap() << -1;
        auto* sent = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), qApp);
        QObject::connect(sent, &QDBusPendingCallWatcher::finished, sent, [done](QDBusPendingCallWatcher* s) {
            QDBusPendingReply<unsigned> reply = *s;
            auto& b = qt::backend();
            if (!reply.isError()) b.lastNotification = reply.value();
            if (b.notificationAnswered) withdrawDesktopNotification();
            if (done) done(reply.isError() ? qt::fromQString(reply.error().message()) : std::string());
            s->deleteLater();
        });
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
