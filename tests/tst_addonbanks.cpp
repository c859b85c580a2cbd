// Tests of the add-on window's memory-bank pages: luminaire information
// (bank 1), energy reporting (banks 202, 203) and diagnostics and maintenance
// (banks 205 to 207). The window runs against the simulated gear on virtual
// time; the tests press its buttons and check the bank accesses on the bus,
// the gear's memory, the fields and the status texts.

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankitemthreads.h"
#include "core/addon/bankitems.h"
#include "core/addon/bankthread.h"
#include "core/addon/energybank.h"
#include "core/addon/luminairebank.h"
#include "core/addon/numbertext.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "support/addonwindowrig.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Bytes = QList<int>;

// The callers use this for values of all ones and for the zero padding of the text blocks. A count
// of zero gives an empty list.
Bytes repeated(int count, int byte)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.append(byte);
    return out;
}

// A memory-bank access, with its text "R<bank>:<location>" or
// "W<bank>:<location>=<byte>".
using Access = MemoryAccess;

// The add-on window on virtual time, open from the start, with the bank
// pages' own helpers.
struct BankRig : AddonWindowRig
{
    // The window is opened here, so each test starts with it up. The frame log is emptied
    // afterwards, so whatever the opening put on the bus cannot appear in accesses() or in a
    // test's frame count.
    BankRig()
    {
        openWindow();
        gear->clearFrameLog();
    }

    bool enabled(const QString &button) const { return w<QPushButton>(button)->isEnabled(); }
    // Fields are found by object name. The number rows use a QLineEdit and the two text blocks a
    // QTextEdit, so the line edit is tried first and any other name is taken to be a text edit.
    // The same call therefore serves both kinds of row.
    void setField(const QString &name, const QString &text) const
    {
        if (auto *edit = window->findChild<QLineEdit *>(name))
            edit->setText(text);
        else
            w<QTextEdit>(name)->setPlainText(text);
    }
    // Looks the field up in the same order as setField(), so a value set through one name reads
    // back through the same widget.
    QString field(const QString &name) const
    {
        if (auto *edit = window->findChild<QLineEdit *>(name))
            return edit->text();
        return w<QTextEdit>(name)->toPlainText();
    }
    // The log runs from the opening of the window, so a test that presses twice gets the accesses
    // of both presses. Tests that want one press compare before the second one.
    QStringList accessTexts() const
    {
        QStringList out;
        for (const Access &a : accesses())
            out.append(a.text());
        return out;
    }
};

// The expected bus trace of a block read, in ascending locations: reads(205, 4, 4) gives R205:4,
// R205:5, R205:6 and R205:7. The result compares directly with accessTexts().
QStringList reads(int bank, int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QString("R%1:%2").arg(bank).arg(first + i));
    return out;
}

// Location 2 is the bank's lock byte, and 85 (0x55) opens the bank for writing. A locked bank
// holds 0xFF there, as luminaireByteWrites() checks before its press.
QString unlock(int bank) { return QString("W%1:2=85").arg(bank); }

// "loc=byte" pairs of one bank, after its unlock.
QStringList writes(int bank, const QList<QPair<int, int>> &bytes)
{
    // The unlock always comes first in the expected list, and the bytes follow in the order given.
    // The order is part of what is tested, because the GTIN and the ID are written from their last
    // location down and other values from their first location up.
    QStringList out = {unlock(bank)};
    for (const auto &b : bytes)
        out.append(QString("W%1:%2=%3").arg(bank).arg(b.first).arg(b.second));
    return out;
}

// A WriteMemBank is four frames 0.1 s apart, its WRITE frame and a 0.1-s
// reply poll; a READ likewise is three frames and the poll.
constexpr int WriteSpacingMs = 4 * 100 + 100;
// Three frames have two gaps of 100 ms between them, and the reply poll adds another 100 ms, so
// consecutive reads lie 300 ms apart. A write has four gaps and the poll, which makes 500 ms.
constexpr int ReadSpacingMs = 2 * 100 + 100;
// The extra pause before each access of the rows marked "paced". It stretches the distance between
// reads from 300 to 400 ms and between writes from 500 to 600 ms.
constexpr int PaceMs = 100;

// Both texts are shared by several rows and compared character for character with the status line,
// so a change of wording in the window has to be made here too.
const QString TooLarge = "The value does not fit in 64 bits; nothing was written.";
const QString OutOfByte = "The value should be in range of 0-255; nothing was written.";

} // namespace

using WriteList = QList<QPair<int, int>>;
// QFETCH passes column values through QVariant, so each type of its own needs this declaration,
// and the macro has to stand outside any namespace. The alias is needed because the comma in
// QPair<int, int> would split the macro's argument in two.
Q_DECLARE_METATYPE(WriteList)
Q_DECLARE_METATYPE(NumberText::Entry)
Q_DECLARE_METATYPE(LuminaireBank::TextFit)
using MakeWorker = std::function<BankThread *(UARTSerial &)>;
// A row stores a factory and not a worker, since the link a worker needs exists only once the test
// has built its rig. The factory returns a raw pointer that the caller has to own.
Q_DECLARE_METATYPE(MakeWorker)

class TestAddonBanks : public QObject
{
    Q_OBJECT

private slots:
    // The conversions on their own.
    void decimalEntries_data();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there. A renamed slot has to keep its partner's name in step, or it runs without
    // its rows.
    void decimalEntries();
    void numberTexts_data();
    void numberTexts();
    void textFit_data();
    void textFit();

    // The window against the simulated gear.
    void workerReads_data();
    void workerReads();
    void energyReads_data();
    void energyReads();
    void energyUnits_data();
    void energyUnits();
    void directReads_data();
    void directReads();
    void diagnosticsByteReads_data();
    void diagnosticsByteReads();
    void numberWrites_data();
    void numberWrites();
    void luminaireByteWrites_data();
    void luminaireByteWrites();
    void maintenanceWrites_data();
    void maintenanceWrites();
    void refusedEntries_data();
    void refusedEntries();
    void writeFailures_data();
    void writeFailures();
    void textWrites_data();
    void textWrites();
    void textReads_data();
    void textReads();
    void voltagePressedWhileReading();
    void closeWhileWorkerRuns_data();
    void closeWhileWorkerRuns();
    void rowsBindTheirWidgets();
    void namedWorkersRunTheirRows_data();
    void namedWorkersRunTheirRows();
};

// ---------------------------------------------------------------- conversions

void TestAddonBanks::decimalEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<NumberText::Entry>("entry");
    // Only compared when the entry is Ok. The refused rows carry 0 as a filler, which the test
    // does not look at.
    QTest::addColumn<quint64>("value");
    using E = NumberText::Entry;
    QTest::newRow("plain") << "300" << E::Ok << quint64(300);
    QTest::newRow("leading zeros") << "0000" << E::Ok << quint64(0);
    // The text has 41 digits but the value is 1, so the size limit has to be judged by the value
    // and not by the length of the text.
    QTest::newRow("long run of zeros before a one")
        << QString(40, '0') + "1" << E::Ok << quint64(1);
    QTest::newRow("64-bit maximum") << "18446744073709551615" << E::Ok
                                    << quint64(18446744073709551615ULL);
    // This is 2^64, the smallest number that must be refused. Together with the row before it, it
    // pins the overflow check to the exact limit.
    QTest::newRow("one past 64 bits") << "18446744073709551616" << E::TooLarge << quint64(0);
    QTest::newRow("far past 64 bits") << "99999999999999999999999" << E::TooLarge << quint64(0);
    // A wrong character outweighs the size: the parser has to look at the whole text, even after
    // the number has overflowed, before it may answer TooLarge.
    QTest::newRow("too large and a letter") << "99999999999999999999999x" << E::NotDecimal
                                            << quint64(0);
    // An empty text is refused and not taken as zero, so a cleared number field cannot write zeros
    // into the gear.
    QTest::newRow("empty") << "" << E::NotDecimal << quint64(0);
    QTest::newRow("negative") << "-5" << E::NotDecimal << quint64(0);
    QTest::newRow("plus sign") << "+5" << E::NotDecimal << quint64(0);
    QTest::newRow("blank") << " 5" << E::NotDecimal << quint64(0);
    QTest::newRow("decimal point") << "1.5" << E::NotDecimal << quint64(0);
    // These are Arabic-Indic digits, which QChar::isDigit() accepts as digits. The parser has to
    // compare with '0' to '9' itself to refuse them.
    QTest::newRow("other script's digits") << QString::fromUtf8("\u0661\u0662") << E::NotDecimal
                                           << quint64(0);
}

// Checks the result code and the out parameter together, since the callers depend on both.
void TestAddonBanks::decimalEntries()
{
    QFETCH(QString, text);
    QFETCH(NumberText::Entry, entry);
    QFETCH(quint64, value);
    // A start value that no row parses to. If a refused entry wrote anything to the out parameter,
    // even 0, the last comparison would notice it.
    quint64 parsed = 12345;
    QCOMPARE(NumberText::parseDecimal(text, &parsed), entry);
    QCOMPARE(parsed, entry == NumberText::Entry::Ok ? value : quint64(12345));
}

// The rows fix the format of scaled numbers. A positive exponent appends zeros to the digits. A
// negative one places a decimal point, rounds to three decimals and drops trailing zeros, but
// keeps at least one decimal.
void TestAddonBanks::numberTexts_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<QString>("text");
    QTest::newRow("exponent 0") << quint64(7) << 0 << "7";
    QTest::newRow("exponent 2") << quint64(5) << 2 << "500";
    // Zero stays a single digit. Appending the zeros blindly would give a text of 250 of them.
    QTest::newRow("zero keeps one digit") << quint64(0) << 249 << "0";
    // 249 is the largest exponent tried here, and energyReads_data() has it as a scale byte too.
    // The text has 250 digits, so it has to be built as a string: no integer type holds it, and a
    // double would not keep every digit exact.
    QTest::newRow("exponent 249 exact") << quint64(1) << 249 << "1" + QString(249, '0');
    // The value fits in 64 bits but its product with 10^20 does not, so multiplying before
    // converting to text would overflow.
    QTest::newRow("64-bit value times 10^20")
        << quint64(18446744073709551615ULL) << 20 << "18446744073709551615" + QString(20, '0');
    QTest::newRow("123e-2") << quint64(123) << -2 << "1.23";
    QTest::newRow("905e-1") << quint64(905) << -1 << "90.5";
    // 10 tenths are 1.0: the last zero stays, because a number with a negative exponent always
    // shows a decimal.
    QTest::newRow("10e-1 keeps a decimal") << quint64(10) << -1 << "1.0";
    // 0.000005 rounds to 0.000 at three decimals, and dropping the trailing zeros leaves 0.0.
    QTest::newRow("5e-6 rounds to 0.0") << quint64(5) << -6 << "0.0";
    QTest::newRow("123e-3") << quint64(123) << -3 << "0.123";
    // 1235e-4 is 0.1235, exactly halfway between 0.123 and 0.124, and the half goes up.
    QTest::newRow("half a thousandth rounds up") << quint64(1235) << -4 << "0.124";
    // 0.999999 rounds to 1.000, so the carry has to pass the decimal point into the units.
    // Rounding the decimals on their own would leave 0.1000 or 0.000.
    QTest::newRow("rounding carries into the units") << quint64(999999) << -6 << "1.0";
    // 2^48 - 1 is the largest value of six bytes, the width of the energy values.
    QTest::newRow("48-bit maximum e-1")
        << quint64(281474976710655ULL) << -1 << "28147497671065.5";
    // Beyond double precision: every digit must survive.
    QTest::newRow("64-bit maximum e-3")
        << quint64(18446744073709551615ULL) << -3 << "18446744073709551.615";
    // The rows from here on use the two exponents that the bank pages need most: tenths, as for
    // the supply voltage, and hundredths, as for the power factor.
    QTest::newRow("tenths 231") << quint64(231) << -1 << "23.1";
    QTest::newRow("tenths 230") << quint64(230) << -1 << "23.0";
    QTest::newRow("hundredths 95") << quint64(95) << -2 << "0.95";
    QTest::newRow("hundredths 100") << quint64(100) << -2 << "1.0";
    // The zero after the point has to be filled in: 5 hundredths are 0.05, and not 0.5.
    QTest::newRow("hundredths 5") << quint64(5) << -2 << "0.05";
}

// The comparison is on the full text, so a lost digit, a missing zero or an extra decimal all
// fail.
void TestAddonBanks::numberTexts()
{
    QFETCH(quint64, value);
    QFETCH(int, exponent);
    QFETCH(QString, text);
    QCOMPARE(NumberText::scaled(value, exponent), text);
}

void TestAddonBanks::textFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LuminaireBank::TextFit>("fit");
    using F = LuminaireBank::TextFit;
    // An empty text is valid and clears the block: textWrites_data() has a row in which it is
    // written as 24 zero bytes.
    QTest::newRow("empty") << "" << F::Fits;
    QTest::newRow("24 characters") << QString(24, 'a') << F::Fits;
    // TooLong does not stop the write. As the rows of textWrites_data() show, the window gives a
    // notice and writes the first 24 characters, while NotAscii refuses the entry altogether.
    QTest::newRow("25 characters") << QString(25, 'a') << F::TooLong;
    // The last letter has code 0xDF. It would fit in one byte, so this row separates the ASCII
    // limit of 127 from the limit of a byte.
    QTest::newRow("code above 127") << QString::fromUtf8("Warmwei\u00df") << F::NotAscii;
    // The first character has code 0x20AC, which one byte cannot hold. Cutting it to its low byte
    // would leave 0xAC, another character.
    QTest::newRow("code above 255") << QString::fromUtf8("\u20acuro") << F::NotAscii;
    // Only the 24 characters that are written count.
    QTest::newRow("non-ASCII past the block") << QString(24, 'a') + QString::fromUtf8("\u00e9")
                                              << F::TooLong;
}

// The limit belongs to the item passed in. Here it is the colour block with its 24 bytes, so the
// lengths in the rows are chosen around 24.
void TestAddonBanks::textFit()
{
    QFETCH(QString, text);
    QFETCH(LuminaireBank::TextFit, fit);
    QCOMPARE(LuminaireBank::checkText(text, LuminaireBank::Colour), fit);
}

// ---------------------------------------------------------------- reads

void TestAddonBanks::workerReads_data()
{
    // The rows of the reads that run in a worker thread. The value lies in ascending locations
    // with its most significant byte first, and the test derives the expected number of accesses
    // from the position of a -1.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("first");
    QTest::addColumn<Bytes>("bytes"); // -1: the location does not answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("text");
    // The buttons that go off during the read, normally the row's read and write button together.
    // An empty list means that the pressed button itself has to stay usable.
    QTest::addColumn<QStringList>("disabled");
    // True for the GTIN and the ID, whose reads wait 100 ms before each access.
    QTest::addColumn<bool>("paced");

    const QStringList gtin = {"btnReadLGIN", "btnWriteLGTIN"};
    // The 1 is the second of six bytes, so it counts 256^4 = 4294967296. Arithmetic in 32 bits
    // would show 0 instead.
    QTest::newRow("GTIN 4294967296")
        << "btnReadLGIN" << "lineEditLMGTIN" << 1 << 3 << Bytes{0, 1, 0, 0, 0, 0} << "4294967296"
        << "Read luminaire GTIN..." << "Read luminaire GTIN successfully." << gtin << true;
    // A failed read shows two zeros for each byte of the item, here 12 for six bytes, and none of
    // the bytes already read. The test expects five accesses, to locations 3 to 7, and none to
    // location 8.
    QTest::newRow("GTIN fails at its 5th byte")
        << "btnReadLGIN" << "lineEditLMGTIN" << 1 << 3 << Bytes{0, 0, 1, 0, -1, 0}
        << "000000000000" << "Read luminaire GTIN..." << "Read luminaire GTIN failed." << gtin
        << true;
    // Eight bytes of 255 make 2^64 - 1. The window shows them as an ordinary number and does not
    // treat them as a mark for a missing value.
    QTest::newRow("ID all ones is a number")
        << "btnReadLID" << "lineEditLMID" << 1 << 9 << repeated(8, 255) << "18446744073709551615"
        << "Reading luminaire ID..." << "Read luminaire ID successfully."
        << QStringList{"btnReadLID", "btnWriteLID"} << true;
    // 1 * 256 + 44 = 300.
    QTest::newRow("input power 300")
        << "btnReadNominalInputPower" << "lineEditNominalInputPower" << 1 << 21 << Bytes{1, 44}
        << "300" << "Reading nominal input power ..." << "Read nominal input power successfully."
        << QStringList{"btnReadNominalInputPower", "btnWriteNominalInputPower"} << false;
    // Three bytes: 1 * 65536 + 0 + 0. A value cut to 16 bits would show 0.
    QTest::newRow("light output 65536")
        << "btnReadNominalLightoutput" << "lineEditNominalLightOutput" << 1 << 29
        << Bytes{1, 0, 0} << "65536" << "Reading nominal light output ..."
        << "Read nominal light output successfully."
        << QStringList{"btnReadNominalLightoutput", "btnWriteNominalLightOutput"} << false;
    // The failure text has four zeros for the two bytes, so its length follows the width of the
    // item.
    QTest::newRow("AC minimum fails at its 2nd byte")
        << "btnReadNominalMinAC" << "lineEditMinACMains" << 1 << 25 << Bytes{0, -1} << "0000"
        << "Reading nominal minimum AC mains voltage..."
        << "Read nominal minimum AC mains voltage failed."
        << QStringList{"btnReadNominalMinAC", "btnWriteNominalMinAC"} << false;
    // 0x0FA0 is 4000.
    QTest::newRow("CCT 4000") << "btnReadLCCT" << "lineEditCCT" << 1 << 33 << Bytes{0x0F, 0xA0}
                              << "4000" << "Reading CCT..." << "Read CCT successfully."
                              << QStringList{"btnReadLCCT", "btnWriteLCCT"} << false;
    // 9 * 256 + 2 = 2306 tenths, shown as 230.6.
    QTest::newRow("supply voltage in tenths")
        << "btnReadACVoltage" << "lineEditControlGearAC" << 205 << 11 << Bytes{9, 2} << "230.6"
        << "Reading control gear external supply voltage..."
        << "Read control gear external supply voltage successfully."
        << QStringList{"btnReadACVoltage"} << false;
    // 0x0043CB78 is 67 * 65536 + 52088 = 4443000.
    QTest::newRow("operating time")
        << "btnReadDriverOPTime" << "lineEditControlgearOPTime" << 205 << 4
        << Bytes{0, 0x43, 0xCB, 0x78} << "4443000" << "Reading control gear operating time..."
        << "Read control gear operating time successfully."
        << QStringList{"btnReadDriverOPTime"} << false;
    // The first location already fails, so one access is made, yet the field gets all eight zeros
    // of the four-byte item.
    QTest::newRow("operating time fails at once")
        << "btnReadDriverOPTime" << "lineEditControlgearOPTime" << 205 << 4
        << Bytes{-1, 0, 0, 0} << "00000000" << "Reading control gear operating time..."
        << "Read control gear operating time failed." << QStringList{"btnReadDriverOPTime"}
        << false;
    // 0x0004D2 is 1234. The button's name differs from that of the operating time only by its
    // suffix, so this row also shows that the two are not mixed up.
    QTest::newRow("gear start counter")
        << "btnReadDriverOPTime_2" << "lineEditControlGearStartCounter" << 205 << 8
        << Bytes{0, 4, 0xD2} << "1234" << "Reading control gear start counter..."
        << "Read control gear start counter successfully."
        << QStringList{"btnReadDriverOPTime_2"} << false;
    QTest::newRow("source start counter resettable")
        << "btnReadLStartCounterResettable" << "lineEditLightSourceStartCntReset" << 206 << 4
        << Bytes{1, 0, 0} << "65536" << "Reading light source start counter resettable..."
        << "Read light source start counter resettable successfully."
        << QStringList{"btnReadLStartCounterResettable", "btnWriteLStartCounterResettable"}
        << false;
    // Four bytes of 255 are 4294967295. A signed 32-bit number would show -1.
    QTest::newRow("source on time resettable all ones")
        << "btnReadLOnTimeResettable" << "lineEditLightSourceOnTimeRest" << 206 << 10
        << repeated(4, 255) << "4294967295" << "Reading light source on time resettable..."
        << "Read light source on time resettable successfully."
        << QStringList{"btnReadLOnTimeResettable", "btnWriteLOnTimeResettable"} << false;
    // 1 * 256 + 2 = 258.
    QTest::newRow("source on time")
        << "btnReadLOnTime" << "lineEditLightSourceOnTime" << 206 << 14 << Bytes{0, 0, 1, 2}
        << "258" << "Reading light source on time..." << "Read light source on time successfully."
        << QStringList{"btnReadLOnTime"} << false;
    QTest::newRow("source start counter")
        << "btnReadLStartCounter" << "lineEditLightSourceStartCnt" << 206 << 7 << Bytes{0, 1, 0}
        << "256" << "Reading light source start counter..."
        << "Read light source start counter successfully." << QStringList{"btnReadLStartCounter"}
        << false;
    // These two buttons stay usable during their read.
    QTest::newRow("source voltage in tenths")
        << "btnReadLVoltage" << "lineEditLightSourceVoltage" << 206 << 18 << Bytes{5, 0x8C}
        << "142.0" << "Reading light source voltage..."
        << "Read light source voltage successfully." << QStringList() << false;
    // The failure text is plain zeros, two for each byte. The button has no entry in the disabled
    // list, so it stays usable on the failing path as well.
    QTest::newRow("source current fails")
        << "btnReadLCurrent" << "lineEditLightSourceCurrent" << 206 << 20 << Bytes{4, -1}
        << "0000" << "Reading light source current..." << "Read light source current failed."
        << QStringList() << false;
    // 0xC350 is 50000. It lies above 32767, so the two bytes have to be joined as an unsigned
    // number.
    QTest::newRow("rated starts")
        << "btnReadRatedMedianLStarts" << "lineEditLumiFeatureUsefulLightStart" << 207 << 6
        << Bytes{0xC3, 0x50} << "50000" << "Reading rated median useful light source starts..."
        << "Read rated median useful light source starts successfully."
        << QStringList{"btnReadRatedMedianLStarts", "btnWriteRatedMedianLStarts"} << false;
}

// Follows one read from the press to the result: first the progress text and the buttons that go
// off, then the final text, the shown value and the buttons' return, and last the trace on the bus
// with its timing.
void TestAddonBanks::workerReads()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, bank);
    QFETCH(int, first);
    QFETCH(Bytes, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, progress);
    QFETCH(QString, text);
    QFETCH(QStringList, disabled);
    QFETCH(bool, paced);
    BankRig rig;
    // The gear's memory has to be set before the press, because the worker may start reading at
    // once.
    rig.setBytes(bank, first, bytes);
    // Taken on the virtual clock before the press, so that the pause before the first access can
    // be measured below. Real time plays no part in these checks.
    const qint64 pressed = rig.clock->now();

    rig.click(button);
    QCOMPARE(rig.status(), progress);
    // With an empty list the pressed button must still be enabled, and with a filled one it must
    // be off.
    QCOMPARE(rig.enabled(button), disabled.isEmpty());
    for (const QString &b : disabled)
        QVERIFY2(!rig.enabled(b), qPrintable(b));
    // QTRY_COMPARE keeps the event loop running while it waits. The checks above come straight
    // after the press and use plain comparisons, since they are about the state before the result.
    QTRY_COMPARE(rig.status(), text);
    QCOMPARE(rig.field(field), shown);
    QVERIFY(rig.enabled(button));
    for (const QString &b : disabled)
        QVERIFY2(rig.enabled(b), qPrintable(b));

    // Ascending locations, none after a failed one.
    const int failed = bytes.indexOf(-1);
    const QList<Access> seen = rig.accesses();
    QStringList texts;
    for (const Access &a : seen)
        texts.append(a.text());
    // On failure the read at the failed index is still sent, hence the + 1: for a -1 at index 4,
    // five reads are expected.
    QCOMPARE(texts, reads(bank, first, failed < 0 ? bytes.size() : failed + 1));
    // The identity numbers pause before every read.
    const int pause = paced ? PaceMs : 0;
    QCOMPARE(seen.first().startMs - pressed, qint64(pause));
    // Measured from the logged time of one access to that of the next: 300 ms, or 400 ms for the
    // paced rows. A block with a single access has nothing to compare and skips the loop.
    for (int i = 1; i < seen.size(); ++i)
        QCOMPARE(seen[i].atMs - seen[i - 1].atMs, qint64(ReadSpacingMs + pause));
}

// The rows of the energy and power reads. The first byte is a signed power of ten and the rest an
// unsigned number, six bytes for the energies and four for the powers. The shown text is the
// number scaled by that power.
void TestAddonBanks::energyReads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("scale"); // location of the scale byte; the value follows
    QTest::addColumn<Bytes>("bytes"); // scale byte, then the value; -1 does not answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("text");

    const QString energyOk = "Read active energy successfully.";
    const QString energyStart = "Reading active energy ...";
    // 253 as a signed byte is -3, and 0x7B is 123, so the field shows 123e-3 = 0.123.
    QTest::newRow("scale -3 gives 0.123")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{253, 0, 0, 0, 0, 0, 0x7B} << "0.123" << energyStart << energyOk;
    // 0x01E240 is 123456, and a scale of 0 leaves it as a whole number without a decimal point.
    QTest::newRow("scale 0 gives the raw number")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{0, 0, 0, 0, 1, 0xE2, 0x40} << "123456" << energyStart << energyOk;
    QTest::newRow("scale 3 appends three zeros")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{3, 0, 0, 0, 1, 0xE2, 0x40} << "123456000" << energyStart << energyOk;
    // 250 stands for -6, the lowest scale used here. 5e-6 is too small for three decimals and
    // shows as 0.0.
    QTest::newRow("scale -6 of 5 gives 0.0")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{250, 0, 0, 0, 0, 0, 5} << "0.0" << energyStart << energyOk;
    // The first 255 is the scale -1, and the six others are the value 2^48 - 1 = 281474976710655.
    // No byte pattern is held back as a mark for "not available".
    QTest::newRow("all ones with scale -1")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{255, 255, 255, 255, 255, 255, 255} << "28147497671065.5" << energyStart
        << energyOk;
    // A failed energy read shows a single 0 and not two zeros for each byte as the plain numbers
    // do. Three accesses are expected, to locations 4, 5 and 6.
    QTest::newRow("energy fails at its 3rd byte")
        << "btnReadActiveEnergy" << "lineEditActiveEnergy" << 202 << 4
        << Bytes{0, 0, -1, 0, 0, 0, 1} << "0" << energyStart << "Read active energy failed.";
    // A scale beyond the usual range is still applied as it stands: 5 * 10^7 = 50000000.
    QTest::newRow("power, scale 7 outside the standard")
        << "btnReadActivePower" << "lineEditActivePower" << 202 << 11 << Bytes{7, 0, 0, 0, 5}
        << "50000000" << "Reading active power..." << "Read active power successfully.";
    // 0x05C3 is 1475, and the scale 255 is -1, which gives 147.5.
    QTest::newRow("power in tenths of a watt")
        << "btnReadActivePower" << "lineEditActivePower" << 202 << 11
        << Bytes{255, 0, 0, 5, 0xC3} << "147.5" << "Reading active power..."
        << "Read active power successfully.";
    // 254 is -2, and 0x3039 is 12345, which gives 123.45.
    QTest::newRow("apparent energy in hundredths")
        << "btnReadApparentEnergy" << "lineEditApparentEnergy" << 203 << 4
        << Bytes{254, 0, 0, 0, 0, 0x30, 0x39} << "123.45" << "Reading apparent energy..."
        << "Read apparent energy successfully.";
    // 249 counts as +249 and not as -7, while 250 counts as -6 in the active energy row. The
    // change of sign therefore lies between 249 and 250, and a plain cast to a signed byte would
    // get this row wrong.
    QTest::newRow("apparent power, scale 249")
        << "btnReadApparentPower" << "lineEditApparentPower_2" << 203 << 11
        << Bytes{249, 0, 0, 0, 1} << "1" + QString(249, '0') << "Reading apparent power..."
        << "Read apparent power successfully.";
    // Without the scale the value is of no use, so the read ends after its first access, at
    // location 11.
    QTest::newRow("apparent power fails at the scale byte")
        << "btnReadApparentPower" << "lineEditApparentPower_2" << 203 << 11
        << Bytes{-1, 0, 0, 0, 1} << "0" << "Reading apparent power..."
        << "Read apparent power failed.";
}

// Besides the shown text, this checks what the window keeps of the read: the latest worker of the
// pressed kind, with its raw bytes, and nothing for the other three kinds.
void TestAddonBanks::energyReads()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, bank);
    QFETCH(int, scale);
    QFETCH(Bytes, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, progress);
    QFETCH(QString, text);
    BankRig rig;
    rig.setBytes(bank, scale, bytes);

    rig.click(button);
    QCOMPARE(rig.status(), progress);
    QVERIFY(!rig.enabled(button));
    QTRY_COMPARE(rig.status(), text);
    QCOMPARE(rig.field(field), shown);
    QVERIFY(rig.enabled(button));
    // The scale byte counts as the first access, so a complete energy read has seven and a
    // complete power read five.
    const int failed = bytes.indexOf(-1);
    QCOMPARE(rig.accessTexts(), reads(bank, scale, failed < 0 ? bytes.size() : failed + 1));

    // The window keeps the latest read of each kind in its member, with the
    // bytes read: the scale byte first, then the value.
    windowaddonfunctions &w = *rig.window;
    // Maps each button to the window's member for that kind of read. The test walks over all four
    // entries, so a worker stored in a neighbour's member is noticed.
    const QList<QPair<QString, LatestWorker<BankThread> *>> members = {
        {"btnReadActiveEnergy", &w.ThreadActiveEnergy},
        {"btnReadActivePower", &w.ThreadActivePower},
        {"btnReadApparentEnergy", &w.ThreadApparentEnergy},
        {"btnReadApparentPower", &w.ThreadApparentPower},
    };
    // The expected class follows from the button's name: btnReadActiveEnergy becomes
    // ThreadReadActiveEnergy.
    const QString threadClass = QString(button).replace("btn", "Thread");
    for (const auto &m : members) {
        BankThread *kept = m.second->get();
        // One press must fill one member. The others are still null, because each row has a new
        // rig and a new window.
        if (m.first != button) {
            QVERIFY2(!kept, qPrintable(m.first));
            continue;
        }
        QVERIFY(kept);
        // The meta object gives the class the worker was really made as. The check also guards the
        // cast below, since a failed QCOMPARE leaves the test at once.
        QCOMPARE(QString(kept->metaObject()->className()), threadClass);
        // The raw bytes are compared only for a complete read. They start with the scale byte,
        // just as the row lists them.
        if (failed < 0)
            QCOMPARE(static_cast<BankBytesReadThread *>(kept)->readResult(),
                     QVector<int>(bytes.begin(), bytes.end()));
    }
}

void TestAddonBanks::energyUnits_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("unit");

    // The active values keep the window's own unit texts; the apparent ones
    // are volt-amperes, as the report has them.
    QTest::newRow("active energy") << "label_energyunit0" << 202 << "activeEnergy"
                                   << QString::fromUtf8("W·H");
    // The power units read the same on the window and in the report, so the rewriting in the test
    // leaves them unchanged.
    QTest::newRow("active power") << "label_energyunit1" << 202 << "activePower" << "W";
    QTest::newRow("apparent energy") << "label_energyunit2" << 203 << "apparentEnergy"
                                     << "VAh";
    QTest::newRow("apparent power") << "label_energyunit3" << 203 << "apparentPower" << "VA";
}

// Compares two independent places: the label in the form and the unit in the item table from which
// the report takes its texts.
void TestAddonBanks::energyUnits()
{
    QFETCH(QString, label);
    QFETCH(int, bank);
    QFETCH(QString, item);
    QFETCH(QString, unit);
    BankRig rig;
    QCOMPARE(rig.w<QLabel>(label)->text(), unit);
    // The report's unit names the same quantity: only the active energy's
    // "W·H" is written differently from its "Wh".
    QString reportUnit;
    // The item is found by its key within the bank. If no key matches, reportUnit stays empty and
    // the comparison below fails, so a renamed key does not pass unnoticed.
    for (const BankItem &i : BankItems::ofBank(bank))
        if (item == QLatin1String(i.key))
            reportUnit = QString::fromUtf8(i.unit);
    // "W·H" loses its dot and becomes "WH", then "Wh". The other units contain neither the dot nor
    // "WH" and pass through as they are. The copy is needed because remove() and replace() change
    // the string they are called on.
    QCOMPARE(QString(unit).remove(QString::fromUtf8("·")).replace("WH", "Wh"), reportUnit);
}

// The rows of the reads of one byte, which need no worker. They cover the ways a byte is shown: as
// a plain number, with an offset of 60, or in hundredths.
void TestAddonBanks::directReads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("byte"); // -1: does not answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");

    const QString gearTemp = "Read control gear temperature successfully.";
    // The stored byte is the temperature plus 60, so that values below zero fit: 0 is -60 and 85
    // is 25.
    QTest::newRow("gear temperature 0 is -60")
        << "btnReadCtrlTemp" << "lineEditControlGearSupTemp" << 205 << 27 << 0 << "-60"
        << gearTemp;
    QTest::newRow("gear temperature 85 is 25")
        << "btnReadCtrlTemp" << "lineEditControlGearSupTemp" << 205 << 27 << 85 << "25"
        << gearTemp;
    // A failed read shows "00", two zeros for its one byte, and not -60, which the offset would
    // make of a zero.
    QTest::newRow("gear temperature fails")
        << "btnReadCtrlTemp" << "lineEditControlGearSupTemp" << 205 << 27 << -1 << "00"
        << "Read control gear temperature failed.";
    // The same byte 85 stays 85 here. The light source temperature in bank 206 is stored without
    // the offset that the control gear temperatures have.
    QTest::newRow("source temperature has no offset")
        << "btnReadLTemp" << "lineEditLightSourceTemp" << 206 << 32 << 85 << "85"
        << "Read light source temperature successfully.";
    // 100 hundredths show as 1.0.
    QTest::newRow("power factor 100")
        << "btnReadPF" << "lineEditControlGearPowerFactor" << 205 << 14 << 100 << "1.0"
        << "Read control gear power factor successfully.";
    QTest::newRow("power factor 0")
        << "btnReadPF" << "lineEditControlGearPowerFactor" << 205 << 14 << 0 << "0.0"
        << "Read control gear power factor successfully.";
    QTest::newRow("supply frequency")
        << "btnReadACFre" << "lineEditControlGearACFre" << 205 << 13 << 50 << "50"
        << "Read control gear external supply voltage frequency successfully.";
    // The status text is compared exactly, with both blanks before "successfully".
    QTest::newRow("output percent, two blanks")
        << "btnReadCtrlOutputPercent" << "lineEditControlGearOutCurrentPercent" << 205 << 28
        << 100 << "100" << "Read control gear output current percent  successfully.";
    QTest::newRow("undervoltage counter")
        << "btnReadACUVPCnt" << "lineEditControlGearACUVPCnt" << 205 << 18 << 2 << "2"
        << "Read control gear external supply under voltage counter successfully.";
    QTest::newRow("short circuit counter")
        << "btnReadLSCPCnt" << "lineEditLightSourceShortCircuitCnt" << 206 << 25 << 7 << "7"
        << "Read light source short circuit counter successfully.";
    QTest::newRow("useful life")
        << "btnReadRatedMedianUsefulLife" << "lineEditLumiFeatureUsefulLife" << 207 << 4 << 200
        << "200" << "Read rated median useful of luminaire successfully.";
    QTest::newRow("useful life fails")
        << "btnReadRatedMedianUsefulLife" << "lineEditLumiFeatureUsefulLife" << 207 << 4 << -1
        << "00" << "Read rated median userful of luminaire failed.";
    // The reference temperature in bank 207 has the same offset of 60 as the gear temperature in
    // bank 205. maintenanceWrites_data() tests the opposite direction.
    QTest::newRow("reference temperature 85 is 25")
        << "btnReadInControlGearTemp" << "lineEditLumiFeatureReferenceTemp" << 207 << 5 << 85
        << "25" << "Read internal control gear reference temperature successfully.";
    QTest::newRow("year") << "btnReadLYear" << "lineEditLMYear" << 1 << 19 << 24 << "24"
                          << "Read luminaire year of manufacture successfully.";
    QTest::newRow("week fails") << "btnReadLWeek" << "lineEditLMWeek" << 1 << 20 << -1 << "00"
                                << "Read luminaire week of manufacture failed.";
    QTest::newRow("CRI") << "btnReadLCRI" << "lineEditCRI" << 1 << 32 << 80 << "80"
                         << "Read CRI successfully.";
    QTest::newRow("distribution type") << "btnReadLDisType" << "lineEditLightDisType" << 1 << 35
                                       << 3 << "3"
                                       << "Read light distribution type successfully.";
}

// One press makes one access, so the trace has to be a single read at the row's location, whether
// or not the gear answers.
void TestAddonBanks::directReads()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(int, byte);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    BankRig rig;
    rig.gear->setMemory(bank, location, byte);
    // The exchange runs in the window's thread: done when the press is.
    rig.click(button);
    // A plain comparison is enough here. A QTRY_ macro would hide it if one of these reads moved
    // to a worker.
    QCOMPARE(rig.status(), text);
    QCOMPARE(rig.field(field), shown);
    QCOMPARE(rig.accessTexts(), reads(bank, location, 1));
    QVERIFY(rig.enabled(button));
}

void TestAddonBanks::diagnosticsByteReads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("subject"); // of "Read ... successfully." and "... failed."

    // The button's name also serves as the name of the row, so a failure report points straight to
    // the button.
    const auto row = [](const char *button, const char *field, int bank, int location,
                        const char *subject) {
        QTest::newRow(button) << button << field << bank << location << subject;
    };
    // Most of the conditions come as a pair: the flag at one location and its counter at the next,
    // such as 15 and 16. The buttons for locations 205:18 and 206:25 have their rows in
    // directReads_data().
    row("btnReadDriverOverallFailureFlag", "lineEditControlGearOverallFailureFlag", 205, 15,
        "control gear overall failure condition");
    row("btnReadDriverOverallFailureCnt", "lineEditControlGearFailureCnt", 205, 16,
        "control gear overall failure condition counter");
    row("btnReadACUVP", "lineEditControlGearACUVPFlag", 205, 17,
        "control gear external supply under voltage");
    row("btnReadAVOVP", "lineEditControlGearACOVPFlag", 205, 19,
        "control gear external supply over voltage");
    row("btnReadAVOVP_2", "lineEditControlGearACOVPCnt", 205, 20,
        "control gear external supply over voltage counter");
    row("btnReadOPP", "lineEditControlGearOutLimit", 205, 21,
        "control gear output power limitation");
    row("btnReadOPPCnt", "lineEditControlGearOutLimitCnt", 205, 22,
        "control gear output power limitation counter");
    row("btnReadThermalDerating", "lineEditControlGearTherDerat", 205, 23,
        "control gear thermal derating");
    row("btnReadThermalDeratingCnt", "lineEditControlGearTherDeratCnt", 205, 24,
        "control gear thermal derating counter");
    row("btnReadThermalShutdown", "lineEditControlGearTherShutdown", 205, 25,
        "control gear thermal shutdown");
    row("btnReadThermalShutdownCnt", "lineEditControlGearTherShutdownCnt", 205, 26,
        "control gear thermal shutdown counter");
    // From here on the rows belong to bank 206, whose flags and counters start at location 22 and
    // follow the same pattern.
    row("btnReadLOverrallFailureFlag", "lineEditLightSourceOverallFailureCondition", 206, 22,
        "light source overall failure condition");
    row("btnReadLOverrallFailureFlag_2", "lineEditLightSourceOverallFailureConditionCnt", 206,
        23, "light source overall failure condition counter");
    row("btnReadLSCP", "lineEditLightSourceShortCircuit", 206, 24, "light source short circuit");
    row("btnReadLOVP", "lineEditLightSourceOpenCircuit", 206, 26, "light source open circuit");
    row("btnReadLOVP_2", "lineEditLightSourceOpenCircuitCnt", 206, 27,
        "light source open circuit counter");
    row("btnReadLThermalDerating", "lineEditLightSourceThermalDerat", 206, 28,
        "light source thermal derating");
    row("btnReadLThermalDerating_2", "lineEditLightSourceThermalDeratCnt", 206, 29,
        "light source thermal derating counter");
    row("btnReadLThermalShutdown", "lineEditLightSourceThermalShutdown", 206, 30,
        "light source thermal shutdown");
    row("btnReadLThermalShutdownCnt", "lineEditLightSourceThermalShutdownCnt", 206, 31,
        "light source thermal shutdown counter");
}

// Presses the same button twice, first with an answer and then without one. The second part
// depends on the value that the first part left in the field.
void TestAddonBanks::diagnosticsByteReads()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(QString, subject);
    BankRig rig;
    // Every single-byte location of both banks holds a byte of its own, so
    // a button wired to a neighbour shows the wrong number.
    for (int l = 13; l <= 28; ++l)
        rig.gear->setMemory(205, l, 100 + l);
    // Bank 205 holds 113 to 128 and bank 206 holds 172 to 182. The ranges do not overlap, so a
    // read from the wrong bank is noticed too, and all the values fit in a byte.
    for (int l = 22; l <= 32; ++l)
        rig.gear->setMemory(206, l, 150 + l);
    // The number the gear was given for this location: 205:15 holds 115 and 206:31 holds 181.
    const QString value = QString::number((bank == 205 ? 100 : 150) + location);

    rig.click(button);
    QCOMPARE(rig.status(), "Read " + subject + " successfully.");
    QCOMPARE(rig.field(field), value);
    // This has to be compared before the second press, because the log then holds two reads.
    QCOMPARE(rig.accessTexts(), reads(bank, location, 1));

    // A location that does not answer leaves the field as it was.
    rig.gear->setMemory(bank, location, -1);
    rig.click(button);
    QCOMPARE(rig.status(), "Read " + subject + " failed.");
    // The field still shows the first value. This differs from the rows of directReads_data()
    // whose failed read puts "00" in the field.
    QCOMPARE(rig.field(field), value);
    QVERIFY(rig.enabled(button));
}

// ---------------------------------------------------------------- writes

void TestAddonBanks::numberWrites_data()
{
    // The rows of the multi-byte number writes. The bytes are listed in the order they go out on
    // the bus, without the unlock, which writes() adds.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("readButton");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("bank");
    QTest::addColumn<WriteList>("bytes");
    QTest::addColumn<QString>("progress"); // empty: none of its own
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<bool>("paced");

    // Least significant byte first, 0.1 s apart.
    QTest::newRow("GTIN 4294967296")
        << "btnWriteLGTIN" << "btnReadLGIN" << "lineEditLMGTIN" << "4294967296" << 1
        << WriteList{{8, 0}, {7, 0}, {6, 0}, {5, 0}, {4, 1}, {3, 0}} << ""
        << "Write luminaire GTIN successfully." << "4294967296" << true;
    // All 64 bits are set, and the bytes go out from location 16 down to 9. Any signed or
    // floating-point step on the way would change the value.
    QTest::newRow("ID 64-bit maximum")
        << "btnWriteLID" << "btnReadLID" << "lineEditLMID" << "18446744073709551615" << 1
        << WriteList{{16, 255}, {15, 255}, {14, 255}, {13, 255},
                     {12, 255}, {11, 255}, {10, 255}, {9, 255}}
        << "Writing luminaire ID..." << "Write luminaire ID successfully."
        << "18446744073709551615" << true;
    // The leading zeros are accepted and drop out: the entry 0003 reads back as 3. Unlike the GTIN
    // and the ID, this value and the ones below go out with the most significant byte first.
    QTest::newRow("content format ID")
        << "btnWriteContentFormatID" << "btnReadContentFormatID" << "lineEditContentFormatID"
        << "0003" << 1 << WriteList{{17, 0}, {18, 3}} << "Writing content format ID..."
        << "Write content format ID successfully." << "3" << false;
    QTest::newRow("input power 300")
        << "btnWriteNominalInputPower" << "btnReadNominalInputPower"
        << "lineEditNominalInputPower" << "300" << 1 << WriteList{{21, 1}, {22, 44}}
        << "Writing nominal input power..." << "Write nominal input power successfully." << "300"
        << false;
    QTest::newRow("power at minimum dim level")
        << "btnWriteMinPower" << "btnReadMinPower" << "lineEditPowerMinLevel" << "2" << 1
        << WriteList{{23, 0}, {24, 2}} << "Writing power at minimum dim level..."
        << "Write power at minimum dim level successfully." << "2" << false;
    // 220 fits in one byte, but both locations are written. A high byte left over from an earlier
    // value would otherwise spoil the number.
    QTest::newRow("AC minimum")
        << "btnWriteNominalMinAC" << "btnReadNominalMinAC" << "lineEditMinACMains" << "220" << 1
        << WriteList{{25, 0}, {26, 220}} << "Writing nominal minimum AC mains voltage..."
        << "Write nominal minimum AC mains voltage successfully." << "220" << false;
    // 277 is 1 * 256 + 21.
    QTest::newRow("AC maximum")
        << "btnWriteNominalMaxAC" << "btnReadNominalMaxAC" << "lineEditMaxACMains" << "277" << 1
        << WriteList{{27, 1}, {28, 21}} << "Writing nominal maximum AC mains voltage..."
        << "Write nominal maximum AC mains voltage successfully." << "277" << false;
    QTest::newRow("light output 65536")
        << "btnWriteNominalLightOutput" << "btnReadNominalLightoutput"
        << "lineEditNominalLightOutput" << "65536" << 1 << WriteList{{29, 1}, {30, 0}, {31, 0}}
        << "Writing nominal light output..." << "Write nominal light output successfully."
        << "65536" << false;
    // Bits above the item's width are dropped, and that is a success.
    QTest::newRow("CCT 65536 truncated")
        << "btnWriteLCCT" << "btnReadLCCT" << "lineEditCCT" << "65536" << 1
        << WriteList{{33, 0}, {34, 0}} << "Writing CCT..." << "Writing CCT successfully." << "0"
        << false;
    // 65536 needs the third byte: it goes out as 1, 0, 0 and is not cut to 16 bits.
    QTest::newRow("start counter 65536")
        << "btnWriteLStartCounterResettable" << "btnReadLStartCounterResettable"
        << "lineEditLightSourceStartCntReset" << "65536" << 206
        << WriteList{{4, 1}, {5, 0}, {6, 0}} << "Writing light source start counter resettable..."
        << "Write light source start counter resettable successfully." << "65536" << false;
    // 4294967296 is 2^32, and its low 24 bits are all zero, so three zero bytes are written and 0
    // reads back.
    QTest::newRow("start counter keeps 24 bits")
        << "btnWriteLStartCounterResettable" << "btnReadLStartCounterResettable"
        << "lineEditLightSourceStartCntReset" << "4294967296" << 206
        << WriteList{{4, 0}, {5, 0}, {6, 0}} << "Writing light source start counter resettable..."
        << "Write light source start counter resettable successfully." << "0" << false;
    // 4294967554 is 2^32 + 258. The low 32 bits remain, which are the bytes 0, 0, 1 and 2.
    QTest::newRow("on time keeps 32 bits")
        << "btnWriteLOnTimeResettable" << "btnReadLOnTimeResettable"
        << "lineEditLightSourceOnTimeRest" << "4294967554" << 206
        << WriteList{{10, 0}, {11, 0}, {12, 1}, {13, 2}}
        << "Writing light source on time resettable..."
        << "Write light source on time resettable successfully." << "258" << false;
    QTest::newRow("rated starts 300")
        << "btnWriteRatedMedianLStarts" << "btnReadRatedMedianLStarts"
        << "lineEditLumiFeatureUsefulLightStart" << "300" << 207 << WriteList{{6, 1}, {7, 44}}
        << "Writing rated median useful light source starts..."
        << "Write rated median useful light source successfully." << "300" << false;
    // The item has 16 bits, and 65536 modulo 65536 is 0. As with the other truncated rows, the
    // window reports success.
    QTest::newRow("rated starts modulo 65536")
        << "btnWriteRatedMedianLStarts" << "btnReadRatedMedianLStarts"
        << "lineEditLumiFeatureUsefulLightStart" << "65536" << 207 << WriteList{{6, 0}, {7, 0}}
        << "Writing rated median useful light source starts..."
        << "Write rated median useful light source successfully." << "0" << false;
}

// Follows one write from the entry to the gear's memory and back: progress, buttons, bus trace,
// stored bytes and timing, and then a read through the same row.
void TestAddonBanks::numberWrites()
{
    QFETCH(QString, button);
    QFETCH(QString, readButton);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(int, bank);
    QFETCH(WriteList, bytes);
    QFETCH(QString, progress);
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    QFETCH(bool, paced);
    BankRig rig;
    rig.setField(field, entry);
    // Rows with an empty progress column put up no text of their own, so the status has to be the
    // same after the press as it was before.
    const QString before = rig.status();

    rig.click(button);
    QCOMPARE(rig.status(), progress.isEmpty() ? before : progress);
    QVERIFY(!rig.enabled(button));
    // The read button goes off together with the write button, which keeps a read of the same row
    // from starting during the write.
    QVERIFY(!rig.enabled(readButton));
    QTRY_COMPARE(rig.status(), text);
    QVERIFY(rig.enabled(button));
    QVERIFY(rig.enabled(readButton));

    const QList<Access> seen = rig.accesses();
    QStringList texts;
    for (const Access &a : seen)
        texts.append(a.text());
    QCOMPARE(texts, writes(bank, bytes));
    // The trace shows what was sent, and this shows what the gear stored. The two could differ,
    // for example if the bank had stayed locked.
    for (const auto &b : bytes)
        QCOMPARE(rig.gear->memory(bank, b.first), b.second);
    const int pause = paced ? PaceMs : 0;
    // The first distance runs from the unlock to the first byte, so the pause of the paced rows
    // has to follow the unlock as well. The distances are 500 or 600 ms.
    for (int i = 1; i < seen.size(); ++i)
        QCOMPARE(seen[i].atMs - seen[i - 1].atMs, qint64(WriteSpacingMs + pause));

    // What was written reads back through the same row.
    rig.setField(field, "x");
    rig.click(readButton);
    // The row holds no status text for the read, so the wait is on the button's return. The field
    // was set to "x" before, so a read that did nothing cannot pass with the old entry.
    QTRY_VERIFY(rig.enabled(readButton));
    QCOMPARE(rig.field(field), readBack);
}

void TestAddonBanks::luminaireByteWrites_data()
{
    // The rows of the luminaire's single bytes. Advice and refusal are separate: a value outside
    // the advised range is still written after the box, while one above 255 is refused, as
    // refusedEntries_data() shows.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("advice"); // the "Tip" box before the write, if any
    QTest::addColumn<QString>("text");

    const QString year = "Write luminaire year succesfully.";
    const QString week = "Write luminaire week succesfully.";
    QTest::newRow("year 120, advised against")
        << "btnWriteLYear" << "lineEditLMYear" << 120 << 19
        << "The data is better in range of 0-99." << year;
    // 99 is the last year without advice, so the box must not appear.
    QTest::newRow("year 99") << "btnWriteLYear" << "lineEditLMYear" << 99 << 19 << "" << year;
    QTest::newRow("week 0, advised against") << "btnWriteLWeek" << "lineEditLMWeek" << 0 << 20
                                             << "The data is better in range of 1-53."
                                             << week;
    // 53 is the last week without advice. With the rows for 0 and 54, both ends of the range from
    // 1 to 53 are tested.
    QTest::newRow("week 53") << "btnWriteLWeek" << "lineEditLMWeek" << 53 << 20 << ""
                             << week;
    QTest::newRow("week 54, advised against") << "btnWriteLWeek" << "lineEditLMWeek" << 54 << 20
                                              << "The data is better in range of 1-53."
                                              << week;
    // 255 is the largest value a byte holds, and this row goes without advice. The next one up,
    // 256, is refused.
    QTest::newRow("CRI 255") << "btnWriteLCRI" << "lineEditCRI" << 255 << 32 << ""
                             << "Write CRI successfully.";
    QTest::newRow("distribution type") << "btnWriteLDisType" << "lineEditLightDisType" << 3 << 35
                                       << "" << "Write light distribution type successfully.";
}

// The write runs in the window's thread, as the plain comparisons after the press require. It
// consists of the unlock and one byte.
void TestAddonBanks::luminaireByteWrites()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, entry);
    QFETCH(int, location);
    QFETCH(QString, advice);
    QFETCH(QString, text);
    BankRig rig;
    // The bank is locked, as after power-up: only the unlock opens it.
    QCOMPARE(rig.gear->memory(1, 2), 0xFF);
    rig.setField(field, QString::number(entry));
    // The answer has to be queued before the press, because the box opens during the press and
    // waits for it.
    if (!advice.isEmpty())
        rig.prompts.queueOk();
    rig.click(button);
    QCOMPARE(rig.status(), text);
    QCOMPARE(rig.accessTexts(), writes(1, {{location, entry}}));
    QCOMPARE(rig.gear->memory(1, location), entry);
    const auto shown = rig.prompts.shown();
    // Exactly one box for the advised rows and none for the others, so advice given too often
    // fails as well.
    QCOMPARE(shown.size(), advice.isEmpty() ? 0 : 1);
    if (!advice.isEmpty()) {
        QCOMPARE(shown.first().title, QString("Tip"));
        QCOMPARE(shown.first().text, advice);
    }
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

// The rows of bank 207's single bytes. An entry above 255 is first reduced modulo 256. The
// reference temperature then gets its offset of 60, and the sum has to fit in a byte.
void TestAddonBanks::maintenanceWrites_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("readButton");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<QString>("text");

    const QString life = "Write rated median useful of luminaire successfully.";
    const QString temp = "Write internal control gear reference temperature successfully.";
    // 300 - 256 = 44. This row is stored modulo 256, whereas year, week, CRI and distribution type
    // refuse anything above 255.
    QTest::newRow("useful life modulo 256")
        << "btnWriteRatedMedianUsefulLife" << "btnReadRatedMedianUsefulLife"
        << "lineEditLumiFeatureUsefulLife" << "300" << 4 << 44 << "44" << life;
    // 25 + 60 = 85 is stored, and the read takes the 60 off again.
    QTest::newRow("reference temperature 25")
        << "btnWriteInControlGearTemp" << "btnReadInControlGearTemp"
        << "lineEditLumiFeatureReferenceTemp" << "25" << 5 << 85 << "25" << temp;
    // 300 modulo 256 is 44, and 44 + 60 = 104 is stored, so the field then shows 44 and not 300.
    QTest::newRow("reference temperature 300 modulo 256")
        << "btnWriteInControlGearTemp" << "btnReadInControlGearTemp"
        << "lineEditLumiFeatureReferenceTemp" << "300" << 5 << 104 << "44" << temp;
    // 195 + 60 = 255 just fits. The next entry, 196, is refused.
    QTest::newRow("reference temperature 195, the top")
        << "btnWriteInControlGearTemp" << "btnReadInControlGearTemp"
        << "lineEditLumiFeatureReferenceTemp" << "195" << 5 << 255 << "195" << temp;
}

// Writes and reads back through the window. The stored byte and the shown number are separate
// columns, because the offset makes them differ.
void TestAddonBanks::maintenanceWrites()
{
    QFETCH(QString, button);
    QFETCH(QString, readButton);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(int, location);
    QFETCH(int, stored);
    QFETCH(QString, readBack);
    QFETCH(QString, text);
    BankRig rig;
    rig.setField(field, entry);
    rig.click(button);
    QCOMPARE(rig.status(), text);
    QCOMPARE(rig.accessTexts(), writes(207, {{location, stored}}));
    QCOMPARE(rig.gear->memory(207, location), stored);
    rig.setField(field, "x");
    // The "x" in the field makes sure that the number compared next comes from this read and not
    // from the entry.
    rig.click(readButton);
    QCOMPARE(rig.field(field), readBack);
}

void TestAddonBanks::refusedEntries_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    // GTIN, ID and the year's format refusal also open a box. The other rows show their text in
    // the status line alone, and a box there fails the test.
    QTest::addColumn<bool>("inBox"); // also shown in a "Tip" box
    QTest::addColumn<QStringList>("row"); // buttons usable again afterwards

    const QStringList gtin = {"btnReadLGIN", "btnWriteLGTIN"};
    const QStringList cct = {"btnReadLCCT", "btnWriteLCCT"};
    const QStringList year = {"btnReadLYear", "btnWriteLYear"};
    const QString acText = "The value of nominal AC mains voltage should be in format decimal.";
    QTest::newRow("GTIN with a letter")
        << "btnWriteLGTIN" << "lineEditLMGTIN" << "12a"
        << "The GTIN code should be in format decimal." << true << gtin;
    // 2^64 is refused for its size, while smaller values that are merely wider than their item are
    // cut to it, as numberWrites_data() shows.
    QTest::newRow("GTIN beyond 64 bits")
        << "btnWriteLGTIN" << "lineEditLMGTIN" << "18446744073709551616" << TooLarge << true
        << gtin;
    QTest::newRow("ID empty") << "btnWriteLID" << "lineEditLMID" << ""
                              << "The luminaire ID should be in format decimal." << true
                              << QStringList{"btnReadLID", "btnWriteLID"};
    QTest::newRow("content ID negative")
        << "btnWriteContentFormatID" << "lineEditContentFormatID" << "-5"
        << "The value for content format ID should be in format decimal." << false
        << QStringList{"btnReadContentFormatID", "btnWriteContentFormatID"};
    QTest::newRow("input power with a blank")
        << "btnWriteNominalInputPower" << "lineEditNominalInputPower" << " 300"
        << "The value of nominal input power should be in format decimal." << false
        << QStringList{"btnReadNominalInputPower", "btnWriteNominalInputPower"};
    // This row, like that of the light output, has no text of its own for a wrong format and shows
    // the text of a failed write.
    QTest::newRow("minimum dim power with a point")
        << "btnWriteMinPower" << "lineEditPowerMinLevel" << "1.5"
        << "Write power at minimum dim level failed." << false
        << QStringList{"btnReadMinPower", "btnWriteMinPower"};
    QTest::newRow("AC minimum letters") << "btnWriteNominalMinAC" << "lineEditMinACMains"
                                        << "abc" << acText << false
                                        << QStringList{"btnReadNominalMinAC",
                                                       "btnWriteNominalMinAC"};
    QTest::newRow("AC maximum empty") << "btnWriteNominalMaxAC" << "lineEditMaxACMains" << ""
                                      << acText << false
                                      << QStringList{"btnReadNominalMaxAC",
                                                     "btnWriteNominalMaxAC"};
    QTest::newRow("light output signed")
        << "btnWriteNominalLightOutput" << "lineEditNominalLightOutput" << "+5"
        << "Write nominal light output failed." << false
        << QStringList{"btnReadNominalLightoutput", "btnWriteNominalLightOutput"};
    QTest::newRow("CCT empty") << "btnWriteLCCT" << "lineEditCCT" << ""
                               << "The value of CCT should be in format decimal." << false << cct;
    QTest::newRow("CCT beyond 64 bits") << "btnWriteLCCT" << "lineEditCCT"
                                        << "99999999999999999999" << TooLarge << false << cct;
    QTest::newRow("CCT in another script's digits")
        << "btnWriteLCCT" << "lineEditCCT" << QString::fromUtf8("\u0664\u0660\u0660\u0660")
        << "The value of CCT should be in format decimal." << false << cct;
    QTest::newRow("year not decimal") << "btnWriteLYear" << "lineEditLMYear" << "abc"
                                      << "The data should be in format decimal." << true << year;
    // 256 is decimal but too large for a byte. This refusal opens no box, unlike the format
    // refusal in the row above.
    QTest::newRow("year above a byte")
        << "btnWriteLYear" << "lineEditLMYear" << "256" << OutOfByte << false << year;
    // 4294967296 is 2^32, whose low 32 bits are zero. The range has to be checked on the full
    // 64-bit number, as cutting it to 32 bits first would let it through as week 0.
    QTest::newRow("week far above a byte")
        << "btnWriteLWeek" << "lineEditLMWeek" << "4294967296" << OutOfByte << false
        << QStringList{"btnReadLWeek", "btnWriteLWeek"};
    QTest::newRow("CRI above a byte") << "btnWriteLCRI" << "lineEditCRI" << "256" << OutOfByte
                                      << false << QStringList{"btnReadLCRI", "btnWriteLCRI"};
    QTest::newRow("distribution type not decimal")
        << "btnWriteLDisType" << "lineEditLightDisType" << "x"
        << "The value of light distribution type should be in format decimal." << false
        << QStringList{"btnReadLDisType", "btnWriteLDisType"};
    QTest::newRow("distribution type above a byte")
        << "btnWriteLDisType" << "lineEditLightDisType" << "1000" << OutOfByte << false
        << QStringList{"btnReadLDisType", "btnWriteLDisType"};
    // "1e3" is refused because of its letter: the entry is read digit by digit and not as a
    // floating-point number.
    QTest::newRow("start counter with exponent")
        << "btnWriteLStartCounterResettable" << "lineEditLightSourceStartCntReset" << "1e3"
        << "The value for light source start counter resettable should be in format decimal."
        << false
        << QStringList{"btnReadLStartCounterResettable", "btnWriteLStartCounterResettable"};
    QTest::newRow("on time negative")
        << "btnWriteLOnTimeResettable" << "lineEditLightSourceOnTimeRest" << "-5"
        << "The value of light source on time should be in format decimal." << false
        << QStringList{"btnReadLOnTimeResettable", "btnWriteLOnTimeResettable"};
    QTest::newRow("rated starts empty")
        << "btnWriteRatedMedianLStarts" << "lineEditLumiFeatureUsefulLightStart" << ""
        << "The value of rated median useful light source should be in format decimal." << false
        << QStringList{"btnReadRatedMedianLStarts", "btnWriteRatedMedianLStarts"};
    QTest::newRow("useful life empty")
        << "btnWriteRatedMedianUsefulLife" << "lineEditLumiFeatureUsefulLife" << ""
        << "The value of rated median useful of luminaire should be in format decima." << false
        << QStringList{"btnReadRatedMedianUsefulLife", "btnWriteRatedMedianUsefulLife"};
    // The useful life is stored modulo 256, but an entry that does not fit in 64 bits is still
    // refused, because it has no value that could be reduced.
    QTest::newRow("useful life beyond 64 bits")
        << "btnWriteRatedMedianUsefulLife" << "lineEditLumiFeatureUsefulLife"
        << "18446744073709551616" << TooLarge << false
        << QStringList{"btnReadRatedMedianUsefulLife", "btnWriteRatedMedianUsefulLife"};
    const QString tempRefused = "The internal control gear reference temperature does not fit "
                                "its byte (at most 195); nothing was written.";
    const QStringList temp = {"btnReadInControlGearTemp", "btnWriteInControlGearTemp"};
    QTest::newRow("reference temperature negative")
        << "btnWriteInControlGearTemp" << "lineEditLumiFeatureReferenceTemp" << "-5"
        << "The value of internal control gear reference temperature should be in format "
           "decimaL."
        << false << temp;
    // 196 + 60 = 256, one more than the byte holds. Storing it modulo 256 would give 0, which
    // reads back as -60.
    QTest::newRow("reference temperature 196 would store 256")
        << "btnWriteInControlGearTemp" << "lineEditLumiFeatureReferenceTemp" << "196"
        << tempRefused << false << temp;
    // 511 modulo 256 is 255, and 255 + 60 = 315 does not fit. The limit therefore applies to the
    // reduced entry: 300 passes as 44, while 511 does not.
    QTest::newRow("reference temperature 511 would store 315")
        << "btnWriteInControlGearTemp" << "lineEditLumiFeatureReferenceTemp" << "511"
        << tempRefused << false << temp;
    // Text is refused as a whole if a character that would be written is not ASCII. It is not
    // written with that character left out.
    QTest::newRow("colour not ASCII")
        << "btnWriteLColour" << "textEditLMColor" << QString::fromUtf8("Warmwei\u00df")
        << "The luminaire color should hold ASCII characters only; nothing was written." << false
        << QStringList{"btnReadLColour", "btnWriteLColour"};
    QTest::newRow("ID string beyond a byte")
        << "btnWriteLIDString" << "textEditIDString" << QString::fromUtf8("\u20acuro")
        << "The luminaire ID string should hold ASCII characters only; nothing was written."
        << false << QStringList{"btnReadLIDString", "btnWriteLIDString"};
}

// A refused entry must leave no trace: no frame on the bus, no worker, no button left off, and no
// box except where the row expects one.
void TestAddonBanks::refusedEntries()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(bool, inBox);
    QFETCH(QStringList, row);
    BankRig rig;
    rig.setField(field, entry);
    if (inBox)
        rig.prompts.queueOk();
    rig.click(button);
    QCOMPARE(rig.status(), text);
    // Not even the unlock may go out, so the entry has to be checked before the bank is opened.
    // The log was emptied after the window opened, so it must still be empty here.
    QVERIFY(rig.gear->frameLog().isEmpty());
    QVERIFY(rig.prompts.unexpected().isEmpty());
    QCOMPARE(rig.prompts.shown().size(), inBox ? 1 : 0);
    if (inBox) {
        QCOMPARE(rig.prompts.shown().first().title, QString("Tip"));
        QCOMPARE(rig.prompts.shown().first().text, text);
    }
    for (const QString &b : row)
        QVERIFY2(rig.enabled(b), qPrintable(b));
    // The workers are children of the window, so finding none shows that the refusal came before a
    // worker was made.
    QVERIFY(!rig.window->findChild<BankThread *>());
}

void TestAddonBanks::writeFailures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location"); // the place whose write is answered wrongly
    // The unlock counts as the first access, and the bytes follow in their order, up to and
    // including the one answered wrongly.
    QTest::addColumn<int>("accesses"); // writes sent, the wrong one included
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row");

    // Location 2 is the unlock itself. If it is refused, no data byte may follow, so one access is
    // expected.
    QTest::newRow("GTIN unlock refused")
        << "btnWriteLGTIN" << "lineEditLMGTIN" << "5" << 1 << 2 << 1
        << "Write luminaire GTIN failed." << QStringList{"btnReadLGIN", "btnWriteLGTIN"};
    // The unlock, then location 33, then the refused 34: three accesses. The high byte has been
    // stored by then, but the write counts as failed.
    QTest::newRow("CCT low byte refused")
        << "btnWriteLCCT" << "lineEditCCT" << "4000" << 1 << 34 << 3 << "Writing CCT failed."
        << QStringList{"btnReadLCCT", "btnWriteLCCT"};
    // The first byte after the unlock is refused, so location 28 is not written and two accesses
    // are expected.
    QTest::newRow("AC maximum high byte refused")
        << "btnWriteNominalMaxAC" << "lineEditMaxACMains" << "240" << 1 << 27 << 2
        << "Write nominal maximum AC mains voltage failed"
        << QStringList{"btnReadNominalMaxAC", "btnWriteNominalMaxAC"};
    QTest::newRow("CRI unlock refused") << "btnWriteLCRI" << "lineEditCRI" << "80" << 1 << 2
                                        << 1 << "Write CRI failed." << QStringList();
    QTest::newRow("year byte refused")
        << "btnWriteLYear" << "lineEditLMYear" << "24" << 1 << 19 << 2
        << "Write luminaire year failed." << QStringList{"btnReadLYear", "btnWriteLYear"};
    // The block starts at 36, so its fifth byte is at location 40. With the unlock before it, that
    // makes six accesses out of a possible 25.
    QTest::newRow("colour 5th byte refused")
        << "btnWriteLColour" << "textEditLMColor" << "WARM" << 1 << 40 << 6
        << "Write luminaire color failed." << QStringList{"btnReadLColour", "btnWriteLColour"};
    QTest::newRow("on time unlock refused")
        << "btnWriteLOnTimeResettable" << "lineEditLightSourceOnTimeRest" << "7" << 206 << 2 << 1
        << "Write light source on time resettable failed."
        << QStringList{"btnReadLOnTimeResettable", "btnWriteLOnTimeResettable"};
    QTest::newRow("reference temperature unlock refused")
        << "btnWriteInControlGearTemp" << "lineEditLumiFeatureReferenceTemp" << "25" << 207 << 2
        << 1 << "Write internal control gear reference temperature failed." << QStringList();
}

// Serves the writes in the window's thread and those in a worker alike, because the waiting
// comparisons also pass at once if the result is already there.
void TestAddonBanks::writeFailures()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(int, accesses);
    QFETCH(QString, text);
    QFETCH(QStringList, row);
    BankRig rig;
    rig.failWrite(bank, location, 0x12);
    rig.setField(field, entry);
    rig.click(button);
    QTRY_COMPARE(rig.status(), text);
    // The check waits, so the buttons need not return at the same moment as the status text.
    for (const QString &b : row)
        QTRY_VERIFY2(rig.enabled(b), qPrintable(b));
    const QStringList seen = rig.accessTexts();
    // The write has to stop at the refused byte: any further access would raise the count, and a
    // missing one would lower it.
    QCOMPARE(seen.size(), accesses);
    // Compares only up to the equals sign, because the row names the place of the failure and not
    // the byte that was sent there.
    QVERIFY(seen.last().startsWith(QString("W%1:%2=").arg(bank).arg(location)));
}

// ---------------------------------------------------------------- text blocks

void TestAddonBanks::textWrites_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    // The whole block as it goes out, in ascending locations. Text shorter than the block is set
    // to its end, with zero bytes in front.
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("notice"); // status while the write runs
    QTest::addColumn<QString>("result");

    const QString colourOk = "Write luminiaire color successfully.";
    const QString idOk = "Write luminiaire ID string successfully.";
    QTest::newRow("WARM") << "btnWriteLColour" << "textEditLMColor" << "WARM" << 36
                          << QByteArray(20, '\0') + "WARM" << "" << colourOk;
    // An empty text still writes all 24 bytes, so no part of an older colour remains.
    QTest::newRow("empty colour") << "btnWriteLColour" << "textEditLMColor" << "" << 36
                                  << QByteArray(24, '\0') << "" << colourOk;
    // The first 24 characters, A to X, are written. The notice about the length is on the status
    // line during the write, and the result text replaces it.
    QTest::newRow("colour of 30 characters is cut to 24")
        << "btnWriteLColour" << "textEditLMColor" << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" << 36
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX") << "The luminaire's maximum length should be 24."
        << colourOk;
    // 60 characters fill the block exactly, locations 60 to 119. There is no padding and no notice
    // about the length, which starts at 61 characters.
    QTest::newRow("ID string of exactly 60")
        << "btnWriteLIDString" << "textEditIDString" << QString(60, 'z') << 60
        << QByteArray(60, 'z') << "Writing luminaire ID string..." << idOk;
    QTest::newRow("ID string of 61")
        << "btnWriteLIDString" << "textEditIDString" << QString(60, 'z') + "!" << 60
        << QByteArray(60, 'z') << "The luminaire's maximum length should be 60." << idOk;
}

// Compares every byte of the block on the bus and in the gear's memory, the padding included.
void TestAddonBanks::textWrites()
{
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(QByteArray, block);
    QFETCH(QString, notice);
    QFETCH(QString, result);
    BankRig rig;
    rig.setField(edit, text);
    const QString before = rig.status();
    rig.click(button);
    // The colour write has no progress text of its own, so for a colour that fits the status has
    // to be unchanged after the press.
    QCOMPARE(rig.status(), notice.isEmpty() ? before : notice);
    QTRY_COMPARE(rig.status(), result);
    WriteList bytes;
    // The cast to quint8 keeps a byte above 127 from becoming negative where char is signed.
    // Locations count up from the start of the block.
    for (int i = 0; i < block.size(); ++i)
        bytes.append({first + i, quint8(block.at(i))});
    QCOMPARE(rig.accessTexts(), writes(1, bytes));
    for (const auto &b : bytes)
        QCOMPARE(rig.gear->memory(1, b.first), b.second);
}

void TestAddonBanks::textReads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("first");
    QTest::addColumn<Bytes>("bytes"); // the whole block; -1 does not answer
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("text");

    // 20 zeros and four letters fill the 24 bytes of the colour block, the same layout that
    // textWrites_data() expects to be written.
    Bytes warm = repeated(20, 0);
    warm << 'W' << 'A' << 'R' << 'M';
    // The zero bytes are the block's padding, not characters that went missing.
    QTest::newRow("WARM") << "btnReadLColour" << "textEditLMColor" << 36 << warm << "WARM"
                          << "Reading luminaire color..." << "Read luminaire color successfully.";
    Bytes accented = repeated(55, 0);
    // 55 zeros and five bytes make the 60 of the ID string. 0xE9 is not ASCII, so it is left out
    // of the shown text, which becomes "CafX", and the status says so in place of the success
    // text.
    accented << 'C' << 'a' << 'f' << 0xE9 << 'X';
    QTest::newRow("ID string with 0xE9")
        << "btnReadLIDString" << "textEditIDString" << 60 << accented << "CafX"
        << "Reading luminaire ID string..." << "Some characters are not ascii code.";
    QTest::newRow("empty colour") << "btnReadLColour" << "textEditLMColor" << 36 << repeated(24, 0)
                                  << "" << "Reading luminaire color..."
                                  << "Read luminaire color successfully.";
    Bytes broken = warm;
    // Index 22 is the "R". The read ends there after 23 accesses, and the two letters already read
    // must not reach the field.
    broken[22] = -1;
    QTest::newRow("colour read fails") << "btnReadLColour" << "textEditLMColor" << 36 << broken
                                       << "unchanged" << "Reading luminaire color..."
                                       << "Read luminaire color failed.";
}

// Covers the two blocks from the press to the shown text.
void TestAddonBanks::textReads()
{
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(int, first);
    QFETCH(Bytes, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, progress);
    QFETCH(QString, text);
    BankRig rig;
    rig.setBytes(1, first, bytes);
    // Gives the field a content that no block holds. The failing row expects it to stay, and for
    // the empty colour it proves that the field was really cleared.
    rig.setField(edit, "unchanged");
    rig.click(button);
    QCOMPARE(rig.status(), progress);
    QTRY_COMPARE(rig.status(), text);
    QCOMPARE(rig.field(edit), shown);
    QVERIFY(rig.enabled(button));
    const int failed = bytes.indexOf(-1);
    QCOMPARE(rig.accessTexts(), reads(1, first, failed < 0 ? bytes.size() : failed + 1));
}

// ---------------------------------------------------------------- workers and the window

void TestAddonBanks::voltagePressedWhileReading()
{
    BankRig rig;
    rig.setBytes(206, 18, {5, 0x8C});
    // The read's first frame waits until the test has pressed again.
    std::atomic<bool> reached{false}, release{false};
    // The callback runs in the thread that sends the frame, so it can hold the worker while the
    // test goes on. The two flags are atomic because both threads use them.
    rig.port->onWrite = [&](const QByteArray &) {
        // Frames sent by the window's own thread pass, since holding that thread would block the
        // test itself. exchange() returns the old value, so only the first frame of a worker waits
        // and all the later ones go through.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()
            || reached.exchange(true))
            return;
        // The limit of 5 seconds is real time, not virtual. It keeps the worker from waiting for
        // ever if a check fails before release is set.
        const QDeadlineTimer patience(5000);
        while (!release && !patience.hasExpired())
            std::this_thread::yield();
    };
    rig.click("btnReadLVoltage");
    // Waits until the worker stands at its first frame. Only then is it certain that the second
    // press falls within the read.
    QTRY_VERIFY(reached.load());
    QVERIFY(rig.enabled("btnReadLVoltage"));
    // The "x" shows that the result of the read is written to the field after the second press.
    rig.setField("lineEditLightSourceVoltage", "x");
    rig.click("btnReadLVoltage");
    QCOMPARE(rig.status(), QString("Reading light source voltage..."));
    release = true;
    QTRY_COMPARE(rig.status(), QString("Read light source voltage successfully."));
    QCOMPARE(rig.field("lineEditLightSourceVoltage"), QString("142.0"));
    // One read of the two bytes answered both presses.
    QCOMPARE(rig.accessTexts(), reads(206, 18, 2));
    // Workers are children of the window. One child means that the second press did not make
    // another.
    QCOMPARE(rig.window->findChildren<BankThread *>().size(), 1);

    // Once it has been handled, a press starts a fresh read.
    rig.click("btnReadLVoltage");
    // The first read left two accesses in the log, and a fresh one adds two more, so four show
    // that the press really read again. The status alone would not, since its final text is the
    // same both times.
    QTRY_COMPARE(rig.accessTexts().size(), 4);
    QTRY_COMPARE(rig.status(), QString("Read light source voltage successfully."));
    // The window keeps the latest worker of the kind, so after the second read one child remains
    // and the earlier worker has gone. The check waits, as the removal may take a turn of the
    // event loop.
    QTRY_COMPARE(rig.window->findChildren<BankThread *>().size(), 1);
}

void TestAddonBanks::closeWhileWorkerRuns_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<int>("frames"); // the one exchange that was under way
    // A READ is three frames. The GTIN has six bytes, so a worker that went on after the close
    // would send more than these three.
    QTest::newRow("GTIN read") << "btnReadLGIN" << "" << "" << "Read luminaire GTIN..." << 3;
    // A write is five frames, and the first one in the worker is the unlock. No data byte follows
    // it once the window is closed.
    QTest::newRow("CCT write") << "btnWriteLCCT" << "lineEditCCT" << "4000" << "Writing CCT..."
                               << 5;
    QTest::newRow("energy read") << "btnReadActiveEnergy" << "" << ""
                                 << "Reading active energy ..." << 3;
    QTest::newRow("rated starts read")
        << "btnReadRatedMedianLStarts" << "" << "" << "Reading rated median useful light "
                                                      "source starts..."
        << 3;
}

// Closing during an exchange lets that exchange finish but starts no other one, and the window
// must not keep a running worker.
void TestAddonBanks::closeWhileWorkerRuns()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, progress);
    QFETCH(int, frames);
    BankRig rig;
    // Only the write needs an entry. The read rows leave the field name empty.
    if (!field.isEmpty())
        rig.setField(field, entry);

    rig.clickAndCloseMidExchange(button);
    // The progress text stays, so the interrupted worker has reported neither success nor failure
    // after the close.
    QCOMPARE(rig.status(), progress);
    QCOMPARE(rig.gear->frameLog().size(), frames);
    QVERIFY(!rig.window->findChild<BankThread *>());
    // The button is usable again although no result text was shown, so its return does not depend
    // on the worker having finished its whole block.
    QVERIFY(rig.enabled(button));
}

// Each row names its field and buttons in the form: they exist, of the kind
// the item needs; no two rows share one; and no read or write button of the
// bank tabs is left without a row.
void TestAddonBanks::rowsBindTheirWidgets()
{
    // The first loop goes from the table to the form and the second from the form to the table, so
    // a slip on either side is found.
    BankRig rig;
    QSet<QString> named;
    for (const BankItem &item : BankItems::Table) {
        const BankWidgets &names = item.widgets;
        // An item without a field is not shown on the window, so it has no widgets to check.
        if (!names.field)
            continue;
        // The bank and key, such as "202:activeEnergy", name the faulty row in the failure
        // message.
        const QByteArray row = QByteArray::number(item.bank) + ':' + item.key;
        auto *field = rig.window->findChild<QWidget *>(names.field);
        QVERIFY2(field, row);
        if (item.format == BankFormat::Text)
            QVERIFY2(qobject_cast<QTextEdit *>(field), row);
        else
            QVERIFY2(qobject_cast<QLineEdit *>(field), row);
        // Every shown item needs a read button. A null name is caught before it is used for the
        // search.
        QVERIFY2(names.readButton && rig.window->findChild<QPushButton *>(names.readButton), row);
        // The write button has to be named exactly when the item is writable, so a read-only item
        // with a button fails just like a writable one without.
        QVERIFY2(bool(names.writeButton) == item.writable(), row);
        if (names.writeButton)
            QVERIFY2(rig.window->findChild<QPushButton *>(names.writeButton), row);
        // Fields and buttons go into one common set, so a name used twice is noticed within a row
        // as well as between rows. The null name of a missing write button is skipped.
        for (const char *name : {names.field, names.readButton, names.writeButton}) {
            if (!name)
                continue;
            QVERIFY2(!named.contains(name), name);
            named.insert(name);
        }
    }
    // Each push button on these three tabs has to be in the set. A new button without a row in the
    // table therefore fails here by its object name.
    for (const char *tab : {"tab", "tab_4", "tab_5"}) {
        for (QPushButton *b : rig.w<QWidget>(tab)->findChildren<QPushButton *>())
            QVERIFY2(named.contains(b->objectName()), qPrintable(b->objectName()));
    }
}

// The workers the window's description names run the generic reader or
// writer on their own row's locations.
void TestAddonBanks::namedWorkersRunTheirRows_data()
{
    // Each factory makes one named worker class, and the second column is the exact trace it has
    // to leave on the bus.
    QTest::addColumn<MakeWorker>("make");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("ThreadReadCCT")
        << MakeWorker([](UARTSerial &l) { return new ThreadReadCCT(l); }) << reads(1, 33, 2);
    // The seven locations are the scale byte at 4 and the six bytes of the value.
    QTest::newRow("ThreadReadActiveEnergy")
        << MakeWorker([](UARTSerial &l) { return new ThreadReadActiveEnergy(l); })
        << reads(202, 4, 7);
    QTest::newRow("ThreadControlGearOperatingTime")
        << MakeWorker([](UARTSerial &l) { return new ThreadControlGearOperatingTime(l); })
        << reads(205, 4, 4);
    QTest::newRow("ThreadReadLuminaireColor")
        << MakeWorker([](UARTSerial &l) { return new ThreadReadLuminaireColor(l); })
        << reads(1, 36, 24);
    // The four bytes of the value differ, so a wrong order shows up in the trace: 1 goes to
    // location 10 and 4 to location 13.
    QTest::newRow("ThreadWriteLightSourceOnTimeResettable")
        << MakeWorker([](UARTSerial &l) {
               return new ThreadWriteLightSourceOnTimeResettable(l, 0x01020304);
           })
        << writes(206, {{10, 1}, {11, 2}, {12, 3}, {13, 4}});
    // The lowest byte, 6, goes to location 8 first and the highest, 1, to location 3 last. In
    // memory the number still stands with its most significant byte first.
    QTest::newRow("ThreadWriteLGTIN, least significant byte first")
        << MakeWorker([](UARTSerial &l) { return new ThreadWriteLGTIN(l, 0x010203040506); })
        << writes(1, {{8, 6}, {7, 5}, {6, 4}, {5, 3}, {4, 2}, {3, 1}});
    QTest::newRow("ThreadWriteLuminaireIDString")
        << MakeWorker([](UARTSerial &l) {
               return new ThreadWriteLuminaireIDString(l, QByteArray(60, 'x'));
           })
        << [] {
               WriteList bytes;
               // Locations 60 to 119 are the 60 bytes of the block. The list is built by a lambda
               // called on the spot, so it can stand as the row's second column.
               for (int loc = 60; loc < 120; ++loc)
                   bytes.append({loc, 'x'});
               return writes(1, bytes);
           }();
}

// Runs the worker without the window's buttons, straight on the rig's link, so the trace depends
// on the class alone.
void TestAddonBanks::namedWorkersRunTheirRows()
{
    QFETCH(MakeWorker, make);
    QFETCH(QStringList, expected);
    BankRig rig;
    // The test owns the worker. It is declared after the rig and so destroyed before the rig,
    // whose link it uses.
    std::unique_ptr<BankThread> worker(make(*rig.link));
    // The spy has to exist before the start, or a fast result could be missed. It records in the
    // thread that emits the signal, so the result is counted even though the test's thread is
    // blocked in wait().
    QSignalSpy spy(worker.get(), &BankThread::SigReadResultType);
    worker->start();
    QVERIFY(worker->wait(10000));
    // A worker reports exactly once for its whole block and not once for each byte.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), int(BankAccess::Done));
    QCOMPARE(rig.accessTexts(), expected);
}

// Provides main() with a QApplication, which the window's widgets need. The moc file has to be
// included after it because the test class with its Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestAddonBanks)
#include "tst_addonbanks.moc"
