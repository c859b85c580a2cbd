// The Debian package as a technician's laptop gets it: unpacked into a
// temporary folder, its programs run from there against the system's Qt and
// its plug-ins, its desktop files and the package itself checked by the
// distribution's own tools.

#include "support/simprocess.h"

#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs a program to its end, without a display: the programs under test must
// answer --help and --version on a line PC's console.
Run run(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        r.err = QStringLiteral("did not end: ") + program;
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QString AppId = QStringLiteral("io.github.nelo_tools.nelo");

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contents_data();
    void contents();
    void dependsOnPlugins();
    void versions_data();
    void versions();
    void help_data();
    void help();
    void readFromUnpackedSimulator();
    void manPages_data();
    void manPages();
    void completionOffersCommands();
    void manualsWhereThePagesSay();
    void distributionChecks_data();
    void distributionChecks();

private:
    QString bin(const QString &name) const { return m_root.filePath("usr/bin/" + name); }

    QString m_deb;
    QTemporaryDir m_root;
};

void TestPackage::initTestCase()
{
    m_deb = QStringLiteral(NELO_PACKAGE_DIR "/nelo_" NELO_PROJECT_VERSION "_" NELO_DEB_ARCH ".deb");
    QVERIFY2(QFileInfo(m_deb).isFile(), qPrintable("no package at " + m_deb));
    QVERIFY(m_root.isValid());
    const Run x = run(QStringLiteral("dpkg-deb"), {"-x", m_deb, m_root.path()});
    QVERIFY2(x.code == 0, qPrintable(x.err));
}

void TestPackage::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("nelo") << "usr/bin/nelo" << true;
    QTest::newRow("nelo-cli") << "usr/bin/nelo-cli" << true;
    QTest::newRow("nelo-simpty") << "usr/bin/nelo-simpty" << true;
    QTest::newRow("desktop entry") << "usr/share/applications/" + AppId + ".desktop" << false;
    QTest::newRow("icon") << "usr/share/icons/hicolor/scalable/apps/" + AppId + ".svg" << false;
    QTest::newRow("AppStream") << "usr/share/metainfo/" + AppId + ".metainfo.xml" << false;
    QTest::newRow("copyright") << "usr/share/doc/nelo/copyright" << false;
    QTest::newRow("changelog") << "usr/share/doc/nelo/changelog.gz" << false;
    for (const char *page : {"nelo", "nelo-cli", "nelo-simpty"})
        QTest::newRow(page) << QStringLiteral("usr/share/man/man1/%1.1.gz").arg(page) << false;
    QTest::newRow("completion") << "usr/share/bash-completion/completions/nelo-cli" << false;
}

// Where the desktops, the menus and dpkg look for them.
void TestPackage::contents()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(m_root.filePath(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QCOMPARE(file.isExecutable(), executable);
}

// dpkg-shlibdeps finds the libraries the programs link; the Qt plug-ins they
// load at run time are named by hand, and neither may be missing.
void TestPackage::dependsOnPlugins()
{
    const Run f = run(QStringLiteral("dpkg-deb"), {"-f", m_deb, "Depends"});
    QVERIFY2(f.code == 0, qPrintable(f.err));
    const QStringList depends = f.out.trimmed().split(QStringLiteral(", "));
    const auto named = [&depends](const QString &package) {
        return std::any_of(depends.begin(), depends.end(), [&package](const QString &d) {
            return d == package || d.startsWith(package + QLatin1Char(' '));
        });
    };
    for (const char *package : {"libqt5sql5-sqlite", "libqt5sql5-psql", "libqt5svg5",
                                "libqt5serialport5", "libqt5core5a", "libqt5widgets5",
                                "libqt5charts5", "libc6"})
        QVERIFY2(named(package), qPrintable(QString(package) + " not in: " + f.out));
}

void TestPackage::versions_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("nelo") << "nelo";
    QTest::newRow("nelo-cli") << "nelo-cli";
    QTest::newRow("nelo-simpty") << "nelo-simpty";
}

// Every program and the package say the version the build was given.
void TestPackage::versions()
{
    QFETCH(QString, program);
    const Run r = run(bin(program), {"--version"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, program + " " NELO_PROJECT_VERSION "\n");
    const Run f = run(QStringLiteral("dpkg-deb"), {"-f", m_deb, "Version"});
    QCOMPARE(f.out.trimmed(), QStringLiteral(NELO_PROJECT_VERSION));
}

void TestPackage::help_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("nelo-cli") << "nelo-cli" << R"(^Usage: nelo-cli .*\n  read .*--version)";
    QTest::newRow("nelo") << "nelo" << R"(^Usage: nelo \[--port NAME\].*dialout)";
}

void TestPackage::help()
{
    QFETCH(QString, program);
    QFETCH(QString, pattern);
    const Run r = run(bin(program), {"--help"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
                 .match(r.out)
                 .hasMatch(),
             qPrintable(r.out));
    QCOMPARE(r.err, QString());
}

// The unpacked nelo-cli reads a driver through the unpacked simulator, over a
// real pseudo-terminal and Qt's serial port.
void TestPackage::readFromUnpackedSimulator()
{
    QProcess sim;
    const QString device = SimProcess::start(sim, bin("nelo-simpty"), {"--family", "r1c"});
    QVERIFY2(device.startsWith("/dev/"), qPrintable(sim.readAllStandardError()));
    const Run r = run(bin("nelo-cli"), {"--port", device, "read", "--json"});
    SimProcess::stop(sim);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value("port").toString(), device);
    QCOMPARE(o.value("family").toString(), QString("NELO-R1C"));
    QVERIFY(o.value("settings").isObject());
}

void TestPackage::manPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("nelo") << "nelo";
    QTest::newRow("nelo-cli") << "nelo-cli";
    QTest::newRow("nelo-simpty") << "nelo-simpty";
}

// man renders each installed page, compressed as it is installed, without a
// warning.
void TestPackage::manPages()
{
    QFETCH(QString, page);
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("man"), {"--warnings", "-E", "UTF-8", "-l",
                                    m_root.filePath("usr/share/man/man1/" + page + ".1.gz")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(p.exitCode(), 0);
    // Without a terminal man may still overstrike: bold and underline undone.
    const QString shown =
        QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(".\b"));
    QVERIFY2(shown.contains(QStringLiteral("\nNAME\n")) && shown.contains(page.toUpper() + "(1)"),
             qPrintable(shown.left(400)));
}

// The installed completion, sourced as bash-completion sources it, offers
// nelo-cli's commands.
void TestPackage::completionOffersCommands()
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        QSKIP("bash is not installed");
    const Run r = run(bash, {"--norc", "--noprofile", "-c",
                             "source \"$0\" && COMP_WORDS=(nelo-cli '') && COMP_CWORD=1 && "
                             "_nelo_cli && printf '%s\\n' \"${COMPREPLY[@]}\"",
                             m_root.filePath("usr/share/bash-completion/completions/nelo-cli")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"ports", "detect", "read", "apply", "flash", "hex-info", "produce",
                          "records", "init-db"}));
}

// Every manual the manual pages name is in the folder they name, and every
// link of an installed manual to a file beside it (a manual, a picture) holds.
void TestPackage::manualsWhereThePagesSay()
{
    const QString folder = QStringLiteral("/usr/share/doc/nelo/");
    const QDir docs(m_root.filePath(folder.mid(1)));
    QStringList manuals;
    for (const char *page : {"nelo", "nelo-cli", "nelo-simpty"}) {
        const Run r = run(QStringLiteral("gzip"),
                          {"-dc", m_root.filePath(QStringLiteral("usr/share/man/man1/%1.1.gz")
                                                      .arg(QLatin1String(page)))});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString text = QString(r.out).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        const int at = text.indexOf(folder);
        QVERIFY2(at >= 0, page);
        QStringList named;
        auto it = QRegularExpression("^[a-z-]+\\.md$", QRegularExpression::MultilineOption)
                      .globalMatch(text.mid(at));
        while (it.hasNext())
            named << it.next().captured(0);
        QVERIFY2(named.size() >= 4, qPrintable(named.join(' ')));
        manuals += named;
    }
    manuals.removeDuplicates();
    const QRegularExpression link("\\]\\(([^():#]+)\\)");
    for (const QString &manual : manuals) {
        QFile file(docs.filePath(manual));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(manual + " is not in " + folder));
        auto it = link.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            QVERIFY2(docs.exists(target), qPrintable(manual + " links to a missing " + target));
        }
    }
}

void TestPackage::distributionChecks_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("unpacked"); // the file checked, in the package; empty: the .deb
    QTest::newRow("desktop entry")
        << "desktop-file-validate" << QStringList()
        << "usr/share/applications/" + AppId + ".desktop";
    QTest::newRow("AppStream") << "appstreamcli" << QStringList{"validate", "--no-net"}
                               << "usr/share/metainfo/" + AppId + ".metainfo.xml";
    QTest::newRow("lintian") << "lintian"
                             << QStringList{"--fail-on", "error"} << QString();
}

// The distribution's own checks find no fault; the warnings lintian still
// gives are listed, with the reason each stays, in the README.
void TestPackage::distributionChecks()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QString, unpacked);
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        QSKIP(qPrintable(tool + " is not installed (scripts/install-deps installs it)"));
    args << (unpacked.isEmpty() ? m_deb : m_root.filePath(unpacked));
    const Run r = run(path, args, 240000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    if (tool == QLatin1String("lintian"))
        QVERIFY2(!r.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
