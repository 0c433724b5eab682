/*
 * Keeps the panel's state (query, chip, cursor, selection, preview, tray, paste stack) and turns
 * clicks and key intents into changes of it. reload() reads the store and makes the rows through
 * the executor, then posts the answer to the GUI thread, where applyFetch() installs the rows,
 * places the cursor and prunes the selection. The setters signal only real changes and do not
 * refresh the preview, so code that moves the cursor or alters the selection calls
 * refreshPreview() afterwards. Paste requests go to the paster, and their outcome comes back
 * through apply().
 */
#include "Views/Panel/Logic/PanelViewModel.h"

#include "Core/Logging.h"
#include "Engine/Search/SearchQueryParser.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Platform/AppIdentity.h"
#include "Protocols/AppServices.h"
#include "Protocols/DateProviding.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/SettingsReading.h"
#include "Views/Panel/Logic/PanelBannerResolver.h"
#include "Views/Panel/Logic/PanelSectionBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace vimo {

namespace {

const QList<QString>& imageTypes() {
    static const QList<QString> types{QStringLiteral("public.png"), QStringLiteral("public.tiff"),
                                      QStringLiteral("public.heic"), QStringLiteral("public.jpeg")};
    return types;
}

// The chip's name as search text the parser reads back as the same one application token: plain when every
// character may stand in a plain token, quoted otherwise ("Google Chrome" must not come back as the application
// "Google" and the text "Chrome").
QString appTokenText(const QString& name) {
    const QString plain = QLatin1Char('@') + name;
    const QList<SearchQueryParser::Token> tokens = SearchQueryParser::tokens(plain);
    // The token must span the whole text, "@" included, and carry exactly this name. If the parser
    // stops early or reads another name, the quoted form is used.
    if (tokens.size() == 1 && tokens.first().range == TextRange{0, plain.size()})
        if (const auto* app = std::get_if<SearchQueryParser::Token::App>(&tokens.first().kind);
            app && app->name == name)
            return plain;
    return QStringLiteral("@\"") + name + QLatin1Char('"');
}

QString withoutLeadingWhitespace(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

PanelViewModel::PanelViewModel(HistoryStoring& store, PanelPasting& paster, const SettingsReading& settings,
                               const TextCleaning& cleaner, const PastePreparing& preparer,
                               const FrontmostAppProviding& frontmost, AppRouting& router, StatusProvider status,
                               const DateProviding& dates, ThumbnailCache& thumbnails, QTimeZone calendar,
                               Executor executor, QObject* parent)
    : QObject(parent), store_(store), paster_(paster), settings_(settings), frontmost_(frontmost), router_(router),
      dates_(dates), thumbnails_(thumbnails),
      previews_(store, settings, cleaner, preparer, frontmost, dates, std::move(calendar)),
      statusProvider_(std::move(status)), executor_(std::move(executor)) {
    // Work handed to the executor holds plain pointers to the store and the thumbnail cache, so
    // both must outlive whatever is still queued, even after the view model is gone.
    if (!executor_)
        executor_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    if (!statusProvider_)
        statusProvider_ = [] { return PanelStatus{}; };
    // Set directly rather than through the setters: nothing can be connected to the signals while
    // the constructor runs.
    stackProgress_ = paster_.stackProgress();
    status_ = statusProvider_();

    // History changes may come from any thread; the queued connection brings them here.
    connect(&store_, &HistoryStoring::didChange, this, [this] {
        // Changes that arrive while the panel is closed are dropped here, so whatever opens it has
        // to ask for a reload to show them.
        if (isPanelOpen_)
            reload();
    });
    paster_.subscribeStackProgress(this, [this](std::optional<PasteStackProgress> progress) {
        // The progress has to be stored before reload(), which looks at it to decide whether the
        // ordinary sections are needed. When the stack ends, its items go too, so that a later
        // stack cannot show them.
        setStackProgress(progress);
        if (!progress)
            stackItems_.clear();
        reload();
    });
    reload();
}

PanelViewModel::~PanelViewModel() = default;

// MARK: - Published state

void PanelViewModel::setQuery(const QString& text) {
    if (text == query_)
        return;
    query_ = text;
    emit queryChanged();
    cursorInList_ = false;
    if (!appChip_) {
        extractAppChip();
        // Typing "@Mail x" makes extractAppChip() take "Mail" as the chip and call setQuery("x")
        // from inside this call. That inner call has already reset the cursor and selection and
        // reloaded, so carrying on would do it all twice.
        if (query_ != text)
            return; // the chip took its token; the change to the rest of the text ran the rule already
    }
    setCursor(0);
    setSelection(PanelSelection{});
    reload();
}

void PanelViewModel::setStatus(const PanelStatus& status) {
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged();
}

void PanelViewModel::setQuickLookVisible(bool visible) {
    if (visible == isQuickLookVisible_)
        return;
    isQuickLookVisible_ = visible;
    emit quickLookVisibleChanged();
}

void PanelViewModel::setCleanedShowsOriginal(bool showsOriginal) {
    if (showsOriginal == cleanedShowsOriginal_)
        return;
    cleanedShowsOriginal_ = showsOriginal;
    emit cleanedShowsOriginalChanged();
}

void PanelViewModel::setCursorItemRevealed(bool revealed) {
    const std::optional<ClipItem> item = cursorItem();
    if (!item)
        return;
    // Only a sensitive item can be added. The set holds ids, not rows, so a revealed item stays
    // revealed across reloads and cursor moves until it is hidden again or resetSession() runs.
    if (revealed && item->isSensitive)
        revealedIDs_.insert(item->id);
    else if (!revealed)
        revealedIDs_.remove(item->id);
    refreshPreview();
}

void PanelViewModel::setCursor(int cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    emit cursorChanged();
}

void PanelViewModel::setSelection(const PanelSelection& selection) {
    if (selection == selection_)
        return;
    selection_ = selection;
    emit selectionChanged();
}

void PanelViewModel::setStackProgress(const std::optional<PasteStackProgress>& progress) {
    if (progress == stackProgress_)
        return;
    stackProgress_ = progress;
    emit stackProgressChanged();
}

// MARK: - Derived values

std::optional<ClipItem> PanelViewModel::cursorItem() const {
    // The cursor rests at 0 even when the list is empty, so it is not proof that a row exists.
    // Callers must handle the missing item.
    if (!isRow(cursor_))
        return std::nullopt;
    return rows_[cursor_].item;
}

SearchQuery PanelViewModel::searchQuery() const {
    SearchQuery query = SearchQueryParser::parse(query_);
    // The chip wins over an application token still standing in the text.
    if (appChip_)
        query.app = appChip_;
    return query;
}

PanelKeyContext PanelViewModel::keyContext() const {
    // cursorInList_ tells whether the user has gone into the list by click or key since the last
    // change of the query; setQuery() turns it off again.
    return PanelKeyContext{query_.isEmpty(), cursorInList_, appChip_.has_value()};
}

PanelEmptyState PanelViewModel::emptyState() const {
    if (!rows_.isEmpty())
        return PanelEmptyState::none();
    QStringList searched;
    if (appChip_)
        searched << QLatin1Char('@') + *appChip_;
    if (!query_.isEmpty())
        searched << query_;
    // Neither chip nor text means nothing was searched for, so the list is empty because there is
    // no history to show. Otherwise the search is put together again for the message: chip "Mail"
    // and text "invoice" give "@Mail invoice".
    if (searched.isEmpty())
        return PanelEmptyState::noHistory();
    return PanelEmptyState::noResults(searched.join(QLatin1Char(' ')));
}

MultiPasteMode PanelViewModel::defaultMultiMode() const {
    // Asked afresh at each call, so the tray, the footer and the paste itself follow the
    // application that is frontmost at that moment and the settings as they are then.
    return AppIdentity::listed(settings_.snapshot().aiApps, frontmost_.frontmostApp()) ? MultiPasteMode::bundle
                                                                                       : MultiPasteMode::merge;
}

PanelFooterContext PanelViewModel::footerContext() const {
    using Kind = PanelFooterContext::Kind;
    // The order of the tests is the priority: a running stack hides every other state, even an
    // empty list, and a multi-selection comes before what the cursor item is. The last test reads
    // preview_, so the preview must be up to date when this is called.
    if (stackProgress_)
        return PanelFooterContext::of(Kind::stack);
    if (rows_.isEmpty())
        return PanelFooterContext::of(emptyState().kind == PanelEmptyState::Kind::noHistory ? Kind::emptyHistory
                                                                                            : Kind::noResults);
    if (selection_.ids.size() > 1) {
        const bool bundle = defaultMultiMode() == MultiPasteMode::bundle;
        return PanelFooterContext::multi(int(selection_.ids.size()),
                                         bundle ? QStringLiteral("Bundle") : QStringLiteral("Merge"),
                                         bundle ? QStringLiteral("Plain merge") : QStringLiteral("Bundle"));
    }
    if (const std::optional<ClipItem> item = cursorItem(); item && item->isSensitive)
        return PanelFooterContext::of(Kind::secret);
    if (preview_ && std::holds_alternative<PanelCleanedPreview>(preview_->content))
        return PanelFooterContext::of(Kind::cleaned);
    return PanelFooterContext::of(Kind::standard);
}

QList<qint64> PanelViewModel::rowIDs() const {
    QList<qint64> ids;
    ids.reserve(rows_.size());
    for (const PanelRow& row : rows_)
        ids.append(row.id());
    return ids;
}

QList<ClipItem> PanelViewModel::rowItems() const {
    QList<ClipItem> items;
    items.reserve(rows_.size());
    for (const PanelRow& row : rows_)
        items.append(row.item);
    return items;
}

// MARK: - Query and chip

void PanelViewModel::extractAppChip() {
    if (appChip_)
        return;
    // Both outcomes below return, so only the first application token counts. In "@Mail invoice"
    // the token covers 0 to 5 of 13 characters and becomes the chip; in "@Mail" it ends at the end
    // of the text and stays text, until a space follows.
    for (const SearchQueryParser::Token& token : SearchQueryParser::tokens(query_)) {
        const auto* app = std::get_if<SearchQueryParser::Token::App>(&token.kind);
        if (!app)
            continue;
        // Only a token typed at the very start, with something after it: while the name is being typed it
        // stays text.
        if (token.range.lower != 0 || token.range.upper >= query_.size())
            return;
        // The chip must be set before setQuery(): the inner call then skips the extraction, and
        // the search it starts already carries the application.
        appChip_ = app->name;
        emit appChipChanged();
        setQuery(withoutLeadingWhitespace(query_.mid(token.range.upper)));
        return;
    }
}

void PanelViewModel::removeChip() {
    if (!appChip_)
        return;
    const QString text = appTokenText(*appChip_);
    // The chip is cleared first, so the search started by setQuery() no longer filters by it. The
    // token text replaces the whole query; as it reaches the end of the text, extractAppChip()
    // leaves it alone and the user can edit the name.
    appChip_.reset();
    emit appChipChanged();
    setQuery(text);
}

void PanelViewModel::clearQuery() {
    if (appChip_) {
        appChip_.reset();
        emit appChipChanged();
    }
    setQuery(QString());
    // setQuery() returns early when the text was already empty, and then the removal of the chip
    // alone would not renew the list. If it did reload, this second request simply makes the first
    // one stale.
    reload();
}

void PanelViewModel::resetSession() {
    setQuery(QString());
    if (appChip_) {
        appChip_.reset();
        emit appChipChanged();
    }
    setSelection(PanelSelection{});
    // Reveals last for one session; after this the next preview of such an item is masked again.
    revealedIDs_.clear();
    setQuickLookVisible(false);
    setCleanedShowsOriginal(false);
    setCursor(0);
    cursorInList_ = false;
}

// MARK: - Reload

void PanelViewModel::reload() {
    // Each request gets a number, and applyFetch() accepts only the newest. If requests 7 and 8
    // are both under way, the answer to 7 is dropped whether it arrives before or after that to 8.
    const quint64 generation = ++pendingFetch_;
    // The query and the stack state are copied here on the GUI thread, because the work below may
    // run on another thread and must not read the view model's members.
    const SearchQuery query = searchQuery();
    const bool stackRuns = stackProgress_.has_value();
    HistoryStoring* store = &store_;
    QPointer<PanelViewModel> self(this);
    QElapsedTimer asked;
    asked.start();
    executor_([store, query, stackRuns, generation, self, asked] {
        // Where a slow answer spent its time, for the debug log: waiting for a thread, reading, making the rows,
        // waiting for the GUI thread.
        const qint64 started = asked.nsecsElapsed();
        Fetch fetch;
        // A read that throws leaves the items empty and sets the flag. The answer is still posted,
        // so the panel learns of the failure instead of keeping the old list as if it were
        // current.
        try {
            fetch.items = store->items(query, kFetchLimit);
        } catch (const std::exception&) {
            fetch.failed = true;
        }
        const qint64 read = asked.nsecsElapsed();
        // The rows and their highlights are pure work on the fetched items: done here too, so the GUI thread
        // only takes them over.
        if (!stackRuns)
            fetch.sections = PanelSectionBuilder::build(fetch.items, query);
        const qint64 built = asked.nsecsElapsed();
        // Posted to the application object, which outlives the view model; the pointer is only looked at there,
        // on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, query, fetch = std::move(fetch), asked, started, read, built] {
                qCDebug(lcApp,
                        "Panel list %llu: %.1f ms queued, %.1f ms reading, %.1f ms making rows, %.1f ms "
                        "waiting for the GUI thread",
                        generation, double(started) / 1e6, double(read - started) / 1e6, double(built - read) / 1e6,
                        double(asked.nsecsElapsed() - built) / 1e6);
                if (self)
                    self->applyFetch(generation, query, fetch);
            },
            Qt::QueuedConnection);
    });
}

void PanelViewModel::applyFetch(quint64 generation, const SearchQuery& query, const Fetch& fetch) {
    if (generation != pendingFetch_)
        return; // a newer search is on its way; this answer is stale
    appliedFetch_ = generation;
    // Must be read before rows_ is replaced below, since cursorItem() looks the item up there.
    const std::optional<ClipItem> remembered = cursorItem();

    // Compared with the previous result before storeFailed_ is overwritten, so a run of failed
    // reads is logged once and a new failure after a success is logged again.
    if (fetch.failed && !storeFailed_)
        qCWarning(lcStorage, "The panel could not read the history");
    items_ = fetch.items;
    storeFailed_ = fetch.failed;

    // The stack state is read as it is now, not as it was at the request. Without a stack the
    // sections made by the worker are used, or built here if it made none. With a stack the list
    // shows the armed items instead of the history, and stays empty until apply() has stored them.
    if (!stackProgress_)
        sections_ = fetch.sections ? *fetch.sections : PanelSectionBuilder::build(items_, query);
    else if (stackItems_.isEmpty())
        sections_.clear();
    else
        sections_ = {PanelSectionBuilder::section(PanelSectionKind::stack, QStringLiteral("Pasting in order"),
                                                  stackItems_, 0, QString())};
    rows_.clear();
    for (const PanelSection& section : sections_)
        rows_.append(section.rows);
    emit sectionsChanged();

    // Kept at 0 for an empty list, so the cursor never becomes negative and std::clamp gets a
    // valid range.
    const int last = std::max(int(rows_.size()) - 1, 0);
    int cursor = std::min(cursor_, last);
    if (stackProgress_) {
        // The stack's position counts from 1 and rows from 0: position 3 puts the cursor on row 2,
        // and a position past the end on the last row.
        cursor = std::clamp(int(stackProgress_->position) - 1, 0, last);
    } else if (remembered) {
        // The cursor follows its item, not its row: if a new clip pushes the item from row 2 to
        // row 3, the cursor goes along. When the item is no longer listed, the old row number is
        // kept, cut to the last row: 9 becomes 4 in a list of five.
        const auto it =
            std::find_if(rows_.cbegin(), rows_.cend(), [&](const PanelRow& row) { return row.id() == remembered->id; });
        if (it != rows_.cend())
            cursor = int(it - rows_.cbegin());
    }
    setCursor(cursor);

    QSet<qint64> listed;
    for (const PanelRow& row : rows_)
        listed.insert(row.id());
    PanelSelection selection = selection_;
    selection.ids.intersect(listed);
    // The base needs the same pruning as the ids: extend() starts from it and would otherwise
    // bring items back into the selection that are no longer listed.
    selection.base.intersect(listed);
    if (selection.ids.isEmpty())
        selection.anchor.reset();
    setSelection(selection);

    refreshPreview();
}

void PanelViewModel::refreshPreview() {
    std::optional<PanelPreview> preview;
    if (const std::optional<ClipItem> item = cursorItem())
        preview = previews_.single(*item, revealedIDs_.contains(item->id), stackProgress_);
    // Comparing first keeps a reload that changes nothing for this item from making the view draw
    // its preview again.
    if (preview != preview_) {
        preview_ = std::move(preview);
        emit previewChanged();
    }
    std::optional<PanelTray> tray;
    // The tray needs at least two items; with fewer it is cleared. The clips are passed in row
    // order, not in the order they were selected.
    if (selection_.ids.size() >= 2)
        tray = previews_.tray(selection_.ordered(rowItems()), defaultMultiMode());
    if (tray != tray_) {
        tray_ = std::move(tray);
        emit trayChanged();
    }
}

// MARK: - Mouse and keyboard selection

void PanelViewModel::click(int index) {
    if (!isRow(index) || stackProgress_)
        return;
    // Once something is selected, a plain click toggles the row like a command-click instead of
    // only moving the cursor.
    if (!selection_.ids.isEmpty()) {
        commandClick(index);
        return;
    }
    setCursor(index);
    cursorInList_ = true;
    refreshPreview();
}

void PanelViewModel::commandClick(int index) {
    // While a stack runs, applyFetch() places the cursor by the stack's position, so the mouse and
    // the selection keys are ignored.
    if (!isRow(index) || stackProgress_)
        return;
    PanelSelection selection = selection_;
    selection.toggle(index, rowIDs());
    setSelection(selection);
    setCursor(index);
    cursorInList_ = true;
    refreshPreview();
}

void PanelViewModel::shiftClick(int index) {
    if (!isRow(index) || stackProgress_)
        return;
    PanelSelection selection = selection_;
    // extend() needs the old cursor as the start of a new range, so the cursor moves only
    // afterwards. With the cursor on row 2 and nothing selected, a shift-click on 5 selects rows 2
    // to 5, and another on 3 leaves rows 2 and 3.
    selection.extend(index, cursor_, rowIDs());
    setSelection(selection);
    setCursor(index);
    cursorInList_ = true;
    refreshPreview();
}

void PanelViewModel::doubleClick(int index) {
    // With a selection the click() below would toggle the row rather than choose it, so a double
    // click does nothing then.
    if (!isRow(index) || stackProgress_ || !selection_.ids.isEmpty())
        return;
    click(index);
    handlePaste(PasteMode::standard);
}

void PanelViewModel::moveCursor(int to) {
    if (rows_.isEmpty() || stackProgress_)
        return;
    setCursor(std::clamp(to, 0, int(rows_.size()) - 1));
    cursorInList_ = true;
    PanelSelection selection = selection_;
    // A plain move keeps the selected items but ends the current range: the next extension starts
    // at the new cursor, with the present selection as its base.
    selection.anchor.reset();
    setSelection(selection);
    refreshPreview();
}

void PanelViewModel::extendSelection(bool up) {
    if (rows_.isEmpty() || stackProgress_)
        return;
    // The target stops at the ends of the list. From row 3 without an anchor, one step down
    // selects rows 3 and 4; at row 0 a step up has target 0 and so selects just that row.
    const int target = std::clamp(cursor_ + (up ? -1 : 1), 0, int(rows_.size()) - 1);
    PanelSelection selection = selection_;
    selection.extend(target, cursor_, rowIDs());
    setSelection(selection);
    setCursor(target);
    cursorInList_ = true;
    refreshPreview();
}

void PanelViewModel::toggleSelection() {
    if (rows_.isEmpty() || stackProgress_)
        return;
    PanelSelection selection = selection_;
    selection.toggle(cursor_, rowIDs());
    setSelection(selection);
    // Moving on to the next row lets repeated presses mark a run of rows. On the last row the
    // cursor stays, so a second press there takes the mark off again.
    setCursor(std::min(cursor_ + 1, int(rows_.size()) - 1));
    cursorInList_ = true;
    refreshPreview();
}

// MARK: - Thumbnails

std::function<std::optional<QByteArray>()> PanelViewModel::imageLoader(qint64 itemID) const {
    // The loader captures the store and the id, not the view model, because it may run on another
    // thread after the view model is gone. It returns the first representation of a listed type in
    // the order the store gives them; a read that throws counts as no image.
    HistoryStoring* store = &store_;
    return [store, itemID]() -> std::optional<QByteArray> {
        try {
            for (const ClipRepresentation& rep : store->representations(itemID))
                if (imageTypes().contains(rep.uti))
                    return rep.data;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
}

void PanelViewModel::loadRowThumbnail(qint64 itemID, QObject* context,
                                      std::function<void(std::optional<QImage>)> completion) {
    loadThumbnail(itemID, kRowThumbnailSize, context, std::move(completion));
}

void PanelViewModel::loadThumbnail(qint64 itemID, int maxPixelSize, QObject* context,
                                   std::function<void(std::optional<QImage>)> completion) {
    if (!completion)
        return;
    // A cached image is delivered before this call returns, any other later from the GUI thread's
    // event loop, so callers must be ready for both.
    if (std::optional<QImage> cached = thumbnails_.cachedThumbnail(itemID, maxPixelSize)) {
        completion(std::move(cached));
        return;
    }
    ThumbnailCache* thumbnails = &thumbnails_;
    QPointer<QObject> receiver(context);
    executor_(
        [thumbnails, itemID, maxPixelSize, loader = imageLoader(itemID), receiver, completion = std::move(completion)] {
            std::optional<QImage> image = thumbnails->thumbnail(itemID, maxPixelSize, loader);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [receiver, image = std::move(image), completion] {
                    // If the receiver has been destroyed meanwhile, for example a row scrolled
                    // away, the image is dropped and the completion, which may refer to it, is not
                    // called.
                    if (receiver)
                        completion(image);
                },
                Qt::QueuedConnection);
        });
}

std::optional<QImage> PanelViewModel::thumbnail(qint64 itemID, int maxPixelSize) {
    // Unlike loadThumbnail(), this does the work on the calling thread and returns the result
    // directly.
    return thumbnails_.thumbnail(itemID, maxPixelSize, imageLoader(itemID));
}

// MARK: - Keys

void PanelViewModel::handle(const PanelIntent& intent) {
    using K = PanelIntent::Kind;
    switch (intent.kind) {
    case K::paste:
        handlePaste(intent.mode);
        break;
    case K::quickPaste:
        quickPaste(intent.slot);
        break;
    case K::moveUp:
        moveCursor(cursor_ - 1);
        break;
    case K::moveDown:
        moveCursor(cursor_ + 1);
        break;
    case K::moveToTop:
        moveCursor(0);
        break;
    case K::moveToBottom:
        moveCursor(int(rows_.size()) - 1);
        break;
    case K::extendUp:
        extendSelection(true);
        break;
    case K::extendDown:
        extendSelection(false);
        break;
    case K::toggleSelection:
        toggleSelection();
        break;
    case K::pasteStack:
        // Has no effect with fewer than two selected items, since pasteSelection() returns at
        // once.
        pasteSelection(PanelMultiChoice::stack);
        break;
    case K::togglePin:
        togglePin();
        break;
    case K::delete_:
        deleteSelectionOrCursor();
        break;
    case K::copy:
        copyCursorItem();
        break;
    case K::toggleQuickLook:
        toggleQuickLook();
        break;
    case K::openSettings:
        router_.openSettings(std::nullopt);
        if (onClose)
            onClose();
        break;
    case K::removeChip:
        removeChip();
        break;
    case K::escape:
        escape();
        break;
    }
}

void PanelViewModel::escape() {
    // Each press undoes one layer, the topmost first: the quick look, then the stack, then the
    // selection, then the search. Only when none of these is left does the panel close.
    if (isQuickLookVisible_) {
        setQuickLookVisible(false);
    } else if (stackProgress_) {
        paster_.endStack(); // the paster then reports the end, which empties the stack and reloads
    } else if (!selection_.ids.isEmpty()) {
        setSelection(PanelSelection{});
        refreshPreview();
    } else if (!query_.isEmpty() || appChip_) {
        clearQuery();
    } else if (onClose) {
        onClose();
    }
}

void PanelViewModel::toggleQuickLook() {
    if (cursorItem())
        setQuickLookVisible(!isQuickLookVisible_);
}

// MARK: - Paste flow

void PanelViewModel::handlePaste(PasteMode mode) {
    if (selection_.ids.size() >= 2) {
        // For several items the single-paste mode only chooses between the two ways of joining:
        // `original` asks for the alternative, every other mode for the default.
        pasteSelection(mode == PasteMode::original ? PanelMultiChoice::alternateMode : PanelMultiChoice::defaultMode);
        return;
    }
    pasteCursorItem(mode);
}

void PanelViewModel::pasteCursorItem(PasteMode mode) {
    const std::optional<ClipItem> item = cursorItem();
    if (!item || isAwaitingPaste_)
        return; // one single paste at a time: a second request is dropped, not queued
    // Set before the call so that an outcome delivered from within paste() can clear it; set
    // afterwards, it would stay on and block all later single pastes.
    isAwaitingPaste_ = true;
    QPointer<PanelViewModel> self(this);
    paster_.paste(*item, mode, [self](PasteOutcome outcome) {
        if (!self)
            return;
        self->isAwaitingPaste_ = false;
        // apply() may close the panel through onClose, which could delete the view model, so the
        // pointer is tested again after it.
        self->apply(outcome, {});
        // An authentication dialog or the paste attempt may have taken the focus from the panel, which stays.
        if (self && outcome.kind == PasteOutcome::Kind::nothingPasted && self->onRefocus)
            self->onRefocus();
    });
}

void PanelViewModel::quickPaste(int slot) {
    // Slots count from 1 and rows from 0, so slot 1 is row 0. The row is pasted alone even when
    // several others are selected.
    if (stackProgress_ || !isRow(slot - 1))
        return;
    setCursor(slot - 1);
    refreshPreview();
    pasteCursorItem(PasteMode::standard);
}

void PanelViewModel::copyCursorItem() {
    if (const std::optional<ClipItem> item = cursorItem())
        apply(paster_.copyOnly(*item), {});
}

void PanelViewModel::pasteSelection(PanelMultiChoice choice) {
    if (selection_.ids.size() < 2)
        return;
    const QList<ClipItem> clips = selection_.ordered(rowItems());
    const MultiPasteMode standard = defaultMultiMode();
    MultiPasteMode mode = MultiPasteMode::stack;
    // Where bundling is the default the alternative is merging, and the other way round. Any
    // choice but these two leaves the mode at stack.
    if (choice == PanelMultiChoice::defaultMode)
        mode = standard;
    else if (choice == PanelMultiChoice::alternateMode)
        mode = standard == MultiPasteMode::bundle ? MultiPasteMode::merge : MultiPasteMode::bundle;
    QPointer<PanelViewModel> self(this);
    // The clips travel with the callback because apply() needs them as the stack's items, and the
    // selection they came from may have changed by then.
    paster_.pasteMultiple(clips, mode, [self, clips](PasteOutcome outcome) {
        if (self)
            self->apply(outcome, clips);
    });
}

void PanelViewModel::apply(const PasteOutcome& outcome, const QList<ClipItem>& armed) {
    switch (outcome.kind) {
    case PasteOutcome::Kind::pasted:
        if (outcome.count > 0 && onRedacted)
            onRedacted(outcome.count);
        if (onClose)
            onClose();
        break;
    case PasteOutcome::Kind::stackArmed:
        // The items must be stored before the reload, because applyFetch() builds the stack's
        // section from them. The selection has done its work and is cleared, which also removes
        // the tray.
        stackItems_ = armed;
        setSelection(PanelSelection{});
        refreshPreview();
        reload();
        break;
    case PasteOutcome::Kind::copied:
        // The argument is true when accessibility access is not granted, going by the status last
        // set, not by a fresh check.
        if (onCopied)
            onCopied(!status_.accessibilityTrusted);
        if (onClose)
            onClose();
        break;
    case PasteOutcome::Kind::nothingPasted:
        break;
    }
}

void PanelViewModel::togglePin() {
    const std::optional<ClipItem> item = cursorItem();
    if (!item)
        return;
    try {
        store_.setPinned(!item->isPinned, item->id);
    } catch (const std::exception&) {
        qCWarning(lcStorage, "The panel could not change a pin");
    }
    // Reloads after a failure too, so the row shows the state the store really holds rather than
    // the one asked for.
    reload();
}

void PanelViewModel::deleteSelectionOrCursor() {
    QList<qint64> ids = selection_.ids.values();
    // The set has no fixed order; sorting hands the ids to the store in the same order for the
    // same selection.
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty()) {
        const std::optional<ClipItem> item = cursorItem();
        if (!item)
            return;
        ids = {item->id};
    }
    try {
        store_.deleteItems(ids);
    } catch (const std::exception&) {
        qCWarning(lcStorage, "The panel could not delete clips");
    }
    for (const qint64 id : ids)
        thumbnails_.removeThumbnail(id);
    // Clearing the selection and refreshing now takes the tray away at once, without waiting for
    // the reload to answer.
    setSelection(PanelSelection{});
    refreshPreview();
    reload();
}

void PanelViewModel::markSensitive() {
    const std::optional<ClipItem> item = cursorItem();
    if (!item || item->isSensitive)
        return;
    const std::optional<qint64> seconds = settings_.snapshot().secretExpirySeconds;
    // The time runs from the moment of marking, not from when the clip was copied. Without a
    // configured expiry no date is passed.
    const std::optional<Date> expiresAt =
        seconds ? std::optional<Date>(dates_.now().adding(double(*seconds))) : std::nullopt;
    try {
        store_.markSensitive(item->id, {QStringLiteral("manual")}, expiresAt);
    } catch (const std::exception&) {
        qCWarning(lcStorage, "The panel could not mark a clip sensitive");
    }
    reload();
}

void PanelViewModel::markNotSecret() {
    const std::optional<ClipItem> item = cursorItem();
    if (!item || !item->isSensitive)
        return;
    try {
        store_.markNotSecret(item->id);
    } catch (const std::exception&) {
        qCWarning(lcStorage, "The panel could not mark a clip as not secret");
    }
    reload();
}

void PanelViewModel::perform(PanelMenuAction action, int index) {
    if (!isRow(index))
        return;
    // A row inside the selection keeps the selection as it is, so that delete applies to all of
    // it. Pasting, copying, pinning and marking act on the cursor row alone, which is why the
    // cursor has to move first.
    if (selection_.contains(rows_[index].id())) {
        setCursor(index);
        refreshPreview();
    } else {
        click(index);
    }
    switch (action) {
    case PanelMenuAction::paste:
        pasteCursorItem(PasteMode::standard);
        break;
    case PanelMenuAction::pastePlain:
        pasteCursorItem(PasteMode::alternateFormat);
        break;
    case PanelMenuAction::copy:
        copyCursorItem();
        break;
    case PanelMenuAction::togglePin:
        togglePin();
        break;
    case PanelMenuAction::markSensitive:
        markSensitive();
        break;
    case PanelMenuAction::markNotSecret:
        markNotSecret();
        break;
    case PanelMenuAction::quickLook:
        toggleQuickLook();
        break;
    case PanelMenuAction::delete_:
        deleteSelectionOrCursor();
        break;
    }
}

void PanelViewModel::bannerAction() {
    // Resolved again from the current state rather than remembered, so the action fits the banner
    // that state calls for now. The secure input and store error banners have nothing to trigger.
    const std::optional<PanelBanner> banner = PanelBannerResolver::banner(status_, stackProgress_, storeFailed_);
    if (!banner)
        return;
    switch (banner->kind) {
    case PanelBanner::Kind::stack:
        paster_.endStack();
        break;
    case PanelBanner::Kind::accessibility:
        router_.requestAccessibility();
        break;
    case PanelBanner::Kind::pasteboardPrivacy:
        router_.openPasteboardPrivacySettings();
        break;
    case PanelBanner::Kind::secureInput:
    case PanelBanner::Kind::storeError:
        break;
    }
}

} // namespace vimo
