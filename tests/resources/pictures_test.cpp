/*
 * Checks the logo bitmap and the icon files in two ways: header fields are read from the raw
 * bytes, and pixels are compared after Qt has decoded the picture. The raw reads go through
 * contents() and field(), since decoding hides how a file is stored; the pixel tests load a QImage
 * and gather the bounds of a colour in an Extent. The tests share no state and can run in any
 * order, but a slot ending in _data supplies the rows for the slot of the same name without that
 * ending.
 */
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QtEndian>
#include <set>

namespace {

// PELMAROK_RESOURCES_DIR has to be a string literal set by the build, because it is joined to the
// slash at compile time.
QString resource(const char* name) {
    return QStringLiteral(PELMAROK_RESOURCES_DIR "/") + name;
}

QByteArray contents(const char* name) {
    QFile file(resource(name));
    // qFatal ends the whole run, so no test goes on to read fields from a file that could not be
    // opened.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    return file.readAll();
}

// Reads a little-endian number, the byte order of BMP and ICO, whatever the host's own order or
// the offset's alignment. The caller must keep offset + sizeof(T) within the bytes.
template <typename T> T field(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Where the pixels of one colour lie.
struct Extent {
    // The bounds start inverted, so the first point added sets all four. A colour that never
    // occurs keeps right and bottom at -1 and so fails the comparison with the expected bounds.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, count = 0;
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        ++count;
    }
};

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void logoIsAnUncompressed24BitBitmapAt96Dpi() {
        const QByteArray bmp = contents("logo.bmp");
        QCOMPARE(bmp.left(2), "BM");
        // The size in the header must match the real length, so a truncated or padded file fails
        // here.
        QCOMPARE(field<quint32>(bmp, 2), quint32(bmp.size()));
        QCOMPARE(field<qint32>(bmp, 18), 308);
        // A positive height means rows stored from the bottom up; a top-down bitmap would hold
        // -46.
        QCOMPARE(field<qint32>(bmp, 22), 46);
        QCOMPARE(field<quint16>(bmp, 28), 24);
        QCOMPARE(field<quint32>(bmp, 30), 0u);
        // 3780 pixels per metre × 0.0254 metres per inch gives 96.01, which is 96 dpi.
        QCOMPARE(field<qint32>(bmp, 38), 3780); // pixels per metre
        QCOMPARE(field<qint32>(bmp, 42), 3780);
    }

    void logoHoldsTheWordmarkAndItsStripes() {
        const QImage logo(resource("logo.bmp"));
        QCOMPARE(logo.size(), QSize(308, 46));
        Extent black, red, blue;
        int others = 0;
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x) {
                // pixel() returns alpha in the top byte, 0xFF for an opaque pixel; the mask leaves
                // plain RGB to compare.
                const QRgb pixel = logo.pixel(x, y) & 0xFFFFFF;
                if (pixel == 0x000000)
                    black.add(x, y);
                else if (pixel == 0xFF0000)
                    red.add(x, y);
                else if (pixel == 0x0000FF)
                    blue.add(x, y);
                else if (pixel != 0xFFFFFF)
                    ++others;
            }
        // A single blended shade, as smoothing or lossy compression would leave, fails here.
        QCOMPARE(others, 0);
        QCOMPARE(std::make_tuple(black.left, black.right, black.top, black.bottom),
                 std::make_tuple(33, 265, 7, 43));
        QCOMPARE(std::make_tuple(red.left, red.right, red.top, red.bottom),
                 std::make_tuple(46, 307, 2, 6));
        QCOMPARE(std::make_tuple(blue.left, blue.right, blue.top, blue.bottom),
                 std::make_tuple(3, 167, 39, 43));

        const auto isRed = [&](int x, int y) { return (logo.pixel(x, y) & 0xFFFFFF) == 0xFF0000; };
        const auto isBlue = [&](int x, int y) { return (logo.pixel(x, y) & 0xFFFFFF) == 0x0000FF; };
        for (int y = 2; y <= 6; ++y) {
            for (int x = 46; x < 200; ++x)
                QVERIFY2(isRed(x, y),
                         qPrintable(QString("red stripe broken at %1,%2").arg(x).arg(y)));
            int gaps = 0;
            // Of these 18 columns, 1 to 17 must not be red: neither a solid end nor a missing one
            // passes.
            for (int x = 290; x < 308; ++x)
                gaps += isRed(x, y) ? 0 : 1;
            QVERIFY2(gaps > 0 && gaps < 18, "the red stripe's right end is dotted");
        }
        for (int y = 39; y <= 43; ++y) {
            int gaps = 0;
            for (int x = 3; x < 20; ++x)
                gaps += isBlue(x, y) ? 0 : 1;
            QVERIFY2(gaps > 0 && gaps < 17, "the blue stripe's left end is dotted");
        }
        // Row 41 lies within the blue stripe's rows 39 to 43, so black pixels there belong to
        // letters drawn over it.
        int lettersInStripe = 0;
        for (int x = 33; x <= 167; ++x)
            lettersInStripe += (logo.pixel(x, 41) & 0xFFFFFF) == 0 ? 1 : 0;
        QVERIFY2(lettersInStripe > 20, "the letters reach into the blue stripe");
    }

    void iconIsABlackCardWithWhiteLettering_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << "icons/pelmarok-32.png";
        QTest::newRow("ico") << "pelmarok.ico";
    }

    // Crisp at every size: only black, white and transparent; lettering from 32 pixels up.
    void iconIsDrawnAtEverySize_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void iconIsDrawnAtEverySize() {
        QFETCH(int, size);
        const QImage png(resource(qPrintable(QString("icons/pelmarok-%1.png").arg(size))));
        QCOMPARE(png.size(), QSize(size, size));
        QImageReader ico(resource("pelmarok.ico"));
        QImage fromIco;
        // Stops at the first image of the wanted size. If there is none, the last one read remains
        // and the size comparison below fails.
        for (int i = 0; i < ico.imageCount() && fromIco.size() != png.size(); ++i) {
            ico.jumpToImage(i);
            fromIco = ico.read();
        }
        QCOMPARE(fromIco.size(), png.size());
        std::set<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = png.pixel(x, y);
                // Fully transparent pixels count as 0 whatever colour they carry, as that colour
                // is invisible and may differ between the two files. A half-transparent pixel
                // keeps its value and fails the set comparison.
                colours.insert(qAlpha(pixel) == 0 ? 0 : pixel);
                QCOMPARE(qAlpha(fromIco.pixel(x, y)) == 0 ? 0 : fromIco.pixel(x, y),
                         qAlpha(pixel) == 0 ? 0 : pixel);
            }
        // The sets must be equal, so white is forbidden at 16 and 24 and required from 32 up.
        const std::set<QRgb> expected =
            size < 32 ? std::set<QRgb>{0, 0xFF000000} : std::set<QRgb>{0, 0xFF000000, 0xFFFFFFFF};
        QCOMPARE(colours, expected);
        // The card's corners in proportion: transparent top left, black bottom left.
        QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
        // The point (3, 28) of the 32 pixel design, scaled with integer division: (1, 14) at 16,
        // (2, 21) at 24, (24, 224) at 256.
        QCOMPARE(png.pixel(size * 3 / 32, size * 28 / 32), 0xFF000000);
    }

    void iconIsABlackCardWithWhiteLettering() {
        QFETCH(QString, file);
        // For the ico, QImage loads the first image, which iconFileHas16Colours requires to be the
        // 32 pixel one.
        const QImage icon(resource(file.toUtf8().constData()));
        QCOMPARE(icon.size(), QSize(32, 32));
        Extent card, letters;
        std::set<QRgb> colours;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb pixel = icon.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                colours.insert(pixel);
                card.add(x, y);
                if ((pixel & 0xFFFFFF) == 0xFFFFFF)
                    letters.add(x, y);
            }
        QCOMPARE(colours, (std::set<QRgb>{0xFF000000, 0xFFFFFFFF}));
        QCOMPARE(std::make_tuple(card.left, card.right, card.top, card.bottom),
                 std::make_tuple(2, 28, 3, 29));
        // The cut corner: the right edge steps out at rows 9 and 11.
        QCOMPARE(qAlpha(icon.pixel(26, 8)), 0);
        QCOMPARE(qAlpha(icon.pixel(26, 9)), 255);
        QCOMPARE(qAlpha(icon.pixel(28, 10)), 0);
        QCOMPARE(qAlpha(icon.pixel(28, 11)), 255);
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QVERIFY(letters.top == 8 && letters.bottom == 25);
        // No white in rows 15 to 18 splits the lettering into two lines, rows 8 to 14 and 19 to
        // 25.
        for (int y = 15; y < 19; ++y)
            for (int x = 0; x < 32; ++x)
                QVERIFY(icon.pixel(x, y) != 0xFFFFFFFF);
    }

    void iconFileHas16Colours() {
        const QByteArray ico = contents("pelmarok.ico");
        QCOMPARE(field<quint16>(ico, 2), 1); // an icon
        QCOMPARE(field<quint16>(ico, 4), 7); // seven sizes, the design's own first
        QList<int> sizes;
        for (int entry = 0; entry < 7; ++entry) {
            // The directory entries follow a 6-byte header and take 16 bytes each, so entry 1
            // starts at 22.
            const int at = 6 + 16 * entry;
            // A size is stored in one byte, where 0 stands for 256. The cast matters because a
            // signed char would read 128 as -128.
            sizes << (quint8(ico[at]) == 0 ? 256 : quint8(ico[at]));
            QCOMPARE(quint8(ico[at + 1]), quint8(ico[at]));
            QCOMPARE(quint8(ico[at + 2]), 16);
            // Bytes 12 to 15 of an entry give the image's offset in the file; its bitmap header
            // holds the bit depth 14 bytes in.
            const auto image = static_cast<int>(field<quint32>(ico, at + 12));
            QCOMPARE(field<quint16>(ico, image + 14), 4); // bits per pixel
        }
        QCOMPARE(sizes, (QList<int>{32, 16, 24, 48, 64, 128, 256}));
    }
};

// Supplies main(), which runs the private slots. The Q_OBJECT class is declared in a .cpp, so its
// moc output has to be included after it.
QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
