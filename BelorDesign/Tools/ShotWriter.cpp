/*
 * Renders widgets to PNG files and runs a whole drawing tool around that. runShots sets up the
 * application and output folder, then calls the drawing function for light and again for dark,
 * each time with a new writer. Writers count saved images and remember failures, which become the
 * totals and exit code.
 */
#include "ShotWriter.h"

#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Tokens/Typography.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>

namespace vimo {

ShotWriter::ShotWriter(QString folder, QString tool, bool dark)
    : folder_(std::move(folder)), tool_(std::move(tool)), dark_(dark) {}

QString ShotWriter::fileFor(const QString& view, int ratio) const {
    // Ratio 1 adds nothing and ratio 2 adds "@2x", so both densities can share a folder.
    const QString density = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    return QDir(folder_).filePath(QStringLiteral("%1-%2-%3%4.png").arg(tool_, view, theme(), density));
}

void ShotWriter::save(const QImage& image, const QString& view, int ratio) {
    const QString file = fileFor(view, ratio);
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        failed_ = true;
        return;
    }
    ++written_;
}

QImage ShotWriter::render(QWidget& widget, int ratio) {
    if (!widget.isVisible())
        widget.show();
    // Layouts settle over a few turns of the event loop (a wrapped label asks for its height after the first).
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // A 100 by 50 widget at ratio 2 needs 200 by 100 pixels; the device pixel ratio then scales
    // the painting to fill them.
    QImage shot(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    widget.render(&shot);
    return shot;
}

void ShotWriter::shoot(QWidget& widget, const QString& view, int ratio) {
    save(render(widget, ratio), view, ratio);
}

int runShots(int argc, char** argv, const QString& tool, const std::function<void(ShotWriter&)>& draw) {
    // The platform is chosen in the QApplication constructor, so this must come first. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    Belor::registerFonts();                   // the faces the program itself draws with
    BelorMotion::setAnimationsEnabled(false); // still pictures: every animation at its end
    int written = 0;
    bool failed = false;
    for (const bool dark : {false, true}) {
        // Set before drawing, because widgets may resolve their colours as they are built.
        BelorAppearance::shared().setOverride(dark);
        ShotWriter writer(folder, tool, dark);
        draw(writer);
        written += writer.written();
        failed = failed || writer.failed();
    }
    BelorAppearance::shared().setOverride(std::nullopt);
    std::printf("%s: %d images in %s\n", qPrintable(tool), written, qPrintable(folder));
    return failed ? 1 : 0;
}

} // namespace vimo
