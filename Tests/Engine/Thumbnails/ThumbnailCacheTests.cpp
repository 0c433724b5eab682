/*
 * Drives the thumbnail cache with pictures built in memory, so no image files are needed. The
 * cases paint an image with landscape(), turn it into PNG or JPEG bytes with encode(), and pass
 * those bytes to a cache through a loader callback or straight to the static makeThumbnail().
 * Tests that need a cache build their own, so no entries carry over from one to the next.
 */
#include "Engine/Storage/ThumbnailCache.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

using vimo::ThumbnailCache;

namespace {

// The buffer writes straight into the returned array. An orientation of 0 leaves the
// transformation unset; other values are QImageIOHandler transformation flags.
QByteArray encode(const QImage& image, const char* format, int orientation = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (orientation)
        writer.setTransformation(QImageIOHandler::Transformations(orientation));
    writer.write(image);
    return bytes;
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // The cast stops sign extension: where char is signed, a byte such as 0x89 would otherwise
        // also flip the upper 24 bits.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QImage landscape(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red); // left half red, so orientation shows
    return image;
}

} // namespace

TEST(ThumbnailCacheTest, SecondRequestIsServedFromTheCacheWithoutLoading) {
    ThumbnailCache cache(16 * 1024 * 1024);
    const QByteArray png = encode(landscape(400, 200), "png");
    int loads = 0;
    auto loader = [&]() -> std::optional<QByteArray> {
        ++loads;
        return png;
    };
    const auto first = cache.thumbnail(7, 64, loader);
    ASSERT_TRUE(first);
    // The longer side is scaled to 64 and the 2:1 shape is kept, so 400x200 becomes 64x32.
    EXPECT_EQ(first->size(), QSize(64, 32));
    const auto second = cache.thumbnail(7, 64, loader);
    ASSERT_TRUE(second);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.cachedThumbnail(7, 64));
}

TEST(ThumbnailCacheTest, NothingIsStoredForMissingOrInvalidData) {
    ThumbnailCache cache(16 * 1024 * 1024);
    EXPECT_FALSE(cache.thumbnail(1, 64, [] { return std::optional<QByteArray>(); }));
    EXPECT_FALSE(cache.thumbnail(1, 64, [] { return std::optional<QByteArray>("not an image"); }));
    EXPECT_FALSE(cache.cachedThumbnail(1, 64));
    // A later call with good data still works: the failure was not cached.
    const QByteArray png = encode(landscape(10, 10), "png");
    EXPECT_TRUE(cache.thumbnail(1, 64, [&] { return std::optional<QByteArray>(png); }));
}

TEST(ThumbnailCacheTest, RemovingAnItemRemovesEverySize) {
    ThumbnailCache cache(16 * 1024 * 1024);
    const QByteArray png = encode(landscape(600, 300), "png");
    auto loader = [&] { return std::optional<QByteArray>(png); };
    ASSERT_TRUE(cache.thumbnail(7, 64, loader));
    ASSERT_TRUE(cache.thumbnail(7, 256, loader));
    ASSERT_TRUE(cache.thumbnail(8, 64, loader));
    cache.removeThumbnail(7);
    EXPECT_FALSE(cache.cachedThumbnail(7, 64));
    EXPECT_FALSE(cache.cachedThumbnail(7, 256));
    // Item 8 shares size 64 with a removed entry, so it shows that removal goes by item and not by
    // size.
    EXPECT_TRUE(cache.cachedThumbnail(8, 64));
}

TEST(ThumbnailCacheTest, OrientationTagGivesAnUprightThumbnail) {
    // A 300x200 landscape JPEG tagged "rotate 90" is a portrait photo.
    const QByteArray jpeg = encode(landscape(300, 200), "jpeg", QImageIOHandler::TransformationRotate90);
    const auto thumb = ThumbnailCache::makeThumbnail(jpeg, 60);
    ASSERT_TRUE(thumb);
    EXPECT_LE(std::max(thumb->width(), thumb->height()), 60);
    // Turned upright, 300x200 becomes 200x300, which fits a limit of 60 as about 40x60. Ignoring
    // the tag would give a wider-than-tall result and fail here.
    EXPECT_GT(thumb->height(), thumb->width());
}

TEST(ThumbnailCacheTest, HostileHeadersAreRefusedNotDecoded) {
    // A PNG header claiming 100000 x 100000 pixels: far past the allocation limit.
    QByteArray png = encode(landscape(4, 4), "png");
    // Writes big-endian, as PNG stores its integers: 100000 is 0x000186A0 and lands as 00 01 86
    // A0.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // Width sits at offset 16 and height at 20. The checksum covers the 4 type bytes and 13 data
    // bytes from offset 12, so it is stored at 12 + 17 = 29 and must be computed after both edits.
    put32(16, 100000);
    put32(20, 100000);
    put32(29, crc32(png.mid(12, 17))); // keep the header chunk valid so only the size is wrong
    EXPECT_FALSE(ThumbnailCache::makeThumbnail(png, 128));
    EXPECT_FALSE(ThumbnailCache::makeThumbnail(QByteArray(), 128));
    // The image is valid here, so the zero size alone must cause the refusal.
    EXPECT_FALSE(ThumbnailCache::makeThumbnail(encode(landscape(4, 4), "png"), 0));
}

TEST(ThumbnailCacheTest, KeysNameItemAndSize) {
    EXPECT_EQ(ThumbnailCache::key(42, 128), "42@128");
}
