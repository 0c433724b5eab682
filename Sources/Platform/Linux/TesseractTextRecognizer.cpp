/*
 * Turns encoded image bytes into lines of text: decodes them to greyscale, hands the pixels to the
 * calling thread's engine, recognises under a cancel callback and walks the result line by line.
 * Undecodable images and images without text return nothing, while an engine that cannot load, a
 * failed run and a cancellation throw TextRecognitionError. The engine outlives the call; Clear
 * drops the page's data once recognition has ended but keeps the loaded model for the next image.
 */
#include "Platform/Linux/TesseractTextRecognizer.h"

#include "Core/Unicode.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace vimo {

namespace {

// Images larger than this many pixels on a side are scaled down first: recognition time grows with the area and
// screen text stays legible well below it.
constexpr int kMaxSide = 4096;
constexpr int kAllocationLimitMB = 512;

struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString dataPath;
    bool ok = false;
};

Engine& engineForThisThread(const QString& dataPath) {
    thread_local Engine engine;
    // A different data path replaces this thread's engine. A failed Init is remembered in ok and
    // not tried again for the same path.
    if (!engine.api || engine.dataPath != dataPath) {
        engine.api = std::make_unique<tesseract::TessBaseAPI>();
        engine.dataPath = dataPath;
        const QByteArray path = dataPath.toLocal8Bit();
        engine.ok = engine.api->Init(path.isEmpty() ? nullptr : path.constData(), "eng", tesseract::OEM_LSTM_ONLY) == 0;
        if (engine.ok)
            engine.api->SetPageSegMode(tesseract::PSM_AUTO);
    }
    return engine;
}

std::optional<QImage> decode(const QByteArray& data) {
    // The limit is static in Qt and so holds for every QImageReader in the process; an image that
    // needs more memory fails to decode.
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An image of 8192 x 2048 is read as 4096 x 1024. When the format cannot tell its size
    // beforehand, the image is read unscaled.
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // One byte per pixel, as the SetImage call expects; rows may carry padding, which is why
    // bytesPerLine is passed along with the width.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

struct CancelContext {
    const std::function<bool()>* isCancelled;
};

bool cancelCallback(void* cancelThis, int) {
    auto* ctx = static_cast<CancelContext*>(cancelThis);
    // True stops the recognition. A null pointer or an empty function means the run cannot be
    // cancelled.
    return ctx->isCancelled && *ctx->isCancelled && (*ctx->isCancelled)();
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString dataPath) : dataPath_(std::move(dataPath)) {}

std::optional<QString> TesseractTextRecognizer::recognizeText(const QByteArray& imageData,
                                                              const std::function<bool()>& isCancelled) {
    const std::optional<QImage> image = decode(imageData);
    if (!image)
        return std::nullopt; // not an image we can read: nothing to find
    Engine& engine = engineForThisThread(dataPath_);
    if (!engine.ok)
        throw TextRecognitionError("the recognition engine could not load its English model");

    tesseract::TessBaseAPI& api = *engine.api;
    api.SetImage(image->constBits(), image->width(), image->height(), 1, int(image->bytesPerLine()));
    // Clipboard images are mostly screenshots; saying so spares the engine its own guess (and its log line).
    api.SetSourceResolution(96);
    // The context and the monitor can live on the stack because Recognize returns only when it is
    // done with them.
    CancelContext ctx{&isCancelled};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelCallback;
    monitor.cancel_this = &ctx;
    const int rc = api.Recognize(&monitor);
    // Asked before looking at rc, so a cancelled run is reported as cancelled whatever code
    // Recognize returned.
    if (isCancelled && isCancelled()) {
        api.Clear();
        throw TextRecognitionError("recognition was cancelled");
    }
    if (rc != 0) {
        api.Clear();
        throw TextRecognitionError("the recognition engine failed");
    }

    // One line per recognised text line, joined by line feeds.
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // The caller owns this array and must free it with delete[]. On null, continue jumps
            // to the loop condition, so the iterator still advances.
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8)
                continue;
            QString line = QString::fromUtf8(utf8.get());
            while (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            if (!unicode::trimmedWhitespaceAndNewlines(line).isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    const QString joined = lines.join(QLatin1Char('\n'));
    if (unicode::trimmedWhitespaceAndNewlines(joined).isEmpty())
        return std::nullopt;
    return joined;
}

} // namespace vimo
