#pragma once

#include "Protocols/TextRecognizing.h"

namespace vimo {

// On-device text recognition with Tesseract 5 ("eng"). One engine per worker thread, created on first use and
// kept for that thread; recognition can be cancelled through the callback.
class TesseractTextRecognizer final : public TextRecognizing {
public:
    // `dataPath` is the tessdata folder; empty means Tesseract's own default.
    explicit TesseractTextRecognizer(QString dataPath = {});

    std::optional<QString> recognizeText(const QByteArray& imageData,
                                         const std::function<bool()>& isCancelled) override;

private:
    QString dataPath_;
};

} // namespace vimo
