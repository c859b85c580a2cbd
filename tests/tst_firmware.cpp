// Tests of the HEX firmware reader: where records land in the application
// image and the information area, and which files are refused.

#include "hexfile.h"
#include "hexreaderthread.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One record line with a correct checksum.
QByteArray record(int type, quint16 address, const QByteArray &data, bool lower = false)
{
    QByteArray raw;
    raw.append(char(data.size()));
    raw.append(char(address >> 8));
    raw.append(char(address & 0xFF));
    raw.append(char(type));
    raw.append(data);
    quint8 sum = 0;
    for (char c : raw)
        sum += quint8(c);
    raw.append(char(quint8(-sum)));
    QByteArray hex = raw.toHex();
    return ":" + (lower ? hex : hex.toUpper()) + "\r\n";
}

QByteArray linear(quint16 upper)
{
    return record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

QByteArray bytesOf(int n, int first)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(first + i));
    return b;
}

const QByteArray End = ":00000001FF\r\n";

HexFile::Error parse(const QByteArray &text, quint32 window, HexFile::Image *image)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return HexFile::read(buffer, window, image);
}

quint32 sum(const QByteArray &b)
{
    quint32 s = 0;
    for (char c : b)
        s += quint8(c);
    return s;
}

} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void informationArea();
    void refused_data();
    void refused();
    void readerThreadReportsOnce();
};

void TestFirmware::placement_data()
{
    QTest::addColumn<quint32>("window");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("image");

    const quint32 r3c = HexFile::AppWindowStartR3C;
    const quint32 r1c = HexFile::AppWindowStartR1C2C;
    const QByteArray a = bytesOf(16, 1);
    const QByteArray b = bytesOf(16, 0x40);

    QTest::newRow("only below the window")
        << r3c << linear(0x0800) + record(0, 0x0000, a) + record(0, 0x3FF0, b) + End
        << QByteArray();
    QTest::newRow("below skipped, at start lands at 0")
        << r3c << linear(0x0800) + record(0, 0x3FF0, a) + record(0, 0x4000, b) + End << b;
    QTest::newRow("single/two-channel window starts lower")
        << r1c << linear(0x0800) + record(0, 0x27F0, a) + record(0, 0x2800, b) + End << b;
    QTest::newRow("three-channel window skips the lower start")
        << r3c << linear(0x0800) + record(0, 0x2800, a) + record(0, 0x4100, b) + End << b;
    QTest::newRow("image starts at the first record")
        << r3c << linear(0x0800) + record(0, 0x4100, a) + record(0, 0x4110, b) + End << a + b;
    QTest::newRow("gap filled with 0xFF")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + record(0, 0x4020, b) + End
        << a + QByteArray(16, '\xFF') + b;
    QTest::newRow("record straddling the window end is kept whole")
        << r3c << linear(0x0800) + record(0, 0xF7F0, bytesOf(32, 7)) + End << bytesOf(32, 7);
    QTest::newRow("start-address records change nothing")
        << r3c
        << linear(0x0800) + record(5, 0, QByteArray::fromHex("08004000"))
               + record(3, 0, QByteArray::fromHex("00001234")) + record(0, 0x4000, a) + End
        << a;
    QTest::newRow("segment address replaces the linear base")
        << r3c
        << linear(0x0800) + record(0, 0x4000, a) + record(2, 0, QByteArray::fromHex("0001"))
               + record(0, 0x4010, b) + End
        << a;
    QTest::newRow("records after the end are not read")
        << r3c << linear(0x0800) + record(0, 0x4000, a) + End + record(0, 0x4010, b) << a;
    QTest::newRow("wrong checksum accepted, lower case, empty lines")
        << r3c
        << linear(0x0800) + QByteArray(":10400000") + a.toHex() + "00\n\n"
               + record(0, 0x4010, b, true) + End
        << a + b;
}

void TestFirmware::placement()
{
    QFETCH(quint32, window);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, image);
    HexFile::Image out;
    QCOMPARE(parse(file, window, &out), HexFile::Error::None);
    QCOMPARE(out.app, image);
    QCOMPARE(out.appSize, quint32(image.size()));
    QCOMPARE(out.checksum, sum(image));
    QCOMPARE(out.info, QByteArray(HexFile::InfoAreaSize, '\xFF'));
}

void TestFirmware::informationArea()
{
    HexFile::Image out;
    const QByteArray file = linear(0x0800) + record(0, 0xF800 + 64, bytesOf(4, 9))
                            + record(0, 0xF800 + 2046, bytesOf(4, 0x60))
                            + linear(0x0801) + record(0, 0x0000, bytesOf(4, 0x70)) + End;
    QCOMPARE(parse(file, HexFile::AppWindowStartR3C, &out), HexFile::Error::None);
    QCOMPARE(out.appSize, 0u);
    QByteArray expected(HexFile::InfoAreaSize, '\xFF');
    expected.replace(64, 4, bytesOf(4, 9));
    expected.replace(2046, 2, bytesOf(2, 0x60)); // the rest falls past the area
    QCOMPARE(out.info, expected);
}

void TestFirmware::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("error");
    using E = HexFile::Error;
    QTest::newRow("bad digit") << QByteArray(":10400000G0\r\n") + End << int(E::BadRecord);
    QTest::newRow("short data record")
        << linear(0x0800) + ":10400000010203\r\n" + End << int(E::BadRecord);
    QTest::newRow("short linear record") << QByteArray(":0100000408F3\r\n") + End
                                         << int(E::BadRecord);
    QTest::newRow("no end record") << linear(0x0800) + record(0, 0x4000, bytesOf(4, 1))
                                   << int(E::NoEndRecord);
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\0\0\0\x01\x02", 9) << int(E::NotText);
    QTest::newRow("overlong line") << ":" + QByteArray(5000, '0') + "\n" + End
                                   << int(E::LineTooLong);
}

void TestFirmware::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, error);
    HexFile::Image out;
    QCOMPARE(int(parse(file, HexFile::AppWindowStartR3C, &out)), error);
}

void TestFirmware::readerThreadReportsOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("app.hex");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(linear(0x0800) + record(0, 0x2800, bytesOf(16, 3)) + End);
    f.close();

    threadReadHexFile reader(path, HexFile::AppWindowStartR1C2C);
    QSignalSpy spy(&reader, &threadReadHexFile::sigReadResult);
    reader.start();
    QVERIFY(reader.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
    QCOMPARE(reader.FlashAppSize, 16u);
    QCOMPARE(reader.FlashApp, bytesOf(16, 3));
    QCOMPARE(reader.FlashData.size(), HexFile::InfoAreaSize);

    threadReadHexFile missing(dir.filePath("none.hex"), HexFile::AppWindowStartR3C);
    QSignalSpy spy2(&missing, &threadReadHexFile::sigReadResult);
    missing.start();
    QVERIFY(missing.wait(5000));
    QCOMPARE(spy2.count(), 1);
    QCOMPARE(spy2.first().first().toBool(), false);
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
