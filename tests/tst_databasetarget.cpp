// The --db argument: an SQLite file or a PostgreSQL URL read as psql reads
// it (host names, IPv4 and bracketed IPv6 addresses, socket folders), the
// program's refusals (a password, a parameter it does not allow, a ';'),
// what libpq is given, and the text messages show of it.

#include "production/databasetarget.h"

#include <QtTest>

class TestDatabaseTarget : public QObject
{
    Q_OBJECT

private slots:
    void parseArgument_data();
    void parseArgument();
};

void TestDatabaseTarget::parseArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options"); // what libpq is given
    QTest::addColumn<QString>("shown");   // what messages show

    QTest::newRow("default file") << "" << true << false << "production.db" << "" << "" << -1
                                  << "" << "" << "";
    QTest::newRow("other file") << "line2/records.db" << true << false << "line2/records.db" << ""
                                << "" << -1 << "" << "" << "";
    QTest::newRow("server") << "postgresql://ops@db.plant:5433/line" << true << true << ""
                            << "ops" << "db.plant" << 5433 << "line" << "connect_timeout=10"
                            << "postgresql://ops@db.plant:5433/line";
    // A primary and its standby: libpq takes the first that accepts writes.
    QTest::newRow("two hosts, a port each")
        << "postgresql://ops@a:5432,b:5433/line" << true << true << "" << "ops" << "a,b" << -1
        << "line" << "connect_timeout=10;port='5432,5433'"
        << "postgresql://ops@a:5432,b:5433/line";
    QTest::newRow("two hosts, the default port")
        << "postgresql://nelo_line@db1,db2/production?target_session_attrs=read-write" << true
        << true << "" << "nelo_line" << "db1,db2" << -1 << "production"
        << "connect_timeout=10;target_session_attrs='read-write'"
        << "postgresql://nelo_line@db1,db2/production?target_session_attrs=read-write";
    QTest::newRow("default port") << "postgres://ops@db.plant/line" << true << true << "" << "ops"
                                  << "db.plant" << -1 << "line" << "connect_timeout=10"
                                  << "postgresql://ops@db.plant/line";
    QTest::newRow("scheme in capitals") << "POSTGRESQL://ops@db.plant/line" << true << true << ""
                                        << "ops" << "db.plant" << -1 << "line"
                                        << "connect_timeout=10"
                                        << "postgresql://ops@db.plant/line";
    QTest::newRow("IPv6") << "postgresql://u@[::1]/db" << true << true << "" << "u" << "::1" << -1
                          << "db" << "connect_timeout=10" << "postgresql://u@[::1]/db";
    QTest::newRow("IPv6 and a port")
        << "postgresql://u@[::1]:5432/db" << true << true << "" << "u" << "::1" << 5432 << "db"
        << "connect_timeout=10" << "postgresql://u@[::1]:5432/db";
    QTest::newRow("IPv6, port and parameters")
        << "postgresql://ops@[fd00:7::2a]:6432/line?sslmode=require" << true << true << "" << "ops"
        << "fd00:7::2a" << 6432 << "line" << "connect_timeout=10;sslmode='require'"
        << "postgresql://ops@[fd00:7::2a]:6432/line?sslmode=require";
    QTest::newRow("IPv4") << "postgresql://ops@10.0.4.17:5432/line" << true << true << "" << "ops"
                          << "10.0.4.17" << 5432 << "line" << "connect_timeout=10"
                          << "postgresql://ops@10.0.4.17:5432/line";
    QTest::newRow("socket folder") << "postgresql://ops@%2Fvar%2Frun%2Fpostgresql/line" << true
                                   << true << "" << "ops" << "/var/run/postgresql" << -1 << "line"
                                   << "connect_timeout=10"
                                   << "postgresql://ops@%2Fvar%2Frun%2Fpostgresql/line";
    // What messages show must read back as the same server.
    QTest::newRow("slash in the host") << "postgresql://ops@db%2Fplant/line" << true << true << ""
                                       << "ops" << "db/plant" << -1 << "line"
                                       << "connect_timeout=10"
                                       << "postgresql://ops@db%2Fplant/line";
    QTest::newRow("'@' in the user") << "postgresql://ops%40plant@db.plant/line" << true << true
                                     << "" << "ops@plant" << "db.plant" << -1 << "line"
                                     << "connect_timeout=10"
                                     << "postgresql://ops%40plant@db.plant/line";
    QTest::newRow("TLS and a name")
        << "postgresql://ops@db.plant/line?sslmode=verify-full"
           "&sslrootcert=%2Fetc%2Fnelo%2Fplant%20ca.crt&application_name=line%202"
        << true << true << "" << "ops" << "db.plant" << -1 << "line"
        << "connect_timeout=10;sslmode='verify-full';sslrootcert='/etc/nelo/plant ca.crt';"
           "application_name='line 2'"
        << "postgresql://ops@db.plant/line?sslmode=verify-full"
           "&sslrootcert=%2Fetc%2Fnelo%2Fplant%20ca.crt&application_name=line%202";
    QTest::newRow("own time-out, quotes kept apart")
        << "postgresql://ops@db.plant/line?connect_timeout=3&application_name=O'Neil%5C"
        << true << true << "" << "ops" << "db.plant" << -1 << "line"
        << "connect_timeout='3';application_name='O\\'Neil\\\\'"
        << "postgresql://ops@db.plant/line?connect_timeout=3&application_name=O%27Neil%5C";
    QTest::newRow("password parameter") << "postgresql://ops@db.plant/line?password=s3cret"
                                        << false;
    QTest::newRow("password parameter, other case")
        << "postgresql://ops@db.plant/line?sslmode=require&PASSWORD=s3cret" << false;
    // Qt's driver makes every ';' a space: this would give libpq a password.
    QTest::newRow("';' in a value")
        << "postgresql://ops@db.plant/line?application_name=a%3Bpassword%3Ds3cret" << false;
    QTest::newRow("server setting") << "postgresql://ops@db.plant/line?options=-cs3cret" << false;
    QTest::newRow("host as a parameter") << "postgresql://ops@db.plant/line?host=s3cret" << false;
    QTest::newRow("unknown sslmode") << "postgresql://ops@db.plant/line?sslmode=s3cret" << false;
    QTest::newRow("time-out not a number")
        << "postgresql://ops@db.plant/line?connect_timeout=s3cret" << false;
    QTest::newRow("parameter twice")
        << "postgresql://ops@db.plant/line?sslmode=require&sslmode=disable" << false;
    QTest::newRow("parameter without a value") << "postgresql://ops@db.plant/line?sslmode"
                                               << false;
    QTest::newRow("password") << "postgresql://ops:s3cret@db.plant/line" << false;
    QTest::newRow("password, IPv6") << "postgresql://ops:s3cret@[::1]:5432/line" << false;
    QTest::newRow("empty password") << "postgresql://ops:@db.plant/line" << false;
    QTest::newRow("no user") << "postgresql://db.plant/line" << false;
    QTest::newRow("no user, IPv6") << "postgresql://[::1]/line" << false;
    QTest::newRow("no host") << "postgresql://ops@/line" << false;
    QTest::newRow("no database") << "postgresql://ops@db.plant/" << false;
    QTest::newRow("bad port") << "postgresql://ops@db.plant:99999/line" << false;
    QTest::newRow("empty port") << "postgresql://ops@db.plant:/line" << false;
    QTest::newRow("port not a number") << "postgresql://ops@[::1]:54x/line" << false;
    QTest::newRow("a port out of two out of range")
        << "postgresql://ops@a:5432,b:99999/line" << false;
    QTest::newRow("IPv6 not closed") << "postgresql://ops@[::1/line" << false;
    QTest::newRow("IPv6 empty") << "postgresql://ops@[]/line" << false;
    QTest::newRow("bad percent code") << "postgresql://ops@db.plant/li%zzne" << false;
    QTest::newRow("other scheme") << "mysql://ops@db.plant/line" << false;
}

void TestDatabaseTarget::parseArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, ok);
    DatabaseTarget target;
    QString error;
    QCOMPARE(parseDatabaseArgument(argument, &target, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains("s3cret"), qPrintable(error)); // never echoed
        return;
    }
    QFETCH(bool, postgres);
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QCOMPARE(target.kind == DatabaseTarget::Kind::PostgreSQL, postgres);
    QCOMPARE(target.file, file);
    QCOMPARE(target.user, user);
    QCOMPARE(target.host, host);
    QCOMPARE(target.port, port);
    QCOMPARE(target.databaseName, database);
    if (postgres) {
        QFETCH(QString, options);
        QFETCH(QString, shown);
        QCOMPARE(connectOptions(target), options);
        QCOMPARE(target.display(), shown);
        // What messages show reads back as the same target.
        DatabaseTarget again;
        QVERIFY(parseDatabaseArgument(target.display(), &again, &error));
        QCOMPARE(again.user, user);
        QCOMPARE(again.host, host);
        QCOMPARE(again.port, port);
        QCOMPARE(again.databaseName, database);
        QCOMPARE(again.parameters, target.parameters);
    }
}

QTEST_GUILESS_MAIN(TestDatabaseTarget)
#include "tst_databasetarget.moc"
