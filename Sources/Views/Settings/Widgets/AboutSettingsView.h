#pragma once

#include "Views/Settings/Logic/AboutSettingsModel.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QUrl>

namespace vimo {

// One of the About pane's link tiles: a symbol over a title in the accent colour on a faint accent fill. A click
// opens the address with the desktop's handler for it (the mail program, the browser).
class AboutLinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    AboutLinkButton(const QString& title, const QString& symbol, QUrl url, QWidget* parent = nullptr);
    const QUrl& url() const { return url_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QUrl url_;
};

// The About pane: the header with the mark, name, version and tagline, the feedback and all-apps links, and the
// notice of rights.
class AboutSettingsView final : public QScrollArea {
    Q_OBJECT
public:
    explicit AboutSettingsView(AboutSettingsModel& model, QWidget* parent = nullptr);

    static QString tagline();
};

} // namespace vimo
