// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up figures: a bare Qt window that paints one
// 670 x 865 picture (at the device's resolution), then reports the moment of its first frame and quits.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "bench/peak_memory.h"

namespace {
double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

class Bare : public QWidget {
public:
    QImage picture{670, 865, QImage::Format_RGB32};
    bool painted = false;
    Bare() {
        picture.fill(QColor(250, 243, 205));
        resize(670, 865);
    }
    void paintEvent(QPaintEvent*) override {
        // On a dense screen the picture has the device's pixels (1340 x 1730 at 2).
        const qreal ratio = devicePixelRatioF();
        if (picture.devicePixelRatio() != ratio) {
            picture = QImage(QSize(670, 865) * ratio, QImage::Format_RGB32);
            picture.fill(QColor(250, 243, 205));
            picture.setDevicePixelRatio(ratio);
        }
        QPainter(this).drawImage(0, 0, picture);
        if (!painted) {
            painted = true;
            std::printf("FIRSTFRAME %.3f\n", monotonicMs());
            std::fflush(stdout);
            printPeakMemory();
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bare w;
    w.show();
    return app.exec();
}
