// Tests of profiles in the three main windows: the keys the window could not
// take from the file are listed in one box after loading, and a save or load
// that cannot be done says where and why instead of nothing.

#include "core/driver/profile.h"
#include "ui/common/dialogprompts.h"
#include "ui/startup/programentry.h"
#include "sim/simdevice.h"
#include "support/driverwindowrig.h"
#include "support/queuedprompts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A profile of the family that loads cleanly, changed by `changes`: "Key=value"
// sets a key, a bare "Key" leaves it out.
QStringList profileLines(const QString &family, const QStringList &changes)
{
    // The map keeps its keys sorted, so the lines come out in alphabetical order whatever was
    // inserted or changed. Tests that expect another order therefore check the order in which the
    // profile is loaded, not that of the file.
    QMap<QString, QString> keys{{"DALIBusPower", "1"},     {"CurrentProgrammingValue", "1200"},
                                {"OTPTriggerPoint", "90"}, {"CurrentDimLevel", "200"},
                                {"NTCType", "1"}};
    // Anything but r1c gets the address and channel keys. The full channel state differs by
    // family: 7 for r3c, 3 for r2c.
    if (family != "r1c") {
        keys.insert("AddressMode", "1");
        keys.insert("CurrentProgrammingChannel", "2");
        keys.insert("ChannelState", family == "r3c" ? "7" : "3");
    }
    for (const QString &change : changes) {
        // The split is at the first '=': "NTCType=1,0" sets NTCType to "1,0". "OTPTriggerPoint"
        // has no '=', so indexOf gives -1 and the key is removed. "Key=" would keep the key with
        // an empty value.
        const int eq = change.indexOf('=');
        if (eq < 0)
            keys.remove(change);
        else
            keys.insert(change.left(eq), change.mid(eq + 1));
    }
    QStringList lines;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        lines.append(it.key() + '=' + it.value());
    return lines;
}

// The name is fixed, so a second call for the same folder replaces the first profile. An empty
// path comes back when the file cannot be opened. The QFile closes as the function returns, so the
// text is on disk before a caller reads it.
QString writeProfile(const QTemporaryDir &dir, const QStringList &lines)
{
    const QString path = dir.filePath("p.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // QSettings reads the keys of an INI file's [General] section without a group prefix, so they
    // are found by their bare names.
    f.write(("[General]\n" + lines.join('\n') + '\n').toUtf8());
    return path;
}

DriverFamily driverFamily(const QString &name)
{
    // Any other name counts as single channel, here and in onWindow, while profileLines tests for
    // "r1c". A new family name has to be added in all three places.
    return name == "r3c" ? DriverFamily::ThreeChannel
           : name == "r2c" ? DriverFamily::TwoChannel
                           : DriverFamily::SingleChannel;
}

// The box's wording, compared for equality by the tests. The lines stand in one block between
// blank lines, joined by line breaks and without a trailing one.
QString boxText(const QString &path, const QStringList &lines)
{
    return "Some values of the profile " + path + " could not be read:\n\n" + lines.join('\n')
           + "\n\nCheck them before writing to the driver.";
}

// Runs `body` on an opened window of the family.
template<typename Body>
void onWindow(const QString &family, Prompts &prompts, Body body)
{
    // The three rigs are different types, so `body` is compiled once for each and has to be a
    // generic lambda. The rig lives in its branch: the window is gone when onWindow returns, and
    // whatever a test wants to check of it must be read inside `body`.
    if (family == "r3c") {
        WindowRig<MainWindow81> rig(sim::Family::ThreeChannel);
        rig.open(prompts, false, 0);
        body(rig);
    } else if (family == "r2c") {
        WindowRig<MainWindow178DH> rig(sim::Family::TwoChannel);
        rig.open(prompts, false, 0);
        body(rig);
    } else {
        WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
        rig.open(prompts, false, 0);
        body(rig);
    }
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fallbacks_data();
    void fallbacks();
    void fallbackBox_data();
    void fallbackBox();
    void fallbackBoxOnScreen();
    void saveRefused_data();
    void saveRefused();
    void loadNotRegularFile();

private:
    // Made anew for each row, so the boxes it lists and the answers left in it belong to that row
    // alone.
    std::unique_ptr<QueuedPrompts> m_prompts;
    // Replacing it in init() deletes the previous row's folder with its files and FIFOs.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProfiles::initTestCase()
{
    initUiResources();
}

void TestProfiles::init()
{
    m_prompts = std::make_unique<QueuedPrompts>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProfiles::cleanup()
{
    // Runs after each row and makes the queued answers assertions of their own: a prompt nobody
    // expected fails the row, and so does an answer that no dialog asked for.
    QVERIFY2(m_prompts->unexpected().isEmpty(),
             qPrintable(m_prompts->unexpected().join(QLatin1String(" | "))));
    QCOMPARE(m_prompts->unusedAnswers(), 0);
}

void TestProfiles::fallbacks_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("fallbacks"); // "Key: held" or "Key missing"

    for (const char *family : {"r3c", "r2c", "r1c"})
        QTest::addRow("%s, clean", family) << family << QStringList{} << QStringList{};
    // The typo is a letter o among the digits. The second change has no '=', so the key is left
    // out and is reported as missing instead of with a held value.
    QTest::newRow("typo and a missing key")
        << "r3c" << QStringList{"CurrentProgrammingValue=10o0", "OTPTriggerPoint"}
        << QStringList{"CurrentProgrammingValue: 10o0", "OTPTriggerPoint missing"};
    QTest::newRow("level above the slider") << "r2c" << QStringList{"CurrentDimLevel=300"}
                                            << QStringList{"CurrentDimLevel: 300"};
    QTest::newRow("two-item list given 3") << "r3c" << QStringList{"AddressMode=3"}
                                           << QStringList{"AddressMode: 3"};
    QTest::newRow("channel list beyond CH02")
        << "r2c" << QStringList{"CurrentProgrammingChannel=3"}
                                              << QStringList{"CurrentProgrammingChannel: 3"};
    // 6 would be a number below the clean profile's 7, yet it is refused: the state is checked
    // against the accepted ones, not against a range.
    QTest::newRow("three-channel state 6") << "r3c" << QStringList{"ChannelState=6"}
                                           << QStringList{"ChannelState: 6"};
    QTest::newRow("two-channel state 5") << "r2c" << QStringList{"ChannelState=5"}
                                         << QStringList{"ChannelState: 5"};
    // QSettings splits an unquoted value at its comma into a list. The held text is that list
    // joined again, hence the space after the comma that the file does not have.
    QTest::newRow("value with a comma") << "r1c" << QStringList{"NTCType=1,0"}
                                        << QStringList{"NTCType: 1, 0"};
    // Taken as the file holds them: the write clamps a current, as one typed.
    QTest::newRow("current out of range, leading zero")
        << "r3c" << QStringList{"CurrentProgrammingValue=0800", "OTPTriggerPoint=250"}
        << QStringList{};
    QTest::newRow("single channel passes over other families' keys")
        << "r1c" << QStringList{"AddressMode=x", "ChannelState=9"} << QStringList{};
    // Those five are the whole r1c profile, so the file is left with its section header. The
    // expected order is that in which load reports the keys, and it is not alphabetical.
    QTest::newRow("empty single-channel profile")
        << "r1c"
        << QStringList{"DALIBusPower", "CurrentProgrammingValue", "OTPTriggerPoint",
                       "CurrentDimLevel", "NTCType"}
        << QStringList{"DALIBusPower missing", "CurrentProgrammingValue missing",
                       "OTPTriggerPoint missing", "CurrentDimLevel missing", "NTCType missing"};
}

void TestProfiles::fallbacks()
{
    QFETCH(QString, family);
    QFETCH(QStringList, changes);
    const QString path = writeProfile(*m_dir, profileLines(family, changes));
    QSettings file(path, QSettings::IniFormat);
    QList<Profile::Fallback> found;
    // The family decides which keys are looked for, so the same file can give different fallbacks
    // for another family.
    Profile::load(file, driverFamily(family), &found);
    QStringList got;
    // `held` goes into the text only for a key that the file has; a missing one is told by its
    // flag.
    for (const Profile::Fallback &f : found)
        got.append(f.missing ? f.key + " missing" : f.key + ": " + f.held);
    // QTEST compares with the row's column of that name, which is why "fallbacks" is not fetched
    // above.
    QTEST(got, "fallbacks");
}

void TestProfiles::fallbackBox_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("lines"); // of the box; none: no box

    const QStringList broken{"CurrentProgrammingValue=10o0", "OTPTriggerPoint"};
    // An r1c window shows 1250 before any load (see loadNotRegularFile), so the 2000 expected here
    // is put there by the load and is not a value left standing.
    const QStringList brokenLines{
        "CurrentProgrammingValue: the file holds \"10o0\"; the window shows 2000 mA.",
        QString::fromUtf8("OTPTriggerPoint: missing; the window shows 100 °C.")};
    for (const char *family : {"r3c", "r2c", "r1c"}) {
        QTest::addRow("%s, clean", family) << family << QStringList{} << QStringList{};
        QTest::addRow("%s, typo and a missing key", family) << family << broken << brokenLines;
    }
    // The lines are expected in the order of the box, not in the order of the changes: NTCType is
    // the third change but the fourth line. The current is not among the changes, so the window
    // still takes 1200 from the file.
    QTest::newRow("lists and channels")
        << "r3c"
        << QStringList{"AddressMode=on", "CurrentProgrammingChannel=7", "NTCType",
                       "CurrentDimLevel=999", "ChannelState=0"}
        << QStringList{"AddressMode: the file holds \"on\"; the window shows Single address.",
                       "CurrentProgrammingChannel: the file holds \"7\"; the window shows CH01.",
                       "CurrentDimLevel: the file holds \"999\"; the window shows 254.",
                       "NTCType: missing; the window shows 33K.",
                       "ChannelState: the file holds \"0\"; the window shows CH01, CH02, CH03 "
                       "activated."};
    QTest::newRow("two-channel state") << "r2c" << QStringList{"ChannelState=x"}
        << QStringList{"ChannelState: the file holds \"x\"; the window shows CH01, CH02 "
                       "activated."};
}

// One box after loading, with what the window now shows; none for a clean
// profile. Nothing is written to the driver for it.
void TestProfiles::fallbackBox()
{
    QFETCH(QString, family);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, lines);
    const QString path = writeProfile(*m_dir, profileLines(family, changes));
    // The answers are queued before the window opens, as the load action asks for the path and
    // shows its box while trigger() is still running.
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, path);
    if (!lines.isEmpty())
        m_prompts->queueOk();

    // A failed QCOMPARE returns from the lambda only. The checks below still run, but the row
    // already counts as failed.
    onWindow(family, *m_prompts, [&](auto &rig) {
        rig.template child<QAction>("actionLoad")->trigger();
        QCOMPARE(rig.status(), QString("Read saved config data."));
        const QString current = rig.template child<QLineEdit>("lineEditCurrent")->text();
        // contains() matches a whole entry of the list, so 2000 is expected just for the rows with
        // the typo.
        QCOMPARE(current, changes.contains("CurrentProgrammingValue=10o0") ? QString("2000")
                                                                            : QString("1200"));
        QVERIFY(rig.writesTo(3).isEmpty());
    });
    // The file dialog is among the shown prompts too, so the list is cut down to the notices
    // before it is compared.
    QStringList texts;
    for (const QueuedPrompts::Shown &s : m_prompts->shown())
        if (s.kind == QueuedPrompts::Kind::Notice)
            texts.append(s.title + " | " + s.text);
    // A list of one: two boxes with half the lines each would fail, as would a box for a clean
    // profile.
    const QStringList box{"Tip | " + boxText(path, lines)};
    QCOMPARE(texts, lines.isEmpty() ? QStringList{} : box);
}

// The box as the operator sees it: a message box titled "Tip" with OK.
void TestProfiles::fallbackBoxOnScreen()
{
    // The path still comes from the queue, but a notice goes to the real dialog code, so no OK is
    // queued: the timer below has to press it.
    struct OnScreen : QueuedPrompts
    {
        void notice(QWidget *parent, NoticeKind kind, const QString &title,
                    const QString &text) override
        {
            DialogPrompts().notice(parent, kind, title, text);
        }
    } prompts;
    const QString path = writeProfile(*m_dir, profileLines("r3c", {"OTPTriggerPoint"}));
    prompts.queuePath(QueuedPrompts::Kind::OpenFile, path);

    QString title, text;
    int buttons = 0;
    QTimer poll;
    // The modal box holds up trigger() in its own event loop, where this timer still fires. Ticks
    // without a visible message box do nothing, and what is to be checked is copied before the
    // click closes the box.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(20);
    Rig81 rig(sim::Family::ThreeChannel);
    rig.open(prompts, false, 0);
    rig.child<QAction>("actionLoad")->trigger();
    poll.stop();
    // Had no box come up, the title would still be empty and the count 0, so these comparisons
    // also prove that one was shown.
    QCOMPARE(title, QString("Tip"));
    QCOMPARE(buttons, 1);
    QCOMPARE(text, boxText(path, {QString::fromUtf8(
                                     "OTPTriggerPoint: missing; the window shows 100 °C.")}));
    // cleanup() looks at m_prompts, which this test does not use, so its own prompts are checked
    // here.
    QVERIFY(prompts.unexpected().isEmpty());
}

void TestProfiles::saveRefused_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("kind"); // what stands in the way
    QTest::addColumn<QString>("reason");

    // Each reason starts with a colon because saveRefused appends it straight to the path in the
    // way.
    QTest::newRow("folder that does not exist") << "r3c" << "no folder" << ": no such folder";
    QTest::newRow("file name taken by a folder") << "r2c" << "folder" << ": is a directory";
    QTest::newRow("FIFO of the file's name") << "r1c" << "fifo" << ": not a regular file";
}

// The operator learns where and why; a FIFO stays a FIFO, and the save
// does not wait on it for a reader.
void TestProfiles::saveRefused()
{
    QFETCH(QString, family);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString dir = kind == "no folder" ? m_dir->filePath("gone") : m_dir->path();
    // The path comes from the function that names a family's profile, so the obstacle is put at
    // the very name the save will use.
    const QString file = Profile::filePath(dir, driverFamily(family));
    if (kind == "folder")
        QVERIFY(QDir().mkdir(file));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Two answers: the folder chosen for the save, then OK for the notice that refuses it.
    m_prompts->queuePath(QueuedPrompts::Kind::Directory, dir);
    m_prompts->queueOk();

    onWindow(family, *m_prompts, [&](auto &rig) {
        rig.template child<QAction>("actionSave")->trigger();
        QCOMPARE(rig.status(), QString("Save config file failed."));
    });
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{"The profile was not saved.\n" + file + reason});
    struct stat status;
    if (kind == "fifo") {
        // stat() asks for the type without opening the FIFO; opening it for reading would wait for
        // a writer.
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
    // QDir::Files lists neither the FIFO nor the folder put there as obstacles. What it would show
    // is a profile or a temporary file left by the refused save, even one with a hidden name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Reading a FIFO would wait for a writer for good: refused, the window as
// it was.
void TestProfiles::loadNotRegularFile()
{
    const QString fifo = m_dir->filePath("p.ini");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_prompts->queuePath(QueuedPrompts::Kind::OpenFile, fifo);
    m_prompts->queueOk();
    WindowRig<MainWindow86> rig(sim::Family::SingleChannel);
    rig.open(*m_prompts, false, 0);
    // Read after the window has opened, so the comparison below covers just what the load did.
    const QString before = rig.status();
    rig.child<QAction>("actionLoad")->trigger();
    QCOMPARE(rig.status(), before);
    // 1250 is the current the window has without a profile. A load that had begun to fill the
    // window would have changed it.
    QCOMPARE(rig.child<QLineEdit>("lineEditCurrent")->text(), QString("1250"));
    QCOMPARE(m_prompts->shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{"The profile was not read.\n" + fifo + ": not a regular file"});
}

// The windows need a QApplication, which this main provides.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
