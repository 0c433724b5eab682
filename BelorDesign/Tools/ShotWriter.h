#pragma once

// The loop every screenshot tool shares: an offscreen Qt application, the output folder from the command line,
// animations at their end, and the tool's views drawn once in the light and once in the dark appearance, each
// written as <tool>-<view>-<theme>.png (<tool>-<view>-<theme>@2x.png at twice the pixel density), so that the
// pictures of every tool can sit side by side in one folder.

#include <QImage>
#include <QString>
#include <functional>

class QWidget;

namespace vimo {

class ShotWriter final {
public:
    ShotWriter(QString folder, QString tool, bool dark);

    bool dark() const { return dark_; }
    QString theme() const { return dark_ ? QStringLiteral("dark") : QStringLiteral("light"); }

    // The file a view's picture goes to; ratio 1 or 2.
    QString fileFor(const QString& view, int ratio = 1) const;
    // Writes the picture; a file that cannot be written is reported on stderr and fails the run at its end.
    void save(const QImage& image, const QString& view, int ratio = 1);
    // Shows the widget if it is hidden, lets its layout and paint events run, and renders it at the pixel ratio.
    static QImage render(QWidget& widget, int ratio = 1);
    // render() then save().
    void shoot(QWidget& widget, const QString& view, int ratio = 1);

    int written() const { return written_; }
    bool failed() const { return failed_; }

private:
    QString folder_;
    QString tool_;
    bool dark_;
    int written_ = 0;
    bool failed_ = false;
};

// The whole tool: `draw` runs once per appearance, light then dark, with the design library's appearance (and so
// the application palette) overridden. Returns the exit status for main.
int runShots(int argc, char** argv, const QString& tool, const std::function<void(ShotWriter&)>& draw);

} // namespace vimo
