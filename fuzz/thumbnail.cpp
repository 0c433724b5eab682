// Image clips are decoded for their thumbnails from whatever bytes another program copied. Decoding stays within
// the allocation limit (an image that claims huge sides is refused, not allocated) and the thumbnail is never
// larger than asked for.
//
// Input: one byte choosing the size, then the image file's bytes.
#include "Engine/Storage/ThumbnailCache.h"
#include "FuzzSupport.h"

#include <QImage>

using namespace vimo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const int sizes[] = {1, 16, 64, 128, 512};
    const int maxPixelSize = sizes[data[0] % 5];
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const std::optional<QImage> image = ThumbnailCache::makeThumbnail(bytes, maxPixelSize);
    if (!image)
        return 0;
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(std::max(image->width(), image->height()) <= maxPixelSize);
    return 0;
}
