#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vimo {

class TextRecognitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Recognises the text of an image. Blocking; call it on a worker thread. Absent: no text found or an image that
// cannot be decoded. Throws TextRecognitionError when the engine fails or `isCancelled` answered yes.
class TextRecognizing {
public:
    virtual ~TextRecognizing() = default;
    virtual std::optional<QString> recognizeText(const QByteArray& imageData,
                                                 const std::function<bool()>& isCancelled) = 0;
};

} // namespace vimo
