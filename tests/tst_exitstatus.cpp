// The exit statuses of nelo-cli as the README documents them and as the
// program declares them.

#include "cli/exitcode.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestExitStatus : public QObject
{
    Q_OBJECT
private slots:
    void readmeTableIsTheProgramsTable();
    void helpListsEveryStatus();
};

namespace {
using Rows = QList<QPair<int, QString>>;

// The rows "| status | meaning |" of the README's table after "Exit status:",
// code marks dropped.
Rows readmeRows(QString *error)
{
    QFile f(QStringLiteral(NELO_README));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + f.fileName();
        return {};
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const int start = lines.indexOf(QStringLiteral("Exit status:"));
    if (start < 0) {
        *error = QStringLiteral("no \"Exit status:\" line");
        return {};
    }
    static const QRegularExpression row(QStringLiteral("^\\|\\s*(\\d+)\\s*\\|\\s*(.*?)\\s*\\|$"));
    Rows rows;
    int i = start + 1;
    while (i < lines.size() && lines.at(i).trimmed().isEmpty())
        ++i;
    for (; i < lines.size() && lines.at(i).startsWith(QLatin1Char('|')); ++i) {
        const QRegularExpressionMatch m = row.match(lines.at(i));
        if (m.hasMatch())
            rows.append({m.captured(1).toInt(), m.captured(2).remove(QLatin1Char('`'))});
    }
    return rows;
}

Rows programRows()
{
    Rows rows;
    for (const ExitCode::Status &s : ExitCode::Table)
        rows.append({s.code, QString::fromLatin1(s.meaning)});
    return rows;
}
} // namespace

// Same statuses, same meanings, same order: a status added to, renumbered in
// or reworded in one place and not the other fails here.
void TestExitStatus::readmeTableIsTheProgramsTable()
{
    QString error;
    const Rows readme = readmeRows(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!readme.isEmpty());
    QCOMPARE(readme, programRows());
}

// The help's list: each status once, in the table's order, with its meaning
// after the number (a long one continued under itself), within 80 columns.
void TestExitStatus::helpListsEveryStatus()
{
    const QStringList lines = ExitCode::helpList().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression line(QStringLiteral("^  (\\d+) +(\\S.*)$"));
    static const QRegularExpression continued(QStringLiteral("^      (\\S.*)$"));
    Rows listed;
    for (const QString &l : lines) {
        QVERIFY2(l.size() <= 80, qPrintable(l));
        const QRegularExpressionMatch more = continued.match(l);
        if (more.hasMatch() && !listed.isEmpty()) {
            listed.last().second += QLatin1Char(' ') + more.captured(1);
            continue;
        }
        const QRegularExpressionMatch m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        listed.append({m.captured(1).toInt(), m.captured(2)});
    }
    QCOMPARE(listed, programRows());
    // The constants the commands return are the table's codes.
    const QList<int> named = {ExitCode::Success,       ExitCode::Usage,          ExitCode::NoTool,
                              ExitCode::NoDriver,      ExitCode::UnknownFamily,  ExitCode::FamilyMismatch,
                              ExitCode::WrongMode,     ExitCode::FileError,      ExitCode::Communication,
                              ExitCode::FlashFailed,
                              ExitCode::RecordsWaiting};
    QList<int> codes;
    for (const auto &r : listed)
        codes.append(r.first);
    QCOMPARE(codes, named);
}

QTEST_APPLESS_MAIN(TestExitStatus)
#include "tst_exitstatus.moc"
