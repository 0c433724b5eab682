// Writes the tray icon's pictures, every state at 1x and 2x in light and dark, as PNG files into the folder given
// as the only argument: each on its own, and one sheet of all of them on a tray-coloured strip, also blown up.
#include "BelorDesign/Tokens/BelorColor.h"
#include "ShotWriter.h"
#include "Views/MenuBar/Widgets/MenuBarLabel.h"

#include <QImage>
#include <QPainter>

using namespace vimo;

int main(int argc, char** argv) {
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
    return runShots(argc, argv, QStringLiteral("tray"), [&](ShotWriter& out) {
        const int side = 22;
        const int gap = 10;
        const QColor tray = out.dark() ? QColor(40, 40, 44) : QColor(236, 236, 238);
        const MenuBarLabel base{{}, BelorColors::text().resolve(out.dark())};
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
                out.save(picture, states[i].name, scale);
                QImage unscaled = picture;
                unscaled.setDevicePixelRatio(1);
                p.drawImage(QPoint(gap * scale + i * (px + gap * scale), gap * scale), unscaled);
            }
            p.end();
            out.save(sheet, "sheet", scale);
            // Blown up pixel for pixel, to judge what the tray really shows.
            out.save(sheet.scaled(sheet.size() * (8 / scale), Qt::IgnoreAspectRatio, Qt::FastTransformation),
                       "sheet-zoomed", scale);
        }
    });
}
