// The panel's list: a reload of 200 rows (30 of them images with cached thumbnails) and a cursor move, each with
// the repaint that follows, offscreen. The keystroke budget of the whole panel is 16 ms.
#include "../../Tests/Views/Panel/Widgets/PanelWidgetFixture.h"
#include "Views/Panel/Widgets/PanelListView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace vimo;
using namespace vimo::test;

namespace {

ThumbnailCache& cache() {
    static ThumbnailCache c(16'777'216);
    return c;
}

// 200 result rows from item `first` on, every seventh an image, each title with a highlighted word.
QList<PanelSection> results(qint64 first) {
    PanelSection s{PanelSectionKind::results, QStringLiteral("200 results"), {}};
    for (int i = 0; i < 200; ++i) {
        const qint64 id = first + i;
        ClipItem item = i % 7 == 0 ? imageClip(id, QStringLiteral("Quarterly report page ") + QString::number(i))
                                   : clip(id, ClipKind::text,
                                          QStringLiteral("git commit --amend report number ") + QString::number(i));
        s.rows.append(row(item, i, {{4, 10}}));
        if (i % 7 == 0)
            cache().thumbnail(id, PanelSmallThumbnail::kPixelSize,
                              [] { return pictureBytes(QSize(400, 300), Qt::darkCyan, Qt::yellow); });
    }
    return {s};
}

struct ShownList {
    PanelListView list{&cache(), [](qint64 id, QObject*, std::function<void(std::optional<QImage>)> done) {
                           done(cache().cachedThumbnail(id, PanelSmallThumbnail::kPixelSize));
                       }};
    explicit ShownList(int width) {
        list.resize(width, 360);
        list.show();
        QApplication::processEvents();
    }
};

void BM_ListReload(benchmark::State& state) {
    ShownList shown(int(state.range(0)));
    const QList<PanelSection> a = results(1);
    const QList<PanelSection> b = results(1001); // other items: every row view takes a new row
    bool flip = false;
    for (auto _ : state) {
        shown.list.setSections(flip ? a : b);
        shown.list.setCursor(0);
        shown.list.repaint();
        flip = !flip;
    }
}
BENCHMARK(BM_ListReload)->Arg(300)->Arg(640)->Unit(benchmark::kMillisecond);

void BM_CursorMove(benchmark::State& state) {
    ShownList shown(300);
    shown.list.setSections(results(1));
    int cursor = 0;
    for (auto _ : state) {
        cursor = (cursor + 1) % 200; // walks down the list, scrolling a row at a time past the visible ones
        shown.list.setCursor(cursor);
        shown.list.repaint();
    }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
