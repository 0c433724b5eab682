// Writes the tray icon's pictures, every state at 1x and 2x in light and dark, as PNG files into the folder given
// as the only argument: each on its own, and one sheet of all of them on a tray-coloured strip, also blown up.
#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/MenuBar/Widgets/MenuBarLabel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace vimo;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const struct {
        const char* name;
        MenuBarIconState state;
    } states[] = {
        {"idle", MenuBarIconState::idle()},
        {"capture-paused", MenuBarIconState::capturePaused()},
        {"protection-paused", MenuBarIconState::protectionPaused()},
        {"stack-2of5", MenuBarIconState::stack("2/5")},
        {"stack-12of30", MenuBarIconState::stack("12/30")},
    };
    const int side = 22;
    const int gap = 10;
    for (const bool dark : {false, true}) {
        const QColor tray = dark ? QColor(40, 40, 44) : QColor(236, 236, 238);
        const MenuBarLabel base{{}, BelorColors::text().resolve(dark)};
        for (const int scale : {1, 2}) {
            const int px = side * scale;
            const int n = int(std::size(states));
            QImage sheet(gap * scale + n * (px + gap * scale), px + 2 * gap * scale, QImage::Format_ARGB32);
            sheet.fill(tray);
            QPainter p(&sheet);
            for (int i = 0; i < n; ++i) {
                MenuBarLabel label = base;
                label.state = states[i].state;
                const QImage picture = label.image(px, scale);
                const QString file =
                    QStringLiteral("%1/%2-%3-%4x.png").arg(folder, states[i].name, dark ? "dark" : "light").arg(scale);
                if (!picture.save(file)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
                QImage unscaled = picture;
                unscaled.setDevicePixelRatio(1);
                p.drawImage(QPoint(gap * scale + i * (px + gap * scale), gap * scale), unscaled);
            }
            p.end();
            const QString name = QStringLiteral("%1/sheet-%2-%3x").arg(folder, dark ? "dark" : "light").arg(scale);
            sheet.save(name + QStringLiteral(".png"));
            // Blown up pixel for pixel, to judge what the tray really shows.
            sheet.scaled(sheet.size() * (8 / scale), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(name + QStringLiteral("-zoomed.png"));
        }
    }
    return 0;
}
