/*
 * Builds the clips, rows, sections and thumbnail answers that panel widget tests and shots feed to
 * their views. The clip makers all start from one base clip and set what differs; sections turn
 * clips into rows and number them. The thumbnail loader joins a cache with a supplier of image
 * bytes, for which the PNG maker can be used. Its answers travel as queued events, so a caller
 * sees none until the application processes events.
 */
#pragma once

#include "Engine/Storage/ThumbnailCache.h"
#include "Models/ClipItem.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Logic/PanelRowStyle.h"
#include "Views/Panel/Logic/PanelSection.h"
#include "Views/Panel/Widgets/PanelSmallThumbnail.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <functional>

namespace vimo::test {

inline ClipItem clip(qint64 id, ClipKind kind, const QString& title) {
    ClipItem item;
    item.id = id;
    item.kind = kind;
    item.title = title;
    // The hash follows from the id alone: clips 7 and 8 with equal titles differ, while two clips
    // made with id 7 share "hash-7".
    item.contentHash = QStringLiteral("hash-") + QString::number(id);
    return item;
}

inline ClipItem imageClip(qint64 id, std::optional<QString> ocr = std::nullopt, qint64 w = 1920, qint64 h = 1080) {
    ClipItem item = clip(id, ClipKind::image, QStringLiteral("Image"));
    item.imageWidth = w;
    item.imageHeight = h;
    item.ocrText = std::move(ocr);
    return item;
}

inline ClipItem secretClip(qint64 id, const QString& masked, const QString& kind = QStringLiteral("apiKey")) {
    ClipItem item = clip(id, ClipKind::text, masked);
    item.isSensitive = true;
    item.secretKinds = {kind};
    return item;
}

// A row as the section builder makes it: the text rules for title, detail and face, the icon rules, and the
// quick-paste number of the first nine rows.
inline PanelRow row(const ClipItem& item, int index, QList<CharacterRange> highlights = {}) {
    // The sensitive check comes before the kinds, so a sensitive image or link gets the lock and
    // never its picture or link symbol.
    PanelRow r;
    r.item = item;
    r.index = index;
    r.highlights = std::move(highlights);
    r.isMonospaced = PanelRowStyle::isMonospaced(item);
    // Indexes 0 to 8 give the numbers 1 to 9; from index 9 on the field keeps its default.
    if (index < 9)
        r.shortcutNumber = index + 1;
    r.title = PanelRowStyle::title(item);
    r.detail = PanelRowStyle::detail(item);
    if (item.isSensitive)
        r.icon = PanelRowIcon::symbol(QStringLiteral("lock"));
    else if (item.kind == ClipKind::image)
        r.icon = PanelRowIcon::thumbnail(item.id);
    else if (item.kind == ClipKind::file)
        r.icon = PanelRowIcon::symbol(QStringLiteral("doc"));
    else if (item.kind == ClipKind::link)
        r.icon = PanelRowIcon::symbol(QStringLiteral("link"));
    else if (item.kind == ClipKind::color) {
        // The colour is read from the title; a title that gives no hex value falls back to the
        // palette symbol.
        const std::optional<QString> hex = ColorText::hex(item.title);
        r.icon = hex ? PanelRowIcon::swatch(*hex) : PanelRowIcon::symbol(QStringLiteral("paintpalette"));
    } else
        r.icon = PanelRowIcon::symbol(item.fromRemoteDevice ? QStringLiteral("laptopcomputer.and.iphone")
                                                            : QStringLiteral("text.alignleft"));
    return r;
}

// The offset carries the numbering over from the sections above: after two pinned rows an offset
// of 2 makes the first row index 2, with quick-paste number 3.
inline PanelSection section(PanelSectionKind kind, const QString& title, const QList<ClipItem>& items, int offset = 0) {
    PanelSection s{kind, title, {}};
    for (int i = 0; i < items.size(); ++i)
        s.rows.append(row(items.at(i), offset + i));
    return s;
}

inline QList<ClipItem> textClips(qint64 firstID, int count) {
    QList<ClipItem> items;
    for (int i = 0; i < count; ++i)
        items.append(clip(firstID + i, ClipKind::text, QStringLiteral("Clip number ") + QString::number(i)));
    return items;
}

// PNG bytes of a picture with a diagonal gradient and a disc, so that crops and fills can be seen.
inline QByteArray pictureBytes(QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), size.height() * 0.18, size.height() * 0.18);
    // Painting has to end before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The row thumbnails' loader as the panel has it: the cache on a worker thread, the answer back on the GUI thread
// while the context lives. `bytes` runs on the worker and may block.
inline PanelSmallThumbnail::Loader threadedLoader(ThumbnailCache& cache,
                                                  std::function<std::optional<QByteArray>(qint64)> bytes) {
    // The cache is held by reference and must outlive every task still in the pool; the byte
    // supplier is copied into each task.
    return [&cache, bytes](qint64 id, QObject* context, std::function<void(std::optional<QImage>)> done) {
        // The worker only carries this guarded pointer along; it is tested on the GUI thread,
        // where the widget is also destroyed, so the two cannot overlap.
        QPointer<QObject> receiver(context);
        QThreadPool::globalInstance()->start([&cache, bytes, id, receiver, done] {
            std::optional<QImage> image =
                cache.thumbnail(id, PanelSmallThumbnail::kPixelSize, [&] { return bytes(id); });
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, image, done] {
                    if (receiver)
                        done(image);
                },
                Qt::QueuedConnection);
        });
    };
}

} // namespace vimo::test
