#pragma once

#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"
#include "Views/Panel/Widgets/PanelTextView.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

namespace vimo::test {

// The thumbnail cache as the panel's image views see it: what is cached answers at once; every load waits until
// the test delivers it, as a decode on a worker thread would.
class FakeImages {
public:
    struct Load {
        qint64 itemID;
        int maxPixelSize;
        QPointer<QObject> context;
        PanelImageSource::Completion completion;
    };

    QMap<QPair<qint64, int>, QImage> cache;
    QList<Load> loads;

    PanelImageSource source() {
        PanelImageSource s;
        s.cached = [this](qint64 id, int px) -> std::optional<QImage> {
            const auto it = cache.constFind({id, px});
            return it == cache.constEnd() ? std::nullopt : std::optional<QImage>(*it);
        };
        s.load = [this](qint64 id, int px, QObject* context, PanelImageSource::Completion completion) {
            loads.append({id, px, context, std::move(completion)});
        };
        return s;
    }
    // Answers the oldest load, only while its context lives (the real loader's promise).
    void deliver(std::optional<QImage> image) {
        ASSERT_FALSE(loads.isEmpty());
        const Load load = loads.takeFirst();
        if (load.context)
            load.completion(std::move(image));
    }
};

// What the views wrote back.
struct Written {
    QList<bool> revealed;
    QList<bool> showsOriginal;
    int closes = 0;
};

inline PanelPreviewHandlers handlers(FakeImages& images, Written& written) {
    PanelPreviewHandlers h;
    h.images = images.source();
    h.setRevealed = [&written](bool r) { written.revealed.append(r); };
    h.setCleanedShowsOriginal = [&written](bool o) { written.showsOriginal.append(o); };
    h.closeQuickLook = [&written] { ++written.closes; };
    return h;
}

inline QImage solidImage(QSize size, QColor color = QColor(40, 120, 200)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The text views under `root` that show `text`.
inline QList<PanelTextView*> textViews(const QWidget& root, const QString& text) {
    QList<PanelTextView*> found;
    for (PanelTextView* v : root.findChildren<PanelTextView*>())
        if (v->text() == text)
            found.append(v);
    return found;
}

inline PanelTextView* textView(const QWidget& root, const QString& text) {
    const QList<PanelTextView*> found = textViews(root, text);
    return found.size() == 1 ? found.first() : nullptr;
}

// Lays `w` out at `size` on screen (offscreen), so geometry and painting are real.
inline void present(QWidget& w, QSize size) {
    w.resize(size);
    w.show();
    QApplication::processEvents();
}

} // namespace vimo::test
