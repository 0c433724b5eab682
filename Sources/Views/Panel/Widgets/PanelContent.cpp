/*
 * Builds the panel's views, hands them to the panel view and wires them to the view model in both
 * directions. User input goes from a view's signal or handler to the view model; its change
 * signals come back to the show methods, which read the current state afresh and push it into the
 * views. The constructor must create all the views before it connects and fills them, since the
 * show methods use them without a check.
 */
#include "Views/Panel/Widgets/PanelContent.h"

#include "Engine/Storage/ThumbnailCache.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelBannerView.h"
#include "Views/Panel/Widgets/PanelEmptyView.h"
#include "Views/Panel/Widgets/PanelFooterView.h"
#include "Views/Panel/Widgets/PanelListView.h"
#include "Views/Panel/Widgets/PanelPreviewView.h"
#include "Views/Panel/Widgets/PanelQuickLookView.h"
#include "Views/Panel/Widgets/PanelView.h"

#include <QCoreApplication>

namespace vimo {

// The panel view becomes the QObject parent, so it deletes the result and the caller must not.
PanelContent* PanelContent::install(PanelView& view, PanelViewModel& viewModel, const ThumbnailCache& thumbnails,
                                    Actions actions) {
    return new PanelContent(view, viewModel, thumbnails, std::move(actions));
}

PanelContent::PanelContent(PanelView& view, PanelViewModel& viewModel, const ThumbnailCache& thumbnails,
                           Actions actions)
    : QObject(&view), view_(view), viewModel_(viewModel), thumbnails_(thumbnails), actions_(std::move(actions)) {
    PanelViewModel* vm = &viewModel_;

    // The callbacks capture the view model itself and not this object, so they depend only on the
    // view model's lifetime.
    list_ = new PanelListView(&thumbnails_, [vm](qint64 id, QObject* context, auto completion) {
        vm->loadRowThumbnail(id, context, std::move(completion));
    });
    connect(list_, &PanelListView::clicked, vm, &PanelViewModel::click);
    connect(list_, &PanelListView::commandClicked, vm, &PanelViewModel::commandClick);
    connect(list_, &PanelListView::shiftClicked, vm, &PanelViewModel::shiftClick);
    connect(list_, &PanelListView::doubleClicked, vm, &PanelViewModel::doubleClick);
    connect(list_, &PanelListView::menuActionChosen, vm, &PanelViewModel::perform);
    view_.setListView(list_);

    preview_ = new PanelPreviewView(handlers());
    view_.setPreviewView(preview_);

    footer_ = new PanelFooterView(viewModel_.footerContext());
    // The panel is closed even when no settings action is given.
    connect(footer_, &PanelFooterView::settingsRequested, this, [this] {
        if (actions_.openSettings)
            actions_.openSettings();
        if (viewModel_.onClose)
            viewModel_.onClose();
    });
    connect(footer_, &PanelFooterView::quitRequested, this, [this] {
        if (actions_.quit)
            actions_.quit();
        else
            QCoreApplication::quit();
    });
    view_.setFooterView(footer_);

    // The banner comes from the panel view, not straight from the view model. With none at the
    // start, a default one fills the view until the first change.
    banner_ = new PanelBannerView(view_.banner().value_or(PanelBanner{}), [vm] { vm->bannerAction(); });
    connect(&view_, &PanelView::bannerChanged, banner_, [this](const std::optional<PanelBanner>& banner) {
        // An absent banner leaves the last content in place; this handler does not hide the view.
        if (banner)
            banner_->setBanner(*banner);
    });
    view_.setBannerView(banner_);

    empty_ = new PanelEmptyView(viewModel_.emptyState());
    view_.setEmptyView(empty_);

    quickLook_ = new PanelQuickLookView(handlers());
    view_.setQuickLookView(quickLook_);

    // The list: the cursor is given after the sections, so that it scrolls within the new rows.
    connect(vm, &PanelViewModel::sectionsChanged, this, &PanelContent::showSections);
    // Qt calls slots in the order they were connected, so when the sections change the list has
    // its new rows before Quick Look, the footer and the empty state are refreshed. The list is
    // the context object here, which ends these connections with it.
    connect(vm, &PanelViewModel::cursorChanged, list_, [this] { list_->setCursor(viewModel_.cursor()); });
    connect(vm, &PanelViewModel::selectionChanged, list_, [this] { list_->setSelection(viewModel_.selection()); });
    connect(vm, &PanelViewModel::stackProgressChanged, list_,
            [this] { list_->setStackProgress(viewModel_.stackProgress()); });
    // Both signals can alter the search query, so either one makes the list read it again. A
    // braced list like this works only for signals of the same signature.
    for (auto signal : {&PanelViewModel::queryChanged, &PanelViewModel::appChipChanged})
        connect(vm, signal, list_, [this] { list_->setSearchQuery(viewModel_.searchQuery()); });

    // The preview column and Quick Look follow the preview; the tray comes with the selection.
    for (auto signal :
         {&PanelViewModel::previewChanged, &PanelViewModel::trayChanged, &PanelViewModel::cleanedShowsOriginalChanged})
        connect(vm, signal, this, &PanelContent::showPreview);
    // Quick Look takes its title from the item under the cursor as well as the preview, so it also
    // follows the cursor and the sections.
    for (auto signal :
         {&PanelViewModel::previewChanged, &PanelViewModel::cursorChanged, &PanelViewModel::sectionsChanged,
          &PanelViewModel::quickLookVisibleChanged, &PanelViewModel::cleanedShowsOriginalChanged})
        connect(vm, signal, this, &PanelContent::showQuickLook);

    // The footer's hints and the empty state read several parts of the state.
    for (auto signal :
         {&PanelViewModel::sectionsChanged, &PanelViewModel::cursorChanged, &PanelViewModel::selectionChanged,
          &PanelViewModel::previewChanged, &PanelViewModel::stackProgressChanged, &PanelViewModel::queryChanged,
          &PanelViewModel::appChipChanged})
        connect(vm, signal, this, &PanelContent::showFooter);
    for (auto signal :
         {&PanelViewModel::sectionsChanged, &PanelViewModel::queryChanged, &PanelViewModel::appChipChanged})
        connect(vm, signal, this, &PanelContent::showEmptyState);

    // Signals report only later changes, so the present state is pushed in once by hand. The
    // footer and the empty state received theirs in their constructors, and the cursor comes with
    // the sections.
    showSections();
    list_->setSelection(viewModel_.selection());
    list_->setStackProgress(viewModel_.stackProgress());
    list_->setSearchQuery(viewModel_.searchQuery());
    showPreview();
    showQuickLook();
}

// Makes a fresh set for each caller; the preview column and Quick Look each get their own, acting
// on the same view model and cache.
PanelPreviewHandlers PanelContent::handlers() {
    PanelViewModel* vm = &viewModel_;
    const ThumbnailCache* cache = &thumbnails_;
    PanelPreviewHandlers h;
    h.images.cached = [cache](qint64 id, int px) { return cache->cachedThumbnail(id, px); };
    h.images.load = [vm](qint64 id, int px, QObject* context, PanelImageSource::Completion completion) {
        vm->loadThumbnail(id, px, context, std::move(completion));
    };
    h.setRevealed = [vm](bool revealed) { vm->setCursorItemRevealed(revealed); };
    // Evaluated on each call for the item then under the cursor, and false when there is none.
    // setRevealed acts on the cursor's item too, so the pair stays in step as the cursor moves.
    h.isRevealed = [vm] {
        const std::optional<ClipItem> item = vm->cursorItem();
        return item && vm->revealedIDs().contains(item->id);
    };
    h.setCleanedShowsOriginal = [vm](bool showsOriginal) { vm->setCleanedShowsOriginal(showsOriginal); };
    h.closeQuickLook = [vm] { vm->setQuickLookVisible(false); };
    return h;
}

void PanelContent::showSections() {
    list_->setSections(viewModel_.sections());
    list_->setCursor(viewModel_.cursor());
}

// The choice between cleaned and original goes in first, so that it is already in place when the
// preview arrives. showQuickLook keeps the same order.
void PanelContent::showPreview() {
    preview_->setCleanedShowsOriginal(viewModel_.cleanedShowsOriginal());
    preview_->setPreview(viewModel_.preview());
    preview_->setTray(viewModel_.tray());
}

// Seven signals lead here, and one change in the view model may send several of them; each call
// reads the whole context again, so the last one leaves the footer up to date.
void PanelContent::showFooter() {
    footer_->setContext(viewModel_.footerContext());
}

void PanelContent::showEmptyState() {
    const PanelEmptyState state = viewModel_.emptyState();
    // With kind none there is nothing to show, so the view keeps its last content. An equal state
    // is skipped too, so typing that leads to the same empty state does not set it again.
    if (state.kind != PanelEmptyState::Kind::none && !(state == empty_->state()))
        empty_->setState(state);
}

void PanelContent::showQuickLook() {
    // Built only while it shows: a closed Quick Look keeps no preview of its own.
    if (!viewModel_.isQuickLookVisible()) {
        // Clears title and preview together. Changes that arrive while Quick Look is closed end
        // here, and opening it runs this method again through quickLookVisibleChanged.
        quickLook_->setItem(std::nullopt, std::nullopt);
        return;
    }
    const std::optional<ClipItem> item = viewModel_.cursorItem();
    quickLook_->setCleanedShowsOriginal(viewModel_.cleanedShowsOriginal());
    // Title and preview are given or left out together: with no item under the cursor, the preview
    // is dropped even if the view model holds one.
    quickLook_->setItem(item ? std::optional<QString>(item->title) : std::nullopt,
                        item ? viewModel_.preview() : std::nullopt);
}

} // namespace vimo
