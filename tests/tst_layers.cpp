// The folders of src/ and which way their includes may go. The first folder
// of a path is the library a file is in; inside a library the areas are
// stacked too. An include that goes against the stack, or a folder the stack
// does not place, is a fault a reader would not see from the paths.

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void sourceTreeFollowsTheStack();
    void checkerFindsWrongIncludes_data();
    void checkerFindsWrongIncludes();
};

namespace {

// Each folder with the folders it may include from. "core/*" stands for
// every area of core. Nothing under src/ includes the simulator or the tests.
QMap<QString, QStringList> allowedIncludes()
{
    const QStringList core{"core/link", "core/common", "core/driver", "core/firmware",
                           "core/addon", "core/startup", "core/report"};
    QMap<QString, QStringList> allowed;
    allowed["core/link"] = QStringList();
    allowed["core/common"] = QStringList();
    allowed["core/driver"] = QStringList{"core/link", "core/common"};
    allowed["core/firmware"] = QStringList{"core/link", "core/common"};
    allowed["core/addon"] = QStringList{"core/link", "core/common"};
    allowed["core/startup"] = QStringList{"core/link", "core/common", "core/driver", "core/firmware",
                                          "core/addon"};
    allowed["core/report"] = QStringList{"core/link", "core/common", "core/driver", "core/firmware",
                                         "core/addon"};
    allowed["pdf"] = core;
    allowed["production"] = core;
    allowed["cli"] = core + QStringList{"pdf", "production"};
    allowed["cli/commands"] = core + QStringList{"pdf", "production", "cli"};
    allowed["ui/common"] = core;
    allowed["ui/forms"] = QStringList();
    allowed["ui/resources"] = QStringList();
    allowed["ui/commlog"] = core + QStringList{"ui/common"};
    allowed["ui/firmware"] = core + QStringList{"pdf", "ui/common"};
    allowed["ui/addon"] = core + QStringList{"pdf", "ui/common", "ui/commlog"};
    allowed["ui/driverwin"] =
        core + QStringList{"pdf", "ui/common", "ui/commlog", "ui/addon", "ui/firmware"};
    allowed["ui/startup"] = core + QStringList{"pdf", "ui/common", "ui/commlog", "ui/addon",
                                               "ui/firmware", "ui/driverwin"};
    return allowed;
}

// "FILE: what is wrong" for every include under `root` that the stack does
// not allow, and for every folder holding sources that it does not place.
QStringList violations(const QString &root, const QMap<QString, QStringList> &allowed)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    const QDir rootDir(root);
    QStringList found;
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = rootDir.relativeFilePath(path);
        const QString folder = QFileInfo(rel).path();
        if (!allowed.contains(folder)) {
            found << rel + ": its folder has no place in the stack";
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            found << rel + ": cannot be read";
            continue;
        }
        auto m = include.globalMatch(QString::fromUtf8(f.readAll()));
        while (m.hasNext()) {
            const QString target = m.next().captured(1);
            if (!target.contains(QLatin1Char('/'))) {
                // A generated file (a form, a moc file, the version) has no
                // folder; a source of the tree is named from src/.
                if (QFileInfo::exists(QFileInfo(path).dir().filePath(target)))
                    found << rel + ": includes " + target + " without its folder";
                continue;
            }
            const QString targetFolder = QFileInfo(target).path();
            if (targetFolder == folder)
                continue;
            if (target.startsWith(QLatin1String("sim/")) ||
                target.startsWith(QLatin1String("support/"))) {
                found << rel + ": includes " + target + " (the simulator or the tests)";
                continue;
            }
            if (!rootDir.exists(target))
                continue;  // a system or Qt header
            if (!allowed.value(folder).contains(targetFolder))
                found << rel + ": includes " + target + ", against the stack";
        }
    }
    return found;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

void TestLayers::sourceTreeFollowsTheStack()
{
    const QStringList found = violations(QStringLiteral(NELO_SOURCE_ROOT), allowedIncludes());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The checker itself, on a small tree: a good include passes, each kind of
// wrong one is named.
void TestLayers::checkerFindsWrongIncludes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("down the stack") << "ui/addon/page.cpp"
                                    << QByteArray("#include \"core/link/uartdrv.h\"\n") << "";
    QTest::newRow("beside it") << "core/link/uartdrv.cpp"
                               << QByteArray("#include \"core/link/uartdrv.h\"\n#include <QString>\n")
                               << "";
    QTest::newRow("beside it, without its folder")
        << "core/link/uartdrv.cpp" << QByteArray("#include \"uartdrv.h\"\n")
        << "core/link/uartdrv.cpp: includes uartdrv.h without its folder";
    QTest::newRow("a generated file") << "ui/addon/page.cpp"
                                      << QByteArray("#include \"ui_page.h\"\n") << "";
    QTest::newRow("core up into ui")
        << "core/link/bad.cpp" << QByteArray("#include \"ui/addon/page.h\"\n")
        << "core/link/bad.cpp: includes ui/addon/page.h, against the stack";
    QTest::newRow("sideways in core")
        << "core/driver/bad.cpp" << QByteArray("  #  include \"core/report/r.h\"\n")
        << "core/driver/bad.cpp: includes core/report/r.h, against the stack";
    QTest::newRow("the simulator")
        << "core/link/bad.cpp" << QByteArray("#include \"sim/simdevice.h\"\n")
        << "core/link/bad.cpp: includes sim/simdevice.h (the simulator or the tests)";
    QTest::newRow("unplaced folder") << "widgets/thing.cpp" << QByteArray("\n")
                                     << "widgets/thing.cpp: its folder has no place in the stack";
}

void TestLayers::checkerFindsWrongIncludes()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *header : {"core/link/uartdrv.h", "ui/addon/page.h", "core/report/r.h"})
        QVERIFY(writeFile(dir.filePath(QLatin1String(header)), "#pragma once\n"));
    QVERIFY(writeFile(dir.filePath(file), text));

    const QStringList found = violations(dir.path(), allowedIncludes());
    QCOMPARE(found, expected.isEmpty() ? QStringList() : QStringList{expected});
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
