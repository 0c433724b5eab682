/*
 * Shows one text in two forms, cleaned or original, with a switch between them. A choice on the
 * switch goes through setShowsOriginal, which updates the flag, the switch and the text, and is
 * then passed on to the handler. The original is styled anew each time it is shown, because its
 * formats hold colours that are already resolved.
 */
#include "Views/Panel/Widgets/PanelCleanedBody.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSegmentedSwitch.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/CharacterOffsets.h"

#include <QVBoxLayout>

namespace vimo {

PanelStyledText PanelCleanedBody::original(const PanelCleanedPreview& cleaned) {
    PanelStyledText styled{cleaned.original, {}};
    const CharacterOffsets offsets(cleaned.original);
    const qsizetype count = offsets.characterCount();
    QTextCharFormat removed;
    removed.setFontStrikeOut(true);
    removed.setForeground(BelorColors::dangerText().resolved());
    removed.setBackground(BelorColors::dangerBackground().resolved());
    for (const CharacterRange& range : cleaned.removed) {
        // A bound past the end of the text cannot be reached: that span is left unmarked.
        if (range.lower < 0 || range.upper < 0 || range.lower > count || range.upper > count)
            continue;
        // Ranges count characters but formats count UTF-16 units. After an emoji of two units, the
        // character range 1 to 2 starts at unit 2. Empty spans add no format.
        const TextRange span = offsets.utf16(range);
        if (!span.isEmpty())
            styled.formats.append({int(span.lower), int(span.length()), removed});
    }
    return styled;
}

PanelCleanedBody::PanelCleanedBody(const PanelCleanedPreview& cleaned, const PanelPreviewHandlers& handlers,
                                   bool showsOriginal, QWidget* parent)
    : QWidget(parent), cleaned_(cleaned), showsOriginal_(showsOriginal) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    switch_ = new BelorSegmentedSwitch({false, true}, showsOriginal, [](const QVariant& v) {
        return v.toBool() ? QStringLiteral("Original") : QStringLiteral("Cleaned");
    });
    switch_->setParent(this);
    switch_->setObjectName(QStringLiteral("panel.preview.cleanedSwitch"));
    // The handler is copied into the connection, since the handlers object is only borrowed for
    // the constructor. This widget switches first, then the handler hears of it; a direct call to
    // setShowsOriginal does not reach the handler from here.
    connect(switch_, &BelorSegmentedSwitch::selectionWritten, this,
            [this, set = handlers.setCleanedShowsOriginal](const QVariant& v) {
                setShowsOriginal(v.toBool());
                if (set)
                    set(v.toBool());
            });
    column->addWidget(switch_, 0, Qt::AlignLeft);
    text_ = new PanelTextView(QString(), BelorFont::body(), this);
    text_->setLineSpacing(4);
    column->addWidget(text_);
    column->addStretch(1);
    // The struck-through spans carry resolved colours: made again when the appearance changes.
    belorFollowAppearance(this, [this] { showText(); });
}

void PanelCleanedBody::setShowsOriginal(bool showsOriginal) {
    // A caller that hands the switch's own change back stops here, without building the text
    // again.
    if (showsOriginal == showsOriginal_)
        return;
    showsOriginal_ = showsOriginal;
    switch_->setSelection(showsOriginal);
    showText();
}

void PanelCleanedBody::showText() {
    if (showsOriginal_)
        text_->setStyledText(original(cleaned_));
    else
        text_->setText(cleaned_.cleaned);
}

} // namespace vimo
