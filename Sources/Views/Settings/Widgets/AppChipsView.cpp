/*
 * Shows a list of applications as chips that wrap over as many rows as the width needs, with an
 * add button after the last one. setApps() replaces the chips as a whole, building each through
 * makeChip(), and the private layout places them by their size hints. The view never edits its own
 * list: a removal only goes out through onRemove, and the chip stays until the owner calls
 * setApps() with a changed list. iconFor is asked while a chip is built, so it has to be set
 * before the first setApps() call.
 */
#include "Views/Settings/Widgets/AppChipsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/Settings/Logic/ChipFlowLayout.h"
#include "Views/Settings/Widgets/PlainLabel.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace vimo {

namespace {

constexpr int kSpacing = 6;
constexpr int kChipHeight = 26;
constexpr int kMaxNameWidth = 240;

// Lays its items out with ChipFlowLayout: each at its size hint, rows wrapped at the available width.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override {
        // The layout owns its items but not the widgets in them, which belong to the parent
        // widget. takeAt() gives null once the list is empty, which ends the loop.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // QLayout finds the end of its items by a null result, so value() is used, which returns null
    // for an index out of range.
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width).size.height(); }
    QSize sizeHint() const override { return arrange(-1).size; }
    // The largest width and the largest height are taken separately: hints of 90x26 and 140x20
    // give 140x26. The view can then shrink to one chip per row but not below its widest chip.
    QSize minimumSize() const override {
        QSize widest(0, 0);
        for (QLayoutItem* item : items_)
            widest = widest.expandedTo(item->sizeHint());
        return widest;
    }
    // The arrangement's frames start at the origin and follow the order of items_, so frame i
    // belongs to item i and is moved to where the rectangle begins.
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const ChipFlowLayout::Arrangement a = arrange(rect.width());
        for (qsizetype i = 0; i < items_.size(); ++i)
            items_[i]->setGeometry(a.frames[i].translated(rect.topLeft()));
    }

private:
    // Worked out afresh on every call, so there is no cached arrangement to invalidate when a chip
    // comes or goes.
    ChipFlowLayout::Arrangement arrange(int width) const {
        QList<QSize> sizes;
        for (QLayoutItem* item : items_)
            sizes.append(item->sizeHint());
        return ChipFlowLayout{kSpacing}.arrange(width, sizes);
    }

    QList<QLayoutItem*> items_;
};

// The alpha is kept, as #AARRGGBB, which Qt style sheets accept.
QString css(const BelorColor& c) {
    return c.resolved().name(QColor::HexArgb);
}

// The remove mark is quiet until the pointer is over its chip.
void showHover(QToolButton* remove, bool hovering) {
    const QColor colour =
        hovering ? BelorColors::text().resolved() : belorWithOpacity(BelorColors::textSubdued().resolved(), 0.7);
    remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 8px; font-weight: bold; }")
                              .arg(colour.name(QColor::HexArgb)));
}

} // namespace

AppChipsView::AppChipsView(QString identifier, QWidget* parent)
    : QWidget(parent), identifier_(std::move(identifier)), add_(new QToolButton(this)) {
    new FlowLayout(this);
    add_->setObjectName(identifier_ + QStringLiteral(".add"));
    add_->setText(QStringLiteral("Add App…"));
    add_->setAccessibleName(QStringLiteral("Add App…"));
    add_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add_->setFixedHeight(kChipHeight);
    add_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 0.5px solid %2; border-radius: 6px;"
                                       " padding: 0 9px 0 7px; font-size: 12px; }")
                            .arg(css(BelorColors::textSubdued()), css(BelorColors::border())));
    // The callback is looked up at the click, so the owner may set it after construction.
    connect(add_, &QToolButton::clicked, this, [this] {
        if (onAdd)
            onAdd();
    });
    layout()->addWidget(add_);
}

// An equal list keeps the existing chips; the same applications in another order count as a change
// and rebuild them.
void AppChipsView::setApps(const QList<AppRef>& apps) {
    if (apps == apps_ && chips_.size() == apps.size())
        return;
    apps_ = apps;
    for (QWidget* chip : chips_) {
        // The chip may be the one whose remove button is being clicked: take it out now, delete it later.
        layout()->removeWidget(chip);
        chip->hide();
        // Without a parent, the old chip is no longer found by name beside a new chip for the same
        // application. Nothing owns it from here on, so deleteLater() must follow.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    chips_.clear();
    // Taken out and added again after the chips, since the layout places items in the order they
    // were added.
    layout()->removeWidget(add_);
    for (const AppRef& app : apps_) {
        QWidget* chip = makeChip(app);
        chips_.append(chip);
        layout()->addWidget(chip);
    }
    layout()->addWidget(add_);
    updateGeometry();
}

QWidget* AppChipsView::makeChip(const AppRef& app) {
    auto* chip = new QFrame(this);
    chip->setObjectName(identifier_ + QStringLiteral(".chip.") + app.bundleID);
    chip->setAccessibleName(app.name);
    chip->setFixedHeight(kChipHeight);
    // The selector names this one frame because QLabel is a QFrame too, and the labels inside
    // would otherwise get the same background. A dot in a selector starts a class name, so
    // "list.chip.org" has to be written as "list\.chip\.org".
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                            .arg(QString(chip->objectName()).replace(QLatin1Char('.'), QLatin1String("\\.")),
                                 css(BelorColors::surfaceTertiary())));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(4, 0, 5, 0);
    row->setSpacing(6);

    QLabel* glyph = plainLabel(app.name.left(1).toUpper(), chip);
    glyph->setObjectName(QStringLiteral("glyph"));
    glyph->setFixedSize(18, 18);
    glyph->setAlignment(Qt::AlignCenter);
    // The subdued text colour as the tile: the border colour is too close to the surface for the letter to read.
    glyph->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; font-size: 10px;"
                                        " font-weight: bold;")
                             .arg(css(BelorColors::textSubdued()), css(BelorColors::surface())));
    // Without a callback, or with a null icon, the letter tile stays. The tile's style is dropped
    // for a real icon, so its background does not show through transparent parts.
    if (const QIcon icon = iconFor ? iconFor(app.bundleID) : QIcon(); !icon.isNull()) {
        glyph->clear();
        glyph->setStyleSheet(QString());
        glyph->setPixmap(icon.pixmap(QSize(18, 18), glyph->devicePixelRatioF()));
    }
    row->addWidget(glyph);

    QLabel* name = plainLabel(app.name, chip);
    name->setObjectName(QStringLiteral("name"));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(BelorColors::text())));
    // A name from a desktop file can be of any length: a chip never grows wider than a pane's row.
    name->setMaximumWidth(kMaxNameWidth);
    // The style sheet's size may not have reached the label's font yet, so it is set here for the
    // measurement. Only the visible text is shortened; the accessible names and the menu entry
    // keep the full name.
    QFont font = name->font();
    font.setPixelSize(12); // as the style sheet sets it
    if (const QString shown = QFontMetrics(font).elidedText(app.name, Qt::ElideRight, kMaxNameWidth); shown != app.name)
        name->setText(shown);
    row->addWidget(name);

    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("remove"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    showHover(remove, false);
    chip->installEventFilter(this);
    remove->setFixedSize(14, 18);
    remove->setAccessibleName(QStringLiteral("Remove ") + app.name);
    remove->setToolTip(QString()); // a tooltip would be read as rich text
    row->addWidget(remove);

    // A copy, since the reference points into apps_, which the next setApps() replaces while the
    // connections may still exist.
    const QString bundleID = app.bundleID;
    connect(remove, &QToolButton::clicked, this, [this, bundleID] { removeRequested(bundleID); });

    // A menu reads "&" as a mnemonic mark.
    auto* removeAction =
        new QAction(QStringLiteral("Remove ") + QString(app.name).replace(QLatin1Char('&'), QLatin1String("&&")), chip);
    connect(removeAction, &QAction::triggered, this, [this, bundleID] { removeRequested(bundleID); });
    chip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chip, &QWidget::customContextMenuRequested, chip, [chip, removeAction](const QPoint& at) {
        QMenu menu(chip);
        menu.addAction(removeAction);
        menu.exec(chip->mapToGlobal(at));
    });
    return chip;
}

// Moving from the chip onto its remove button sends the chip no Leave, so the mark stays lit
// there. The event is only observed and goes on to the chip.
bool AppChipsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        if (auto* remove = watched->findChild<QToolButton*>(QStringLiteral("remove")))
            showHover(remove, event->type() == QEvent::Enter);
    return QWidget::eventFilter(watched, event);
}

// The remove button and the context menu both end here.
void AppChipsView::removeRequested(const QString& bundleID) {
    if (onRemove)
        onRemove(bundleID);
}

} // namespace vimo
