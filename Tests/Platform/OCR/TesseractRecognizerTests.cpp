/*
 * Draws known text into in-memory images, encodes them as PNG and checks the three outcomes a
 * caller has to tell apart. Readable lines come back as text, an image without text or bytes that
 * are not an image give an empty result, and a cancelled run or an absent model directory throws.
 */
#include "Platform/Linux/TesseractTextRecognizer.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using vimo::TesseractTextRecognizer;
using vimo::TextRecognitionError;

namespace {
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage textImage(const QStringList& lines) {
    // Each line gets a band of 120 pixels, with 40 to spare: two lines make an image 900 by 280,
    // with baselines at y = 90 and 210.
    QImage image(900, 120 * int(lines.size()) + 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(30, 90 + 120 * i, lines[i]);
    return image;
}
} // namespace

TEST(TesseractRecognizerTest, ReadsTheLinesOfAScreenshotJoinedByLineFeeds) {
    TesseractTextRecognizer recognizer;
    const auto text = recognizer.recognizeText(png(textImage({"Quarterly Report", "Invoice 4711"})), {});
    ASSERT_TRUE(text);
    const QStringList lines = text->split('\n');
    // Must stop the test here, because both elements are indexed below. Only one word per line is
    // compared, so a misread character elsewhere does no harm.
    ASSERT_EQ(lines.size(), 2) << text->toStdString();
    EXPECT_TRUE(lines[0].contains("Quarterly")) << text->toStdString();
    EXPECT_TRUE(lines[1].contains("4711")) << text->toStdString();
}

TEST(TesseractRecognizerTest, BlankImageAndUndecodableBytesHaveNoText) {
    TesseractTextRecognizer recognizer;
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(recognizer.recognizeText(png(blank), {}));
    EXPECT_FALSE(recognizer.recognizeText(QByteArray("definitely not an image"), {}));
}

TEST(TesseractRecognizerTest, CancellationIsAnErrorNotAnEmptyResult) {
    TesseractTextRecognizer recognizer;
    EXPECT_THROW(recognizer.recognizeText(png(textImage({"Cancel me"})), [] { return true; }), TextRecognitionError);
}

TEST(TesseractRecognizerTest, MissingModelIsAnEngineFailure) {
    TesseractTextRecognizer recognizer(QStringLiteral("/nonexistent/tessdata"));
    EXPECT_THROW(recognizer.recognizeText(png(textImage({"Hello"})), {}), TextRecognitionError);
}
