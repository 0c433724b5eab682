#pragma once

#include "Models/ClipItem.h"
#include "Models/MultiPasteMode.h"
#include "Models/PasteMode.h"
#include "Models/PasteStackProgress.h"
#include "Models/SearchQuery.h"
#include "Protocols/PanelPasting.h"
#include "Views/Panel/Logic/PanelEmptyState.h"
#include "Views/Panel/Logic/PanelFooterContext.h"
#include "Views/Panel/Logic/PanelIntent.h"
#include "Views/Panel/Logic/PanelKeyContext.h"
#include "Views/Panel/Logic/PanelMenuAction.h"
#include "Views/Panel/Logic/PanelMultiChoice.h"
#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/Logic/PanelPreviewBuilder.h"
#include "Views/Panel/Logic/PanelSection.h"
#include "Views/Panel/Logic/PanelSelection.h"
#include "Views/Panel/Logic/PanelStatus.h"
#include "Views/Panel/Logic/PanelTray.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace vimo {

class AppRouting;
class DateProviding;
class FrontmostAppProviding;
class HistoryStoring;
class PastePreparing;
class SettingsReading;
class TextCleaning;
class ThumbnailCache;

// The state behind the panel: the search text and its application chip, the sections of the list, the cursor and
// the selection, the preview and the tray, the permission snapshot and a running paste stack. The views read its
// state and call its operations; the panel controller opens and closes it.
//
// GUI thread only. The list's fetch with its sections, and the rows' thumbnails, run on the executor (a worker
// thread); only the answer to the newest fetch is applied, so the list never shows rows of an older search.
// Everything else, preview included, runs on the GUI thread.
class PanelViewModel final : public QObject {
    Q_OBJECT
public:
    using Executor = std::function<void(std::function<void()>)>;
    using StatusProvider = std::function<PanelStatus()>;

    static constexpr int kFetchLimit = 200;
    static constexpr int kRowThumbnailSize = 96;

    // The services must outlive the view model. `executor` runs fetches and thumbnail decoding; the global
    // thread pool when absent.
    PanelViewModel(HistoryStoring& store, PanelPasting& paster, const SettingsReading& settings,
                   const TextCleaning& cleaner, const PastePreparing& preparer, const FrontmostAppProviding& frontmost,
                   AppRouting& router, StatusProvider status, const DateProviding& dates, ThumbnailCache& thumbnails,
                   QTimeZone calendar, Executor executor = {}, QObject* parent = nullptr);
    ~PanelViewModel() override;

    // Published state.
    const QString& query() const { return query_; }
    // The search field's two-way binding: a different text runs the query-change rule.
    void setQuery(const QString& text);
    const std::optional<QString>& appChip() const { return appChip_; }
    const QList<PanelSection>& sections() const { return sections_; }
    int cursor() const { return cursor_; }
    const PanelSelection& selection() const { return selection_; }
    const std::optional<PanelPreview>& preview() const { return preview_; }
    const std::optional<PanelTray>& tray() const { return tray_; }
    const PanelStatus& status() const { return status_; }
    void setStatus(const PanelStatus& status);
    const std::optional<PasteStackProgress>& stackProgress() const { return stackProgress_; }
    bool isQuickLookVisible() const { return isQuickLookVisible_; }
    void setQuickLookVisible(bool visible);
    bool cleanedShowsOriginal() const { return cleanedShowsOriginal_; }
    void setCleanedShowsOriginal(bool showsOriginal);

    // Plain state.
    const QList<ClipItem>& stackItems() const { return stackItems_; }
    const QSet<qint64>& revealedIDs() const { return revealedIDs_; }
    // The preview column's Reveal and Hide: only a sensitive cursor item is ever revealed.
    void setCursorItemRevealed(bool revealed);
    bool cursorInList() const { return cursorInList_; }
    const QList<PanelRow>& rows() const { return rows_; }
    bool storeFailed() const { return storeFailed_; }
    const QList<ClipItem>& items() const { return items_; }
    bool isPanelOpen() const { return isPanelOpen_; }
    void setPanelOpen(bool open) { isPanelOpen_ = open; }
    bool isAwaitingPaste() const { return isAwaitingPaste_; }
    // A fetch whose answer has not been applied yet.
    bool isFetching() const { return pendingFetch_ != appliedFetch_; }
    StatusProvider statusProvider() const { return statusProvider_; }

    std::function<void()> onClose;
    std::function<void()> onRefocus;
    std::function<void(bool accessibilityMissing)> onCopied;
    std::function<void(qint64 count)> onRedacted;

    // Derived values.
    std::optional<ClipItem> cursorItem() const;
    SearchQuery searchQuery() const;
    PanelKeyContext keyContext() const;
    PanelEmptyState emptyState() const;
    MultiPasteMode defaultMultiMode() const;
    PanelFooterContext footerContext() const;

    // Fetches the list for the present search; the sections, the cursor, the selection and the preview follow
    // when the answer arrives.
    void reload();
    void refreshPreview();
    // The per-opening reset: no search text, chip, selection or revealed secret, cursor on the first row.
    void resetSession();
    void clearQuery();
    void removeChip();

    // The list's mouse operations; nothing for an index that is no row, or while a paste stack runs.
    void click(int index);
    void commandClick(int index);
    void shiftClick(int index);
    void doubleClick(int index);
    void extendSelection(bool up);
    void toggleSelection();

    // The 96-pixel thumbnail of a row's image: at once from the cache, else decoded on the executor and handed to
    // `completion` on the GUI thread while `context` lives. None when the item has no image or it cannot be read.
    void loadRowThumbnail(qint64 itemID, QObject* context, std::function<void(std::optional<QImage>)> completion);
    // The same at any pixel size: the preview's and Quick Look's images, which would hold up the GUI thread if
    // decoded there.
    void loadThumbnail(qint64 itemID, int maxPixelSize, QObject* context,
                       std::function<void(std::optional<QImage>)> completion);
    // The preview's images, decoded on the calling thread when not cached.
    std::optional<QImage> thumbnail(qint64 itemID, int maxPixelSize);

    // Keys.
    void handle(const PanelIntent& intent);
    void escape();
    void toggleQuickLook();

    // The paste flow.
    void pasteCursorItem(PasteMode mode);
    void quickPaste(int slot);
    void copyCursorItem();
    void pasteSelection(PanelMultiChoice choice);
    void apply(const PasteOutcome& outcome, const QList<ClipItem>& armed);
    void togglePin();
    void deleteSelectionOrCursor();
    void markSensitive();
    void markNotSecret();
    void perform(PanelMenuAction action, int index);
    void bannerAction();

signals:
    void queryChanged();
    void appChipChanged();
    void sectionsChanged();
    void cursorChanged();
    void selectionChanged();
    void previewChanged();
    void trayChanged();
    void statusChanged();
    void stackProgressChanged();
    void quickLookVisibleChanged();
    void cleanedShowsOriginalChanged();

private:
    struct Fetch {
        QList<ClipItem> items;
        bool failed = false;
        std::optional<QList<PanelSection>> sections; // built with the fetch, unless a stack ran when it was asked
    };

    void applyFetch(quint64 generation, const SearchQuery& query, const Fetch& fetch);
    void extractAppChip();
    void handlePaste(PasteMode mode);
    void moveCursor(int to);
    void setCursor(int cursor);
    void setSelection(const PanelSelection& selection);
    void setStackProgress(const std::optional<PasteStackProgress>& progress);
    bool isRow(int index) const { return index >= 0 && index < rows_.size(); }
    QList<qint64> rowIDs() const;
    QList<ClipItem> rowItems() const;
    std::function<std::optional<QByteArray>()> imageLoader(qint64 itemID) const;

    HistoryStoring& store_;
    PanelPasting& paster_;
    const SettingsReading& settings_;
    const FrontmostAppProviding& frontmost_;
    AppRouting& router_;
    const DateProviding& dates_;
    ThumbnailCache& thumbnails_;
    PanelPreviewBuilder previews_;
    StatusProvider statusProvider_;
    Executor executor_;

    QString query_;
    std::optional<QString> appChip_;
    QList<PanelSection> sections_;
    int cursor_ = 0;
    PanelSelection selection_;
    std::optional<PanelPreview> preview_;
    std::optional<PanelTray> tray_;
    PanelStatus status_;
    std::optional<PasteStackProgress> stackProgress_;
    bool isQuickLookVisible_ = false;
    bool cleanedShowsOriginal_ = false;

    QList<ClipItem> stackItems_;
    QSet<qint64> revealedIDs_;
    bool cursorInList_ = false;
    QList<PanelRow> rows_;
    bool storeFailed_ = false;
    QList<ClipItem> items_;
    bool isPanelOpen_ = false;
    bool isAwaitingPaste_ = false;
    quint64 pendingFetch_ = 0; // the newest fetch asked for
    quint64 appliedFetch_ = 0; // the newest fetch whose answer was applied
};

} // namespace vimo
