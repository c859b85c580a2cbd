// Measures what recording a driver costs a station: the commit of one record
// (SQLite in WAL mode with full sync; PostgreSQL on a throwaway server that
// syncs its commits), with one station writing and with four at once, each
// on its own connection and thread as the stations do. Prints the time per
// record and how much longer a record takes with four stations than with one.

#include "production/recorddatabase.h"
#include "support/pgcluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const int RecordsPerStation = 200;

class Station : public QThread
{
public:
    Station(const DatabaseTarget &target, int index) : m_target(target), m_index(index) {}
    QString error;
    qint64 ms = 0;

protected:
    void run() override
    {
        ProductionDatabase db;
        qint64 runId = 0;
        RunInfo info;
        info.start = QDateTime::currentDateTime();
        info.stations = QStringList{QStringLiteral("S%1").arg(m_index)};
        if (!db.open(m_target, &error) || !db.beginRun(info, &runId, &error))
            return;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < RecordsPerStation; ++i) {
            DriverRecord r;
            r.recordId = ProductionDatabase::newRecordId();
            r.runId = runId;
            r.station = info.stations.first();
            r.time = QDateTime::currentDateTime();
            r.identification = QStringLiteral("%1-%2").arg(m_index).arg(i);
            r.identityKnown = r.passed = true;
            bool seen = false;
            if (!db.identificationPassed(r.identification, &seen, &error)
                || !db.addRecord(r, &error))
                return;
        }
        ms = timer.elapsed();
    }

private:
    DatabaseTarget m_target;
    int m_index;
};

// Milliseconds per record with `stations` writing at once; -1 on a failure.
double perRecord(const DatabaseTarget &target, int stations, QString *error)
{
    std::vector<std::unique_ptr<Station>> all;
    for (int i = 0; i < stations; ++i)
        all.push_back(std::make_unique<Station>(target, i));
    for (auto &s : all)
        s->start();
    qint64 slowest = 0;
    for (auto &s : all) {
        s->wait();
        if (!s->error.isEmpty()) {
            *error = s->error;
            return -1;
        }
        slowest = std::max(slowest, s->ms);
    }
    return double(slowest) / RecordsPerStation;
}

void measure(QTextStream &out, const QString &name, const DatabaseTarget &one,
             const DatabaseTarget &four)
{
    QString error;
    const double single = perRecord(one, 1, &error);
    const double shared = single < 0 ? -1 : perRecord(four, 4, &error);
    if (shared < 0) {
        out << name << ": " << error << '\n';
        return;
    }
    out << QStringLiteral("%1: %2 ms per record with one station, %3 ms with four "
                          "(ratio %4)\n")
               .arg(name)
               .arg(single, 0, 'f', 2)
               .arg(shared, 0, 'f', 2)
               .arg(shared / single, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    QString error;

    DatabaseTarget one, four;
    parseDatabaseArgument(dir.filePath("one.db"), &one, &error);
    parseDatabaseArgument(dir.filePath("four.db"), &four, &error);
    out << RecordsPerStation << " records per station, each looked up and committed\n";
    measure(out, "SQLite", one, four);
    out.flush();

    PgCluster pg;
    pg.setDurable(true);
    if (!pg.start(&error) || !pg.createDatabase("one", &error)
        || !pg.createDatabase("four", &error)) {
        out << "PostgreSQL: not measured: " << error << '\n';
        return 0;
    }
    parseDatabaseArgument(pg.url("one"), &one, &error);
    parseDatabaseArgument(pg.url("four"), &four, &error);
    measure(out, "PostgreSQL", one, four);
    return 0;
}
