// Developer tool: renders the panel's list, footer, banner and empty views in the light and the dark appearance
// into PNG files, for a reviewer to look at. Usage: panel_widget_shots <output folder>
#include "../PanelWidgetFixture.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "ShotWriter.h"
#include "Views/Panel/Widgets/PanelBannerView.h"
#include "Views/Panel/Widgets/PanelEmptyView.h"
#include "Views/Panel/Widgets/PanelFooterView.h"
#include "Views/Panel/Widgets/PanelListView.h"

#include <QApplication>
#include <QMenu>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace vimo;
using namespace vimo::test;

namespace {

// The widget is made by a function and not stored, so it is built only when its shot is rendered
// and a single one is alive at a time.
struct Shot {
    QString name;
    std::function<QWidget*()> make;
    QSize size; // height 0: the content's own height
    // Runs once the widget is on screen (a cursor move scrolls against the real height).
    std::function<void(QWidget*)> shown = {};
};

// Gives null when the host holds no list. The callers use the result unchecked, so this belongs
// only in the steps of shots that contain a list.
PanelListView* listIn(QWidget* host) {
    return host->findChild<PanelListView*>();
}

// One cache serves all shots, so a thumbnail loaded for one list can be ready at once in the next.
// Being static, it outlives the widgets, which the loader needs because its tasks keep a reference
// to it.
ThumbnailCache& cache() {
    static ThumbnailCache c(16'777'216);
    return c;
}

// Runs on worker threads as well as in main. The colour table is set up once, even when several
// threads arrive together, and is only read afterwards.
std::optional<QByteArray> bytesFor(qint64 id) {
    static const QList<QPair<QColor, QColor>> colours{{QColor(40, 90, 200), QColor(240, 120, 60)},
                                                      {QColor(20, 150, 110), QColor(230, 220, 80)},
                                                      {QColor(150, 40, 160), QColor(60, 200, 240)}};
    // The id alone decides the picture, so repeated runs match. Id 14 gives 14 % 3 = 2, the third
    // colour pair, and being even it is portrait; 33 gives the first pair in landscape. A negative
    // id could index outside the table.
    const auto c = colours.at(int(id % colours.size()));
    return pictureBytes(id % 2 ? QSize(1920, 1080) : QSize(600, 900), c.first, c.second);
}

PanelSmallThumbnail::Loader loader() {
    return threadedLoader(cache(), bytesFor);
}

// The ids run from 12 to 24 in list order. Other shots rely on that order: the stack takes the
// first five, and the selection names 12, 14 and 16.
QList<ClipItem> recentItems() {
    ClipItem code = clip(12, ClipKind::text, QStringLiteral("git commit --amend --no-edit"));
    ClipItem remote = clip(13, ClipKind::text, QStringLiteral("Meeting notes from the phone"));
    remote.fromRemoteDevice = true;
    // The recognised text starts with a line break and spaces and has a second line, so the row's
    // title rule has to deal with both.
    ClipItem screenshot = imageClip(14, QStringLiteral("\n  Quarterly revenue by region  \nQ1 Q2"));
    ClipItem photo = imageClip(15, std::nullopt, 600, 900);
    // Written as rgb() where the next colour is in hex, so both notations go through the swatch
    // rule.
    ClipItem colour = clip(16, ClipKind::color, QStringLiteral("rgb(255, 128, 0)"));
    ClipItem teal = clip(17, ClipKind::color, QStringLiteral("#2DD4BF"));
    ClipItem file = clip(18, ClipKind::file, QStringLiteral("Invoice-2024-03.pdf"));
    ClipItem link = clip(19, ClipKind::link, QStringLiteral("https://example.org/articles/clipboard-history"));
    ClipItem secret = secretClip(20, QStringLiteral("sk-••••••••••••••••3f9a"));
    ClipItem longText = clip(21, ClipKind::text,
                             QStringLiteral("A very long line of text that goes on and on well past the width of "
                                            "the list so that it has to be cut at the end"));
    ClipItem longImage = imageClip(22,
                                   QStringLiteral("Terms and conditions of the service agreement, section "
                                                  "fourteen, paragraph two"),
                                   3840, 2160);
    ClipItem plain = clip(23, ClipKind::text, QStringLiteral("Thanks, see you tomorrow!"));
    // The angle brackets and the ampersand would vanish or change if a title were ever drawn as
    // markup.
    ClipItem rich = clip(24, ClipKind::rich, QStringLiteral("Project plan <draft> & notes"));
    return {code, remote, screenshot, photo, colour, teal, file, link, secret, longText, longImage, plain, rich};
}

QList<PanelSection> historySections() {
    ClipItem pin1 = clip(10, ClipKind::text, QStringLiteral("ssh deploy@build.example.org"));
    pin1.isPinned = true;
    ClipItem pin2 = clip(11, ClipKind::link, QStringLiteral("https://vimo.app/docs"));
    pin2.isPinned = true;
    // The offset of 2 equals the number of pinned clips and must change with it. Rows then run
    // from 0 to 14, and the quick-paste numbers end at 9 on clip 18, the seventh recent row.
    return {section(PanelSectionKind::pinned, QStringLiteral("Pinned"), {pin1, pin2}, 0),
            section(PanelSectionKind::recent, QStringLiteral("Recent"), recentItems(), 2)};
}

QList<PanelSection> resultSections() {
    // Matches after emoji and combining marks: the highlights count characters as the user sees them.
    ClipItem family = clip(30, ClipKind::text, QStringLiteral("👨‍👩‍👧 family photo plan"));
    ClipItem cafe = clip(31, ClipKind::text, QStringLiteral("Cafe\u0301 menu for the party"));
    ClipItem pdf = clip(32, ClipKind::file, QStringLiteral("party-plan.pdf"));
    ClipItem shot = imageClip(33, QStringLiteral("Party plan checklist"));
    PanelSection s{PanelSectionKind::results, QStringLiteral("4 results"), {}};
    // Ends are exclusive. The family emoji counts as one character, so "plan" is 15 to 19,
    // although it starts at 22 in the string's own UTF-16 units. In the second title the e and its
    // accent are one character, so 2 to 4 covers "fé" and 18 to 20 the "pa" of "party".
    s.rows = {row(family, 0, {{15, 19}}), row(cafe, 1, {{0, 1}, {2, 4}, {18, 20}}), row(pdf, 2, {{0, 1}, {6, 10}}),
              row(shot, 3, {{6, 10}})};
    return {s};
}

// The layout makes the content a child of the new widget, so the caller owns and deletes just the
// returned one. A height of 0 leaves the height open for the renderer to settle.
QWidget* host(QWidget* content, int width, int height) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    // Starts from a copy of the application's palette and replaces the window colour alone, so the
    // other roles keep their values.
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, BelorColors::surfaceSecondary().resolved());
    w->setPalette(pal);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(content);
    w->setFixedWidth(width);
    if (height > 0)
        w->setFixedHeight(height);
    return w;
}

// Created without a parent; it has to be passed to a host, which takes over its deletion. The view
// and its loader are given the same cache, so what a worker stores is there for the view.
PanelListView* list(const QList<PanelSection>& sections) {
    auto* l = new PanelListView(&cache(), loader());
    l->setSections(sections);
    return l;
}

// Nothing is rendered here. The functions run after this one has returned, so they must capture
// widths, contexts and banners by value; a reference to a local would dangle.
QList<Shot> shots() {
    QList<Shot> s;
    for (const int width : {640, 300}) {
        const QString w = QString::number(width);
        // The cursor moves in the step after showing. The inner parameter w is the host widget and
        // hides the width string of the same name.
        s.append({"list-history-" + w,
                  [width] { return host(list(historySections()), width, 0); },
                  {width, 360},
                  [](QWidget* w) { listIn(w)->setCursor(3); }});
        s.append({"list-results-" + w,
                  [width] {
                      PanelListView* l = list(resultSections());
                      // The highlights were already fixed when the rows were made; the query is
                      // handed over separately and has to fit them by hand.
                      l->setSearchQuery({QStringLiteral("plan"), std::nullopt, std::nullopt});
                      return host(l, width, 0);
                  },
                  {width, 220}});
    }
    // Clips 12, 14 and 16 sit at row indexes 2, 4 and 6, so the selection has unselected rows in
    // between.
    s.append({"list-selection",
              [] {
                  PanelListView* l = list(historySections());
                  PanelSelection sel;
                  sel.ids = {12, 14, 16};
                  l->setSelection(sel);
                  return host(l, 640, 0);
              },
              {640, 360},
              [](QWidget* w) { listIn(w)->setCursor(4); }});
    s.append({"list-stack",
              [] {
                  // Five clips match the 5 in the progress below. The offset is 0 because the
                  // stack is the only section.
                  const QList<ClipItem> items = recentItems().mid(0, 5);
                  PanelListView* l =
                      list({section(PanelSectionKind::stack, QStringLiteral("Pasting in order"), items, 0)});
                  l->setStackProgress(PasteStackProgress{3, 5});
                  l->setCursor(2);
                  return host(l, 640, 0);
              },
              {640, 220}});
    // Row indexes end at 14, so 13 lies near the bottom of the longest list and is reached only by
    // scrolling.
    s.append({"list-scrolled-to-cursor",
              [] { return host(list(historySections()), 640, 0); },
              {640, 360},
              [](QWidget* w) { listIn(w)->setCursor(13); }});

    using K = PanelFooterContext::Kind;
    const QList<QPair<QString, PanelFooterContext>> footers{
        {"standard", PanelFooterContext::of(K::standard)},
        {"secret", PanelFooterContext::of(K::secret)},
        {"cleaned", PanelFooterContext::of(K::cleaned)},
        {"stack", PanelFooterContext::of(K::stack)},
        {"noResults", PanelFooterContext::of(K::noResults)},
        {"emptyHistory", PanelFooterContext::of(K::emptyHistory)},
        {"multi-merge", PanelFooterContext::multi(2, QStringLiteral("Merge"), QStringLiteral("Bundle"))},
        {"multi-bundle", PanelFooterContext::multi(12, QStringLiteral("Bundle"), QStringLiteral("Plain merge"))},
    };
    for (const auto& [name, context] : footers)
        s.append({"footer-" + name, [context] { return host(new PanelFooterView(context), 640, 0); }, {640, 0}});

    using Kind = PanelBanner::Kind;
    using Tone = PanelBanner::Tone;
    // The last two banners carry no action label, which shows the layout without a button beside
    // those that have one.
    const QList<QPair<QString, PanelBanner>> banners{
        {"stack",
         {Kind::stack, Tone::accent, QStringLiteral("square.3.layers.3d"),
          QStringLiteral("2 of 5. Each ⌘V pastes the next clip."), QStringLiteral("End")}},
        {"accessibility",
         {Kind::accessibility, Tone::warning, QStringLiteral("exclamationmark.triangle"),
          QStringLiteral("Vimo can’t paste for you yet. Allow Accessibility to paste with ↩."),
          QStringLiteral("Open Settings")}},
        {"pasteboardPrivacy",
         {Kind::pasteboardPrivacy, Tone::warning, QStringLiteral("pause"),
          QStringLiteral("Capture paused. macOS is asking before Vimo reads the clipboard."), QStringLiteral("Allow")}},
        {"secureInput",
         {Kind::secureInput, Tone::accent, QStringLiteral("shield"),
          QStringLiteral("Paste protection paused. Secure Input is on in 1Password."), std::nullopt}},
        {"storeError",
         {Kind::storeError, Tone::danger, QStringLiteral("exclamationmark.triangle"),
          QStringLiteral("Disk is full. New clips will wait until there’s room."), std::nullopt}},
    };
    // Five banners at two widths make ten shots; the narrow one shows how long messages wrap. The
    // action does nothing, as no one presses it.
    for (const int width : {640, 300})
        for (const auto& [name, banner] : banners)
            s.append({"banner-" + name + "-" + QString::number(width),
                      [banner, width] { return host(new PanelBannerView(banner, [] {}), width, 0); },
                      {width, 0}});

    s.append(
        {"empty-noHistory", [] { return host(new PanelEmptyView(PanelEmptyState::noHistory()), 640, 0); }, {640, 360}});
    s.append({"empty-noResults",
              [] { return host(new PanelEmptyView(PanelEmptyState::noResults(QStringLiteral("@Slack foo"))), 640, 0); },
              {640, 360}});
    // The text offers no space to break at and the host is only 300 wide, so the view must cut or
    // split it.
    s.append({"empty-noResults-long",
              [] {
                  return host(new PanelEmptyView(PanelEmptyState::noResults(
                                  QStringLiteral("an-extremely-long-search-text-without-any-spaces-that-cannot-"
                                                 "wrap-at-a-word-boundary-at-all"))),
                              300, 0);
              },
              {300, 360}});
    return s;
}

QImage render(const Shot& shot) {
    std::unique_ptr<QWidget> w(shot.make());
    // A given height fixes the whole size. Otherwise a layout whose height depends on its width is
    // asked for the height at the shot's width, and any other keeps its natural height.
    if (shot.size.height() > 0)
        w->setFixedSize(shot.size);
    else if (w->layout()->hasHeightForWidth()) // a window does not grow for wrapped text by itself
        w->setFixedHeight(w->layout()->totalHeightForWidth(shot.size.width()));
    w->show();
    // Lets the layout and the first paint happen before the extra step, which works against real
    // sizes. That step is optional, and calling an empty function object would throw.
    QApplication::processEvents();
    if (shot.shown)
        shot.shown(w.get());
    // Thumbnails load on worker threads; let them arrive.
    for (int i = 0; i < 20; ++i) {
        // Finished loads come back as queued events, so an answer posted during one wait is
        // handled at the start of the next round.
        QApplication::processEvents();
        // Returns as soon as the pool is idle and gives up after 50 ms, so the twenty rounds wait
        // for one second at most.
        QThreadPool::globalInstance()->waitForDone(50);
    }
    return ShotWriter::render(*w);
}

// The menu is opened without blocking, since running it modally would wait for a choice. It is
// drawn while open and then closed; the pointer here owns and deletes it.
QImage renderMenu(const ClipItem& item) {
    std::unique_ptr<QMenu> menu(PanelListView::makeContextMenu(item));
    menu->popup(QPoint(0, 0));
    QImage image = ShotWriter::render(*menu);
    menu->close();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Of the ids loaded ahead, 14 and 22 are in the history lists and 33 is in the results, while
    // clip 15 is left to the workers. This has to come before the first shot, as the cache is
    // shared from then on.
    return runShots(argc, argv, QStringLiteral("panel"), [](ShotWriter& out) {
        // A few thumbnails are in the cache before the list first shows, the others load while it is on screen.
        for (const qint64 id : {14, 22, 33})
            cache().thumbnail(id, PanelSmallThumbnail::kPixelSize, [id] { return bytesFor(id); });
        for (const Shot& shot : shots())
            out.save(render(shot), shot.name);
        // Pinned and sensitive at once, to set against the ordinary text clip's menu that follows.
        ClipItem pinnedSecret = secretClip(1, QStringLiteral("••••"));
        pinnedSecret.isPinned = true;
        out.save(renderMenu(pinnedSecret), "menu-pinned-secret");
        out.save(renderMenu(clip(2, ClipKind::text, QStringLiteral("hello"))), "menu-ordinary");
    });
}
