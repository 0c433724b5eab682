#pragma once

#include "Views/Panel/Logic/PanelSecretPreview.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"
#include "Views/Panel/Widgets/PanelTextView.h"

#include <QAbstractButton>
#include <QWidget>

namespace vimo {

// A sensitive item: its kind, the masked (or, once revealed, the plain) text, the Reveal/Hide button and what a
// paste into a protected application does.
class PanelSecretBody final : public QWidget {
    Q_OBJECT
public:
    PanelSecretBody(const PanelSecretPreview& secret, const PanelPreviewHandlers& handlers, QWidget* parent = nullptr);

    // The note with its bracketed marker ("[REDACTED:jwt]") in the monospaced face.
    static PanelStyledText note(const QString& text);

    const PanelSecretPreview& secret() const { return secret_; }
    PanelTextView* secretText() const { return text_; }
    QAbstractButton* button() const { return button_; }

private:
    bool isRevealed() const;
    void showButton();

    PanelSecretPreview secret_;
    PanelPreviewHandlers handlers_;
    PanelTextView* text_;
    QAbstractButton* button_;
};

} // namespace vimo
