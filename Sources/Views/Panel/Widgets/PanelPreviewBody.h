#pragma once

#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"

#include <QFont>
#include <QWidget>

namespace vimo {

class PanelCleanedBody;

// The body of a preview, one look per content case; the preview column and Quick Look both use it.
class PanelPreviewBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kImagePixelSize = 900;

    PanelPreviewBody(const PanelPreview::Content& content, const PanelPreviewHandlers& handlers,
                     bool cleanedShowsOriginal, QWidget* parent = nullptr);

    // The monospaced face of code, links, paths and secrets: 11.5 pt, made once.
    static const QFont& code();

    const PanelPreview::Content& content() const { return content_; }
    void setCleanedShowsOriginal(bool showsOriginal);

private:
    PanelPreview::Content content_;
    PanelCleanedBody* cleaned_ = nullptr;
};

} // namespace vimo
