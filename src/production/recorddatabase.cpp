#include "production/recorddatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVariant>

const char *const DefaultDatabaseFile = "production.db";

QString DriverRecord::resultText(bool passed, bool stopped)
{
    if (passed)
        return QStringLiteral("pass");
    return stopped ? QString::fromLatin1(StoppedResult) : QStringLiteral("fail");
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
}

// Sorts as text: the filter and the export order compare these.
const char *const UtcFormat = "yyyy-MM-ddTHH:mm:ss.zzzZ";

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QLatin1String(UtcFormat));
}

// ISO 8601 with the UTC offset the time was taken in, as the CSV log writes it.
QString localText(const QDateTime &time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime fromText(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODate);
}

QString sqlReason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text.isEmpty() ? tr("unknown database error") : text;
}

// The records table's columns that a schema version brought, each with its
// definition; `reference` is the type of a reference to a run.
QStringList recordColumns(int version, const QString &reference)
{
    QStringList columns;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->table == RecordColumn::Table::Records && c->since == version)
            columns.append(QLatin1String(c->sqlName) + QLatin1Char(' ')
                           + QString::fromLatin1(c->definition)
                                 .replace(QLatin1String("%1"), reference));
    }
    return columns;
}

// The schema, one list of statements per version step. A database of version
// N is brought to the program's version by running the steps after N in turn.
QStringList schemaStep(int version, bool postgres)
{
    const QString key = postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString reference = postgres ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    switch (version) {
    case 1:
        return {
            QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"),
            QStringLiteral("CREATE TABLE runs (id %1, started TEXT NOT NULL, ended TEXT, "
                           "host TEXT NOT NULL, program_version TEXT NOT NULL, "
                           "operator TEXT NOT NULL, work_order TEXT NOT NULL, "
                           "profile_file TEXT NOT NULL, profile_sha256 TEXT NOT NULL, "
                           "firmware_file TEXT NOT NULL, firmware_sha256 TEXT NOT NULL, "
                           "firmware_checksum TEXT NOT NULL, "
                           "stations TEXT NOT NULL)") // a JSON array of names
                .arg(key),
            QStringLiteral("CREATE TABLE records (id %1, ").arg(key)
                + recordColumns(1, reference).join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("CREATE INDEX records_identification ON records (identification)"),
        };
    case 2: {
        // The version in the file flashed beside the driver's own, and whether
        // the identity could be read at all.
        QStringList statements;
        for (const QString &column : recordColumns(2, reference))
            statements.append(QStringLiteral("ALTER TABLE records ADD COLUMN ") + column);
        return statements
               + QStringList{
                   QStringLiteral("UPDATE records SET identity_known = 1 "
                                  "WHERE identification <> ''"),
                   QStringLiteral("CREATE INDEX records_time ON records (time_utc)"),
               };
    }
    default:
        return {};
    }
}

bool execWith(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// The libpq parameters a --db URL may carry: those of the connection itself.
// The password is not one of them (PGPASSWORD or ~/.pgpass), nor the ones
// the URL's own parts give (host, port, user, dbname), nor server settings.
// Each with the values it takes (empty: any text; "#": a whole number).
QMap<QString, QStringList> urlParameterRules()
{
    const QStringList number{QStringLiteral("#")};
    const QStringList any;
    return {
        {QStringLiteral("application_name"), any},
        {QStringLiteral("channel_binding"), {"disable", "prefer", "require"}},
        {QStringLiteral("connect_timeout"), number},
        {QStringLiteral("gssencmode"), {"disable", "prefer", "require"}},
        {QStringLiteral("keepalives"), {"0", "1"}},
        {QStringLiteral("keepalives_count"), number},
        {QStringLiteral("keepalives_idle"), number},
        {QStringLiteral("keepalives_interval"), number},
        {QStringLiteral("krbsrvname"), any},
        {QStringLiteral("requirepeer"), any},
        {QStringLiteral("ssl_max_protocol_version"), {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
        {QStringLiteral("ssl_min_protocol_version"), {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
        {QStringLiteral("sslcert"), any},
        {QStringLiteral("sslcrl"), any},
        {QStringLiteral("sslcrldir"), any},
        {QStringLiteral("sslkey"), any},
        {QStringLiteral("sslmode"),
         {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}},
        {QStringLiteral("sslrootcert"), any},
        {QStringLiteral("sslsni"), {"0", "1"}},
        {QStringLiteral("target_session_attrs"),
         {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"}},
        {QStringLiteral("tcp_user_timeout"), number},
    };
}

// The query of a PostgreSQL URL, KEY=VALUE&..., percent-encoded. Messages
// name a key but never repeat a value.
bool parseUrlParameters(const QString &query, QList<QPair<QString, QString>> *parameters,
                        QString *error)
{
    if (query.isEmpty())
        return true;
    const QMap<QString, QStringList> rules = urlParameterRules();
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(pair.left(equals).toUtf8());
        const QString value =
            equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            *error = tr("the database URL must not hold a password; "
                        "give it in PGPASSWORD or ~/.pgpass");
            return false;
        }
        // A key is shown only when it is plain: it might be anything typed.
        bool plain = !key.isEmpty() && key.size() <= 40;
        for (QChar c : key)
            plain = plain && (c.isLower() || c.isDigit() || c == QLatin1Char('_'));
        if (!rules.contains(key)) {
            *error = plain ? tr("the database URL's parameter %1 is not one of %2")
                                 .arg(key, rules.keys().join(QStringLiteral(", ")))
                           : tr("the database URL's parameters are KEY=VALUE, the keys "
                                "one of %1")
                                 .arg(rules.keys().join(QStringLiteral(", ")));
            return false;
        }
        for (const auto &seen : *parameters) {
            if (seen.first == key) {
                *error = tr("the database URL's parameter %1 is given twice").arg(key);
                return false;
            }
        }
        bool text = !value.isEmpty();
        for (QChar c : value)
            text = text && c.isPrint() && c != QLatin1Char(';');
        const QStringList allowed = rules.value(key);
        bool ok = text;
        if (ok && allowed == QStringList{QStringLiteral("#")}) {
            for (QChar c : value)
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            ok = ok && value.size() <= 9;
        } else if (ok && !allowed.isEmpty()) {
            ok = allowed.contains(value);
        }
        if (!ok) {
            *error = allowed.isEmpty()
                         ? tr("the database URL's parameter %1 needs a value without ';' "
                              "or control characters")
                               .arg(key)
                     : allowed == QStringList{QStringLiteral("#")}
                         ? tr("the database URL's parameter %1 takes a whole number").arg(key)
                         : tr("the database URL's parameter %1 takes one of %2")
                               .arg(key, allowed.join(QStringLiteral(", ")));
            return false;
        }
        parameters->append({key, value});
    }
    return true;
}

QAtomicInt connectionCounter;

// How long a station waits for another's commit to the same SQLite file.
const int SqliteBusyMs = 30000;

// A run's columns as the readers select them, and the run they make.
const char RunColumns[] =
    "id, started, ended, host, program_version, operator, work_order, profile_file, "
    "profile_sha256, firmware_file, firmware_sha256, firmware_checksum, stations";

StoredRun storedRun(const QSqlQuery &query)
{
    StoredRun run;
    run.id = query.value(0).toLongLong();
    run.info.start = fromText(query.value(1));
    run.end = fromText(query.value(2));
    run.info.host = query.value(3).toString();
    run.info.programVersion = query.value(4).toString();
    run.info.operatorName = query.value(5).toString();
    run.info.workOrder = query.value(6).toString();
    run.info.profileFile = query.value(7).toString();
    run.info.profileSha256 = query.value(8).toString();
    run.info.firmwareFile = query.value(9).toString();
    run.info.firmwareSha256 = query.value(10).toString();
    run.info.firmwareChecksum = query.value(11).toString();
    for (const QJsonValue &name :
         QJsonDocument::fromJson(query.value(12).toString().toUtf8()).array())
        run.info.stations.append(name.toString());
    return run;
}

} // namespace

QString DatabaseTarget::display() const
{
    if (kind == Kind::SQLite)
        return file;
    // Percent-encoded, so that the text reads back as this target: a socket
    // folder's slashes, or a '?', '@' or ':' in a name, would change it.
    const auto encoded = [](const QString &text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    QStringList query;
    for (const auto &parameter : parameters)
        query.append(parameter.first + QLatin1Char('=') + encoded(parameter.second));
    return QStringLiteral("postgresql://%1@%2%3/%4%5")
        .arg(encoded(user), encoded(host), port > 0 ? QStringLiteral(":%1").arg(port) : QString(),
             encoded(databaseName),
             query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}

bool parseDatabaseArgument(const QString &argument, DatabaseTarget *target, QString *error)
{
    *target = DatabaseTarget();
    QString rest;
    for (const char *scheme : {"postgresql://", "postgres://"}) {
        if (argument.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            rest = argument.mid(int(qstrlen(scheme)));
    }
    if (rest.isEmpty() && !argument.contains(QLatin1String("://"))) {
        target->kind = DatabaseTarget::Kind::SQLite;
        target->file = argument.isEmpty() ? QString::fromLatin1(DefaultDatabaseFile) : argument;
        return true;
    }
    const QString form = tr("the database must be a file or postgresql://USER@HOST[:PORT]/DBNAME");
    if (rest.isEmpty()) {
        *error = form;
        return false;
    }
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    const int question = path.indexOf(QLatin1Char('?'));
    const QString query = question < 0 ? QString() : path.mid(question + 1);
    if (question >= 0)
        path.truncate(question);
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    const QString userInfo = at < 0 ? QString() : authority.left(at);
    // The message never repeats the argument: it may hold the password.
    if (userInfo.contains(QLatin1Char(':'))) {
        *error = tr("the database URL must not hold a password; "
                    "give it in PGPASSWORD or ~/.pgpass");
        return false;
    }
    QString hostPort = authority.mid(at + 1);
    int port = -1;
    const int colon = hostPort.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        port = hostPort.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            *error = tr("the database URL's port is not a number from 1 to 65535");
            return false;
        }
        hostPort.truncate(colon);
    }
    target->kind = DatabaseTarget::Kind::PostgreSQL;
    target->user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    target->host = QUrl::fromPercentEncoding(hostPort.toUtf8());
    target->port = port;
    target->databaseName = QUrl::fromPercentEncoding(path.toUtf8());
    if (target->user.isEmpty() || target->host.isEmpty() || target->databaseName.isEmpty()
        || target->databaseName.contains(QLatin1Char('/'))
        || target->databaseName.contains(QLatin1Char('?'))) {
        *error = form;
        return false;
    }
    return parseUrlParameters(query, &target->parameters, error);
}

QStringList databaseUrlParameters()
{
    return urlParameterRules().keys();
}

QString connectOptions(const DatabaseTarget &target)
{
    // libpq's own quoting; Qt's driver turns every ';' into a space, so
    // values with one were refused.
    QStringList options;
    bool timeout = false;
    for (const auto &parameter : target.parameters) {
        QString value = parameter.second;
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('\''), QLatin1String("\\'"));
        options.append(parameter.first + QStringLiteral("='") + value + QLatin1Char('\''));
        timeout = timeout || parameter.first == QLatin1String("connect_timeout");
    }
    // A server that is gone fails the start within seconds, not minutes.
    if (!timeout)
        options.prepend(QStringLiteral("connect_timeout=10"));
    return options.join(QLatin1Char(';'));
}

ProductionDatabase::ProductionDatabase()
    : m_connection(QStringLiteral("nelo-production-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

ProductionDatabase::~ProductionDatabase()
{
    close();
}

bool ProductionDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connection)
           && QSqlDatabase::database(m_connection, false).isOpen();
}

void ProductionDatabase::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool ProductionDatabase::fail(const QString &what, const QString &reason, QString *error)
{
    *error = m_target.display() + QStringLiteral(": ") + what + QStringLiteral(": ") + reason;
    return false;
}

bool ProductionDatabase::broken(QString *error) const
{
    if (!m_broken)
        return false;
    *error = m_brokenReason;
    return true;
}

bool ProductionDatabase::connectTo(const DatabaseTarget &target, QString *error)
{
    close();
    m_target = target;
    m_broken = false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(tr("cannot open the database"),
                    tr("Qt's %1 driver is not installed").arg(driver), error);
    if (!postgres && QFileInfo(target.file).isDir())
        return fail(tr("cannot open the database"), tr("is a directory"), error);

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
    if (postgres) {
        db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.databaseName);
        // No password here: libpq takes it from PGPASSWORD or ~/.pgpass.
        db.setConnectOptions(connectOptions(target));
    } else {
        db.setDatabaseName(target.file);
        // Stations of one PC share the file; a writer waits for another's
        // commit instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMs));
    }
    if (!db.open()) {
        QString reason = sqlReason(db.lastError());
        // libpq's words say that one is missing, not where it goes.
        if (postgres && reason.contains(QLatin1String("no password supplied")))
            reason += tr("; give the password in PGPASSWORD or in ~/.pgpass");
        db = QSqlDatabase();
        close();
        return fail(tr("cannot open the database"), reason, error);
    }
    return true;
}

bool ProductionDatabase::open(const DatabaseTarget &target, QString *error)
{
    if (!connectTo(target, error))
        return false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!postgres) {
        QSqlQuery query(db);
        // WAL with full sync: a commit is on disk when it returns, and a
        // reader (the export) never blocks a station. A new file changes to
        // WAL only while no other connection holds it, and SQLite does not
        // wait for that by itself: stations that open a new file together
        // try again for as long as a busy writer is waited for.
        bool wal = false;
        QElapsedTimer waited;
        waited.start();
        do {
            wal = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()
                  && query.value(0).toString().compare(QLatin1String("wal"),
                                                       Qt::CaseInsensitive) == 0;
            const QString code = query.lastError().nativeErrorCode();
            const bool busy = !query.lastError().isValid() || code == QLatin1String("5")
                              || code == QLatin1String("6"); // SQLITE_BUSY, SQLITE_LOCKED
            query.finish();
            if (wal || !busy)
                break;
            QThread::msleep(20);
        } while (waited.elapsed() < SqliteBusyMs);
        if (!wal) {
            const QString reason = query.lastError().isValid() ? sqlReason(query.lastError())
                                                               : tr("WAL mode refused");
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(tr("cannot open the database"), reason, error);
        }
        if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL"))
            || !query.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
            const QString reason = sqlReason(query.lastError());
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(tr("cannot open the database"), reason, error);
        }
    }
    db = QSqlDatabase();
    if (!createOrUpgrade(error)) {
        close();
        return false;
    }
    m_readVersion = SchemaVersion;
    return true;
}

bool ProductionDatabase::createOrUpgrade(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(db);
    const auto failed = [&](const QString &what) {
        const QString reason = sqlReason(query.lastError());
        if (db.isOpen())
            query.exec(QStringLiteral("ROLLBACK"));
        return fail(what, reason, error);
    };
    // One process at a time creates or upgrades: an immediate transaction
    // in SQLite, a transaction-wide lock in PostgreSQL.
    if (!query.exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return failed(tr("cannot read the schema"));
    if (postgres && !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7348201)")))
        return failed(tr("cannot read the schema"));
    const QString exists =
        postgres ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() "
                                  "AND table_name = 'schema_version'")
                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                  "WHERE type = 'table' AND name = 'schema_version'");
    if (!query.exec(exists) || !query.next())
        return failed(tr("cannot read the schema"));
    int version = 0;
    if (query.value(0).toInt() > 0) {
        if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next())
            return failed(tr("cannot read the schema"));
        version = query.value(0).toInt();
    }
    if (version > SchemaVersion) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(tr("cannot use the database"),
                    tr("its schema version %1 is newer than this program's %2")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    for (int step = version + 1; step <= SchemaVersion; ++step) {
        for (const QString &statement : schemaStep(step, postgres)) {
            if (!query.exec(statement))
                return failed(tr("cannot create or upgrade the schema"));
        }
    }
    if (version < SchemaVersion) {
        query.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
        query.addBindValue(SchemaVersion);
        if (!query.exec())
            return failed(tr("cannot create or upgrade the schema"));
    }
    // The yield report's tallies, each read from an index in its order
    // instead of sorting the records: one that holds what the counts by
    // station and local hour, by step, by run and of duplicates read (the
    // time itself too, or SQLite reads each record's row for it), one per
    // identification number with what a driver's records need (drivers and
    // retests), and the few duplicates in their order. An older database
    // gets them here, and loses the narrower ones the report read before;
    // reading works without them.
    // (PostgreSQL tells of an index already there, or not there, with a
    // notice on stderr.)
    if (postgres && !query.exec(QStringLiteral("SET LOCAL client_min_messages = warning")))
        return failed(tr("cannot create or upgrade the schema"));
    for (const char *index :
         {"DROP INDEX IF EXISTS records_run", "DROP INDEX IF EXISTS records_tally",
          "CREATE INDEX IF NOT EXISTS records_cells ON records "
          "(station, (substr(time, 1, 13)), result, step, run_id, duplicate, time)",
          "CREATE INDEX IF NOT EXISTS records_duplicates ON records (time_utc, id) "
          "WHERE duplicate <> 0",
          "CREATE INDEX IF NOT EXISTS records_driver ON records "
          "(identification, identity_known, result, time_utc, time, station)"}) {
        if (!query.exec(QLatin1String(index)))
            return failed(tr("cannot create or upgrade the schema"));
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(tr("cannot create or upgrade the schema"));
    return true;
}

bool ProductionDatabase::openForReading(const DatabaseTarget &target, QString *error)
{
    if (!connectTo(target, error))
        return false;
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const QString tables =
        postgres ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() AND table_name IN "
                                  "('schema_version', 'runs', 'records')")
                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                  "AND name IN ('schema_version', 'runs', 'records')");
    if (!query.exec(tables) || !query.next()) {
        const QString reason = sqlReason(query.lastError());
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the records"), reason, error);
    }
    if (query.value(0).toInt() != 3) {
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the records"),
                    tr("it holds no production records (no tables of this program)"), error);
    }
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        const QString reason = query.lastError().isValid() ? sqlReason(query.lastError())
                                                           : tr("no schema version");
        query = QSqlQuery();
        close();
        return fail(tr("cannot read the schema"), reason, error);
    }
    m_readVersion = query.value(0).toInt();
    if (m_readVersion < 1 || m_readVersion > SchemaVersion) {
        const int version = m_readVersion;
        query = QSqlQuery();
        close();
        return fail(tr("cannot use the database"),
                    tr("its schema version %1 is not one this program reads (1 to %2)")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    return true;
}

int ProductionDatabase::schemaVersion(QString *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        fail(tr("cannot read the schema"), sqlReason(query.lastError()), error);
        return -1;
    }
    return query.value(0).toInt();
}

bool ProductionDatabase::beginRun(const RunInfo &run, qint64 *runId, QString *error)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QString sql = QStringLiteral(
        "INSERT INTO runs (started, host, program_version, operator, work_order, profile_file, "
        "profile_sha256, firmware_file, firmware_sha256, firmware_checksum, stations) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (postgres)
        sql += QStringLiteral(" RETURNING id");
    query.prepare(sql);
    for (const QString &value :
         {localText(run.start), run.host, run.programVersion, run.operatorName, run.workOrder,
          run.profileFile, run.profileSha256, run.firmwareFile, run.firmwareSha256,
          run.firmwareChecksum,
          QString::fromUtf8(
              QJsonDocument(QJsonArray::fromStringList(run.stations)).toJson(QJsonDocument::Compact))})
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    // A single statement commits by itself (no transaction is open).
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    const QVariant id = postgres ? (query.next() ? query.value(0) : QVariant())
                                 : query.lastInsertId();
    if (!id.isValid())
        return fail(tr("cannot record the run"), tr("no run id came back"), error);
    *runId = id.toLongLong();
    return true;
}

bool ProductionDatabase::finishRun(qint64 runId, const QDateTime &end, QString *error)
{
    if (broken(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE runs SET ended = ? WHERE id = ?"));
    query.addBindValue(localText(end));
    query.addBindValue(runId);
    if (!query.exec()) {
        m_broken = true;
        fail(tr("cannot record the run's end"), sqlReason(query.lastError()), &m_brokenReason);
        *error = m_brokenReason;
        return false;
    }
    return true;
}

bool ProductionDatabase::addRecord(const DriverRecord &record, QString *error,
                                   bool *storedDuplicate)
{
    if (broken(error))
        return false;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const auto failed = [&](const QString &reason) {
        m_broken = true;
        // A server that went away has closed the connection with the
        // transaction; there is nothing to roll back then.
        if (QSqlDatabase::database(m_connection, false).isOpen())
            query.exec(QStringLiteral("ROLLBACK"));
        fail(tr("cannot record the driver"), reason, &m_brokenReason);
        *error = m_brokenReason;
        return false;
    };
    if (record.recordId.isEmpty())
        return fail(tr("cannot record the driver"), tr("the record has no id"), error);
    if (!query.exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return failed(sqlReason(query.lastError()));

    bool duplicate = record.duplicate;
    if (!duplicate && record.passed && !record.identification.isEmpty()) {
        // PostgreSQL reads what others committed before each statement:
        // two stations recording the same number at once would each find
        // none passed. A lock on the number, held to the commit, puts them
        // one after the other. (SQLite's immediate transaction already does.)
        if (postgres) {
            query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(7348202, hashtext(?))"));
            query.addBindValue(record.identification);
            if (!query.exec())
                return failed(sqlReason(query.lastError()));
        }
        // Not the record itself: a commit whose answer was lost is tried
        // again, and finds its own first try.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM records WHERE identification = ? "
                                     "AND result = 'pass' AND record_id <> ?"));
        query.addBindValue(record.identification);
        query.addBindValue(record.recordId);
        if (!query.exec() || !query.next())
            return failed(sqlReason(query.lastError()));
        duplicate = query.value(0).toLongLong() > 0;
    }

    RecordRow row;
    row.copyFields(record);
    row.recordId = record.recordId;
    row.runId = record.runId;
    row.time = localText(record.time);
    row.result = record.result();
    row.duplicate = duplicate;
    QStringList names, marks;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->table == RecordColumn::Table::Records) {
            names.append(QLatin1String(c->sqlName));
            marks.append(QStringLiteral("?"));
        }
    }
    query.prepare(QStringLiteral("INSERT INTO records (%1) VALUES (%2) "
                                 "ON CONFLICT (record_id) DO NOTHING")
                      .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->table != RecordColumn::Table::Records)
            continue;
        switch (c->type) {
        case RecordColumn::Type::Text: {
            const QString &value = row.*c->text;
            query.addBindValue(value.isNull() ? QStringLiteral("") : value);
            break;
        }
        case RecordColumn::Type::Flag:
            query.addBindValue(row.*c->flag ? 1 : 0);
            break;
        case RecordColumn::Type::Seconds:
            query.addBindValue(row.*c->seconds);
            break;
        case RecordColumn::Type::Number:
            query.addBindValue(row.*c->number);
            break;
        case RecordColumn::Type::UtcTime:
            query.addBindValue(utcText(record.time));
            break;
        }
    }
    if (!query.exec())
        return failed(sqlReason(query.lastError()));
    if (storedDuplicate) {
        // As stored: by this try, or by an earlier one whose answer was lost.
        query.prepare(QStringLiteral("SELECT duplicate FROM records WHERE record_id = ?"));
        query.addBindValue(record.recordId);
        if (!query.exec() || !query.next())
            return failed(sqlReason(query.lastError()));
        *storedDuplicate = query.value(0).toInt() != 0;
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(sqlReason(query.lastError()));
    return true;
}

bool ProductionDatabase::identificationPassed(const QString &identification, bool *passed,
                                              QString *error)
{
    *passed = false;
    if (identification.isEmpty())
        return true;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM records WHERE identification = ? AND result = 'pass'"));
    query.addBindValue(identification);
    if (!query.exec() || !query.next())
        return fail(tr("cannot look up the identification number"),
                    sqlReason(query.lastError()), error);
    *passed = query.value(0).toLongLong() > 0;
    return true;
}

bool ProductionDatabase::records(const RecordFilter &filter, QVector<DriverRecord> *records,
                                 QString *error)
{
    records->clear();
    return eachRecord(
        filter,
        [records](const RecordRow &row) {
            DriverRecord r;
            r.copyFields(row);
            r.recordId = row.recordId;
            r.runId = row.runId;
            r.time = fromText(row.time);
            r.passed = row.result == QLatin1String("pass");
            r.stopped = row.result == QLatin1String(DriverRecord::StoppedResult);
            records->append(r);
            return true;
        },
        error);
}

bool ProductionDatabase::runs(const QVector<qint64> &ids, QVector<StoredRun> *runs,
                              QString *error)
{
    runs->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(QLatin1String(RunColumns)));
    for (qint64 id : ids) {
        query.bindValue(0, id);
        if (!query.exec())
            return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
        if (!query.next())
            continue;
        runs->append(storedRun(query));
    }
    return true;
}

void YieldCount::add(const YieldCount &other)
{
    passed += other.passed;
    failed += other.failed;
    stopped += other.stopped;
    drivers += other.drivers;
    firstPass += other.firstPass;
    finalPass += other.finalPass;
    retests += other.retests;
}

QString ProductionDatabase::where(const RecordFilter &filter, QVariantList *values) const
{
    QString sql = QStringLiteral(" WHERE 1 = 1");
    if (!filter.workOrder.isEmpty()) {
        sql += QStringLiteral(" AND r.run_id IN (SELECT id FROM runs WHERE work_order = ?)");
        values->append(filter.workOrder);
    }
    if (filter.since.isValid()) {
        sql += QStringLiteral(" AND r.time_utc >= ?");
        values->append(utcText(filter.since));
    }
    if (filter.until.isValid()) {
        sql += QStringLiteral(" AND r.time_utc < ?");
        values->append(utcText(filter.until));
    }
    if (!filter.station.isEmpty()) {
        sql += QStringLiteral(" AND r.station = ?");
        values->append(filter.station);
    }
    return sql;
}

bool ProductionDatabase::beginReading(QString *error)
{
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A deferred transaction in SQLite takes no write lock, and one that
    // only reads writes nothing.
    if (!query.exec(postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                             : QStringLiteral("BEGIN")))
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    return true;
}

void ProductionDatabase::endReading()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("COMMIT"));
}

bool ProductionDatabase::eachRecord(const RecordFilter &filter,
                                    const std::function<bool(const RecordRow &)> &each,
                                    QString *error, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // A column the database's schema does not have yet reads as what it
    // stood for before.
    QStringList selected;
    QVector<const RecordColumn *> read;
    for (const RecordColumn *c = RecordColumns::begin(); c != RecordColumns::end(); ++c) {
        if (c->type == RecordColumn::Type::UtcTime)
            continue;
        read.append(c);
        if (c->since > m_readVersion)
            selected.append(QLatin1String(c->before));
        else
            selected.append((c->table == RecordColumn::Table::Records ? QStringLiteral("r.")
                                                                       : QStringLiteral("u."))
                            + QLatin1String(c->sqlName));
    }
    QVariantList values;
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM records r JOIN runs u ON u.id = r.run_id")
                        + where(filter, &values) + QStringLiteral(" ORDER BY r.time_utc, r.id");
    if (!execWith(query, sql, values))
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    RecordRow r;
    while (query.next()) {
        for (int i = 0; i < read.size(); ++i) {
            const RecordColumn &c = *read.at(i);
            const QVariant value = query.value(i);
            switch (c.type) {
            case RecordColumn::Type::Text:
                r.*c.text = value.toString();
                break;
            case RecordColumn::Type::Flag:
                r.*c.flag = value.toInt() != 0;
                break;
            case RecordColumn::Type::Seconds:
                r.*c.seconds = value.toDouble();
                break;
            case RecordColumn::Type::Number:
                r.*c.number = value.toLongLong();
                break;
            case RecordColumn::Type::UtcTime:
                break;
            }
        }
        if (!each(r)) {
            if (stopped)
                *stopped = true;
            return true;
        }
    }
    if (query.lastError().isValid())
        return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
    return true;
}

bool ProductionDatabase::eachRun(const RecordFilter &filter,
                                 const std::function<bool(const StoredRun &)> &each,
                                 QString *error, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QVariantList values;
    const QString sql =
        // The runs' numbers are gathered first, once (a grouped table is not
        // turned into a join): `id IN (SELECT run_id ...)` took PostgreSQL
        // minutes over a year of records.
        QStringLiteral("SELECT %1 FROM runs JOIN (SELECT r.run_id FROM records r")
            .arg(QLatin1String(RunColumns))
        + where(filter, &values)
        + QStringLiteral(" GROUP BY r.run_id) g ON g.run_id = runs.id ORDER BY runs.id");
    if (!execWith(query, sql, values))
        return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
    while (query.next()) {
        if (!each(storedRun(query))) {
            if (stopped)
                *stopped = true;
            return true;
        }
    }
    if (query.lastError().isValid())
        return fail(tr("cannot read the runs"), sqlReason(query.lastError()), error);
    return true;
}

bool ProductionDatabase::span(const RecordFilter &filter, RecordSpan *span, QString *error)
{
    *span = RecordSpan();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QVariantList values;
    const QString clause = where(filter, &values);
    // The first and the last apart: each alone is a look into the time index,
    // together they are a scan of every record.
    for (const char *end : {"MIN", "MAX"}) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString sql =
            QStringLiteral("SELECT %1(r.time_utc) FROM records r").arg(QLatin1String(end)) + clause;
        if (!execWith(query, sql, values) || !query.next())
            return fail(tr("cannot read the records"), sqlReason(query.lastError()), error);
        (qstrcmp(end, "MIN") == 0 ? span->first : span->last) = fromText(query.value(0)).toUTC();
    }
    return true;
}

bool ProductionDatabase::yieldTallies(const RecordFilter &filter, YieldTallies *tallies,
                                      QString *error)
{
    *tallies = YieldTallies();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const auto failed = [&](const QSqlQuery &query) {
        return fail(tr("cannot count the records"), sqlReason(query.lastError()), error);
    };
    QVariantList values;
    const QString clause = where(filter, &values);
    const QString known = m_readVersion >= 2
                              ? QStringLiteral("r.identity_known <> 0 AND r.identification <> ''")
                              : QStringLiteral("r.identification <> ''");
    QMap<QPair<QString, QString>, YieldCount> cells;
    const auto add = [](YieldCount &c, const QString &result, qint64 n) {
        if (result == QLatin1String("pass"))
            c.passed += n;
        else if (result == QLatin1String("stopped"))
            c.stopped += n;
        else
            c.failed += n;
    };

    // Everything but the drivers in one pass over the records, in the order
    // of the index that holds these columns: records by station, local hour
    // "yyyy-MM-ddTHH" (of the record's own time text) and result, failures
    // by step, records by run (for the work orders), and the duplicates.
    // Each record of a pass or a failure is first counted as a driver of its
    // own: so it is for a number recorded once and for a record without a
    // known identity.
    QMap<qint64, YieldCount> runs;
    QMap<QString, qint64> steps;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString sql =
            QStringLiteral("SELECT r.station, substr(r.time, 1, 13), r.result, r.step, r.run_id, "
                           "COUNT(*), SUM(CASE WHEN r.duplicate <> 0 THEN 1 ELSE 0 END) "
                           "FROM records r")
            + clause
            + QStringLiteral(" GROUP BY r.station, substr(r.time, 1, 13), r.result, r.step, "
                             "r.run_id");
        if (!execWith(query, sql, values))
            return failed(query);
        QPair<QString, QString> key;
        YieldCount *c = nullptr;
        while (query.next()) {
            const QString station = query.value(0).toString();
            const QString slot = query.value(1).toString();
            if (!c || station != key.first || slot != key.second) {
                key = {station, slot};
                c = &cells[key];
            }
            const QString result = query.value(2).toString();
            const qint64 n = query.value(5).toLongLong();
            add(*c, result, n);
            add(runs[query.value(4).toLongLong()], result, n);
            if (result == QLatin1String("fail"))
                steps[query.value(3).toString()] += n;
            if (result != QLatin1String("stopped")) {
                c->drivers += n;
                if (result == QLatin1String("pass"))
                    c->firstPass += n, c->finalPass += n;
            }
            tallies->duplicates += query.value(6).toLongLong();
        }
        if (query.lastError().isValid())
            return failed(query);
    }
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        tallies->failuresByStep.append({it.key(), it.value()});

    // A number recorded several times is one driver: its records of a pass
    // or a failure come off where they were counted, and the driver counts
    // once, at the station and hour of its first record. That record (by
    // time, then by result and place) is the least of "time_utc result
    // local-hour station", fixed widths up to the station: the UTC time is
    // 24 characters, the result 4, the hour 13. The numbers are found in
    // the narrow index of numbers alone, their records looked up by number;
    // one with a single record of a pass or a failure among them comes off
    // and back unchanged.
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString sql =
            QStringLiteral("SELECT r.identification, r.time_utc, r.result, r.time, r.station "
                           "FROM (SELECT r.identification AS number FROM records r")
            + clause
            + QStringLiteral(" GROUP BY r.identification HAVING COUNT(*) > 1) m "
                             "JOIN records r ON r.identification = m.number")
            + clause
            + QStringLiteral(" AND %1 AND r.result <> 'stopped' ORDER BY r.identification")
                  .arg(known);
        if (!execWith(query, sql, values + values))
            return failed(query);
        QString number, first;
        bool passes = false;
        const auto counted = [&] {
            if (first.isEmpty())
                return;
            YieldCount &c = cells[{first.mid(41), first.mid(28, 13)}];
            const bool firstPassed = first.mid(24, 4) == QLatin1String("pass");
            c.drivers += 1;
            c.firstPass += firstPassed ? 1 : 0;
            c.finalPass += passes ? 1 : 0;
            c.retests += !firstPassed && passes ? 1 : 0;
        };
        while (query.next()) {
            const QString id = query.value(0).toString();
            if (id != number || first.isEmpty()) {
                counted();
                number = id;
                first.clear();
                passes = false;
            }
            const QString result = query.value(2).toString();
            const QString time = query.value(3).toString();
            const QString station = query.value(4).toString();
            const bool passed = result == QLatin1String("pass");
            YieldCount &c = cells[{station, time.left(13)}];
            c.drivers -= 1;
            if (passed)
                c.firstPass -= 1, c.finalPass -= 1;
            passes = passes || passed;
            const QString key = query.value(1).toString()
                                + (result + QLatin1String("    ")).left(4)
                                + (time + QString(13, QLatin1Char(' '))).left(13) + station;
            if (first.isEmpty() || key < first)
                first = key;
        }
        if (query.lastError().isValid())
            return failed(query);
        counted();
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        tallies->cells.append({it.key().first, it.key().second, it.value()});

    // Records per work order: counted per run, named by the runs' table.
    if (!runs.isEmpty()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, work_order FROM runs")))
            return failed(query);
        QMap<QString, YieldCount> orders;
        while (query.next()) {
            const auto run = runs.constFind(query.value(0).toLongLong());
            if (run != runs.cend())
                orders[query.value(1).toString()].add(*run);
        }
        if (query.lastError().isValid())
            return failed(query);
        for (auto it = orders.cbegin(); it != orders.cend(); ++it)
            tallies->workOrders.append({it.key(), it.value()});
    }

    // The first of the duplicates.
    if (tallies->duplicates > 0) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        QVariantList again;
        const QString sql =
            QStringLiteral("SELECT r.time, r.station, r.identification, r.gtin, u.work_order, "
                           "r.result FROM records r JOIN runs u ON u.id = r.run_id")
            + where(filter, &again)
            + QStringLiteral(" AND r.duplicate <> 0 ORDER BY r.time_utc, r.id LIMIT %1")
                  .arg(YieldTallies::DuplicateRows);
        if (!execWith(query, sql, again))
            return failed(query);
        while (query.next()) {
            RecordRow r;
            r.time = query.value(0).toString();
            r.station = query.value(1).toString();
            r.identification = query.value(2).toString();
            r.gtin = query.value(3).toString();
            r.workOrder = query.value(4).toString();
            r.result = query.value(5).toString();
            r.duplicate = true;
            tallies->firstDuplicates.append(r);
        }
        if (query.lastError().isValid())
            return failed(query);
    }
    return true;
}

QString ProductionDatabase::newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString ProductionDatabase::fileSha256(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
