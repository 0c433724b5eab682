// Writes the preview column, the multi-selection tray and Quick Look in every content case, light and dark, as PNG
// files into the folder given as the only argument, at twice the pixel density.
#include "BelorDesign/Tokens/BelorColor.h"
#include "ShotWriter.h"
#include "Views/Panel/Widgets/PanelPreviewView.h"
#include "Views/Panel/Widgets/PanelQuickLookView.h"

#include <QPainter>
#include <QPainterPath>

using namespace vimo;

namespace {

// Every measure is a share of the size, so the small thumbnail and the large preview show the same
// scene.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 200, 140));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.3), size.height() * 0.1, size.height() * 0.1);
    // The outline starts at the bottom left, curves to the right edge at 60% of the height and
    // drops to the bottom right corner; filling closes it along the bottom.
    QPainterPath hill(QPointF(0, size.height()));
    hill.cubicTo(size.width() * 0.3, size.height() * 0.45, size.width() * 0.6, size.height() * 0.9, size.width(),
                 size.height() * 0.6);
    hill.lineTo(size.width(), size.height());
    p.fillPath(hill, QColor(50, 110, 70));
    return image;
}

// Every image is cached at once, except item 66, which is still loading (its small thumbnail stands in), and item
// 99, which cannot be loaded.
PanelPreviewHandlers handlers() {
    // Only the image source is filled in. The callbacks for revealing, switching to the original
    // and closing keep their defaults, as nobody clicks in a shot.
    PanelPreviewHandlers h;
    h.images.cached = [](qint64 id, int px) -> std::optional<QImage> {
        // Item 66 answers at 96 pixels and at no other size, which gives a view a small picture
        // while the large one is missing.
        if (id == 99 || (id == 66 && px != 96))
            return std::nullopt;
        // The 96 pixel test comes first, so portrait item 12 also gets a 96 × 54 thumbnail. At
        // other sizes item 12 is a fixed 675 × 900, and the rest are 16:9: a request for 640 gives
        // 640 × 360.
        return picture(px == 96 ? QSize(96, 54) : id == 12 ? QSize(900 * 3 / 4, 900) : QSize(px, px * 9 / 16));
    };
    // Item 99 fails at once, within the call. For any other item the completion is dropped
    // unanswered, which keeps item 66 in its loading state for as long as the shot takes.
    h.images.load = [](qint64 id, int, QObject*, PanelImageSource::Completion completion) {
        if (id == 99)
            completion(std::nullopt);
    };
    return h;
}

// The ranges mark what was removed, counted in the original with the end left out. 0 to 19 is
// "[09:41] Ana Lopes: ", 65 to 81 is "utm_source=chat&", and 86 to 105 is the second line's time
// and name, as the line break sits at 85. A change to the original text means counting them again.
PanelCleanedPreview cleaned() {
    const QString original = "[09:41] Ana Lopes: the deploy is done, see https://example.com/r?utm_source=chat&id=7\n"
                             "[09:42] Ana Lopes: ping me if anything breaks";
    return {"the deploy is done, see https://example.com/r?id=7\nping me if anything breaks",
            original,
            {{0, 19}, {65, 81}, {86, 105}},
            "Cleaned · 2 timestamps removed, sender names removed, tracking codes removed"};
}

// The masked text is given in both states; only the presence of the clear value tells a revealed
// secret from a hidden one.
PanelSecretPreview secret(bool revealed) {
    return {"GitHub token", "ghp_••••••••••••••••",
            revealed ? std::optional<QString>("ghp_4f9a2cB7d1E0aa93kLq0Zx81") : std::nullopt,
            "Pastes as [REDACTED:github_token] in protected apps."};
}

// Forty repeats make the text far taller than either host, so the shots show how a view cuts or
// scrolls it.
const QString kLong = QString("Release notes for 4.2: the panel opens faster, search keeps its place, and images "
                              "preview without waiting. ")
                          .repeated(40);

// The defaults let a case name only what it needs. Preview and tray are independent: either may be
// missing, and a case with both shows how they share the column.
struct Case {
    QString name;
    std::optional<PanelPreview> preview = std::nullopt;
    std::optional<PanelTray> tray = std::nullopt;
    bool showsOriginal = false;
};

// Each case's name becomes part of its shot's name, so names have to stay unique within this list.
// Item ids in the image cases pick the behaviour set up in the handlers: 5 is ready, 12 is
// portrait, 66 keeps loading and 99 fails.
QList<Case> columnCases() {
    using E = PanelTray::Entry;
    const PanelTray two{"Pasting 2 clips into Notes",
                        {{1, 1, E::Text{"Meeting notes for Tuesd"}, "1, Meeting notes"},
                         {2, 2, E::Text{"git commit --amend"}, "2, git commit --amend"}},
                        0,
                        {}};
    // Six entries are listed and the 3 after them accounts for the rest of the nine clips in the
    // title; keep the sum right when adding an entry. The entries cover each thumbnail kind except
    // text, which the smaller tray has.
    const PanelTray nine{"Pasting 9 clips into a very long application name that does not fit",
                         {{1, 1, E::Image{5}, "1, Image 1920 × 1080"},
                          {2, 2, E::Symbol{"lock"}, "2, Sensitive, API key"},
                          {3, 3, E::Swatch{"#FF8000"}, "3, #FF8000"},
                          {4, 4, E::Symbol{"doc"}, "4, report.pdf"},
                          {5, 5, E::Symbol{"link"}, "5, https://example.com"},
                          {6, 6, E::Image{66}, "6, Image"}},
                         3,
                         {"Images and files are pasted one after another"}};
    // Shared by the two cases that put a text preview and a tray together.
    const QList<QString> textMeta{"Terminal · 2 min ago", "Copied 3 times · 4,800 characters"};
    return {
        {"text", PanelPreview{PanelPreview::Text{"Meeting notes for Tuesday\n\n- budget review\n- hiring plan\n"
                                                 "- the offsite in May, with a line long enough to wrap in the column",
                                                 false},
                              {"Notes · 2 min ago", "Copied once · 118 characters"}}},
        {"text-code", PanelPreview{PanelPreview::Text{"git commit --amend --no-edit && git push --force-with-lease "
                                                      "origin feature/preview-column",
                                                      true},
                                   {"Terminal · Just now", "Copied 3 times · 89 characters"}}},
        {"text-long-with-tray", PanelPreview{PanelPreview::Text{kLong, false}, textMeta}, two},
        {"link", PanelPreview{PanelPreview::Link{"https://example.com/articles/2026/12/a-very-long-path-without-any-"
                                                 "spaces?ref=newsletter&section=tech"},
                              {"Firefox · Yesterday, 09:41", "Copied once · 98 characters"}}},
        {"image",
         PanelPreview{PanelPreview::Image{5, 1920, 1080},
                      {"Screenshot · 2 min ago", "1920 × 1080 · 2.4 MB", "Text found: “Quarterly report, draft 3”"}}},
        {"image-portrait",
         PanelPreview{PanelPreview::Image{12, 1200, 1600}, {"Photos · Today, 08:15", "1200 × 1600 · 1.1 MB"}}},
        {"image-loading",
         PanelPreview{PanelPreview::Image{66, 3840, 2160}, {"Screenshot · Just now", "3840 × 2160 · 9.1 MB"}}},
        {"image-unavailable", PanelPreview{PanelPreview::Image{99, 0, 0}, {"Screenshot · Just now", "2.4 MB"}}},
        {"file", PanelPreview{PanelPreview::File{"Quarterly report (final, v3).pdf",
                                                 "/home/ana/Documents/Reports/2026/Quarterly report (final, v3).pdf"},
                              {"Files · 5 min ago", "2.4 MB"}}},
        {"file-no-path", PanelPreview{PanelPreview::File{"report.pdf", ""}, {"Files · 5 min ago", "120 KB"}}},
        {"colour", PanelPreview{PanelPreview::Color{"#FF8000"}, {"Figma · Just now", "rgb(255, 128, 0)"}}},
        {"colour-unparsable", PanelPreview{PanelPreview::Color{"teal-ish"}, {"Figma · Just now", "teal-ish"}}},
        {"secret-masked",
         PanelPreview{PanelPreview::Content{secret(false)}, {"1Password · Just now", "Forgotten in 9 minutes"}}},
        {"secret-revealed",
         PanelPreview{PanelPreview::Content{secret(true)}, {"1Password · Just now", "Forgotten in 9 minutes"}}},
        {"cleaned", PanelPreview{PanelPreview::Content{cleaned()},
                                 {"Slack · 1 min ago", "Cleaned · 2 timestamps removed, sender names removed, tracking "
                                                       "codes removed"}}},
        {"cleaned-original",
         PanelPreview{PanelPreview::Content{cleaned()}, {"Slack · 1 min ago", "Cleaned · 2 timestamps removed"}},
         std::nullopt, true},
        {"paste-stack",
         PanelPreview{PanelPreview::Text{"Second clip of the stack", false}, {"Next to paste · 2 of 5"}}},
        {"tray-only", std::nullopt, two},
        {"tray-nine-with-preview", PanelPreview{PanelPreview::Text{"Meeting notes for Tuesday", false}, textMeta},
         nine},
    };
}

// The panel's surface behind the content; for Quick Look with stand-in rows, so that the scrim can be judged.
class PanelStandIn final : public QWidget {
public:
    explicit PanelStandIn(bool rows) : rows_(rows) {}

protected:
    // The colours are looked up at each paint and not stored, so the widget holds no colour from
    // an earlier appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), BelorColors::surfaceSecondary().resolved());
        p.setPen(BelorColors::text().resolved());
        // The flag is part of the loop condition, so without rows only the background is painted.
        // Rows are 28 pixels high from 56 down; the twelfth ends at 392, inside the 440 pixel
        // Quick Look host.
        for (int i = 0; rows_ && i < 12; ++i)
            p.drawText(QRect(16, 56 + i * 28, 280, 28), Qt::AlignVCenter, QString("Row %1 of the list").arg(i + 1));
    }

private:
    bool rows_;
};

} // namespace

int main(int argc, char** argv) {
    return runShots(argc, argv, QStringLiteral("preview"), [](ShotWriter& out) {
        for (const Case& c : columnCases()) {
            // The host must be declared before the view it parents. Locals are destroyed in
            // reverse order, so the view leaves its parent first; the other way round the host
            // would delete an object that lives on the stack.
            PanelStandIn host(false);
            host.resize(340, 352);
            PanelPreviewView column(handlers(), &host);
            column.setCleanedShowsOriginal(c.showsOriginal);
            // Set even when the case has no preview, which is how the tray-only shot reaches the
            // view with an empty one.
            column.setPreview(c.preview);
            column.setTray(c.tray);
            // No layout manages the host, so the column has to be given the host's full area by
            // hand.
            column.setGeometry(host.rect());
            out.shoot(host, "column-" + c.name, 2);
        }
        // Quick Look takes its title apart from the preview. The last entry leaves out both, for a
        // panel with no item under the cursor.
        const struct {
            QString name;
            std::optional<QString> title;
            std::optional<PanelPreview> preview;
            bool showsOriginal;
        } looks[] = {
            {"text-scrolls", "Release notes for 4.2",
             PanelPreview{PanelPreview::Text{kLong, false}, {"Notes · 2 min ago", "Copied once · 4,800 characters"}},
             false},
            {"image", "Quarterly report, draft 3",
             PanelPreview{PanelPreview::Image{5, 1920, 1080}, {"Screenshot · 2 min ago", "1920 × 1080 · 2.4 MB"}},
             false},
            {"image-loading", "Image",
             PanelPreview{PanelPreview::Image{66, 3840, 2160}, {"Screenshot · Just now", "3840 × 2160 · 9.1 MB"}},
             false},
            {"secret-revealed", "ghp_••••••••••••••••",
             PanelPreview{PanelPreview::Content{secret(true)}, {"1Password · Just now", "Forgotten in 9 minutes"}},
             false},
            {"cleaned-original", "[09:41] Ana Lopes: the deploy is done",
             PanelPreview{PanelPreview::Content{cleaned()}, {"Slack · 1 min ago", "Cleaned · 2 timestamps removed"}},
             true},
            {"file", "Quarterly report (final, v3).pdf",
             PanelPreview{PanelPreview::File{"Quarterly report (final, v3).pdf", "/home/ana/Documents/report.pdf"},
                          {"Files · 5 min ago", "2.4 MB"}},
             false},
            {"colour", "#FF8000", PanelPreview{PanelPreview::Color{"#FF8000"}, {"Figma · Just now", "#FF8000"}}, false},
            {"no-cursor-item", std::nullopt, std::nullopt, false},
        };
        for (const auto& l : looks) {
            // Rows are switched on here, and the same declaration order as for the column keeps
            // the view from being deleted by its parent.
            PanelStandIn host(true);
            host.resize(640, 440);
            PanelQuickLookView quickLook(handlers(), &host);
            quickLook.setCleanedShowsOriginal(l.showsOriginal);
            // Title and preview go in together, so the view is never given the title of one item
            // with the content of another.
            quickLook.setItem(l.title, l.preview);
            out.shoot(host, "quicklook-" + l.name, 2);
        }
    });
}
