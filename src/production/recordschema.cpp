#include "production/recorddatabase.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The schema of the records database: its creation and upgrades, the
// indexes the yield report reads, and on PostgreSQL who may change it and
// the roles of a plant's lines and readers.

namespace {

// Named apart from the other files' tr(): the library compiles in batches.
QString trSchema(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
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

// The runs table's columns with their definitions; `key` is the type of the
// run's id.
QStringList runColumns(const QString &key)
{
    QStringList columns;
    for (const RunColumn *c = RunColumns::begin(); c != RunColumns::end(); ++c)
        columns.append(QLatin1String(c->sqlName) + QLatin1Char(' ')
                       + QString::fromLatin1(c->definition).replace(QLatin1String("%1"), key));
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
            QStringLiteral("CREATE TABLE runs (") + runColumns(key).join(QStringLiteral(", "))
                + QLatin1Char(')'),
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

// The yield report's tallies, each read from an index in its order
// instead of sorting the records: one that holds what the counts by
// station and local hour, by step, by run and of duplicates read (the
// time itself too, or SQLite reads each record's row for it), one per
// identification number with what a driver's records need (drivers and
// retests), and the few duplicates in their order. An older database
// gets them here, and loses the narrower ones the report read before;
// reading works without them.
struct ReportIndex
{
    const char *name;
    const char *definition; // after "ON records"
};
const ReportIndex ReportIndexes[] = {
    {"records_cells", "(station, (substr(time, 1, 13)), result, step, run_id, duplicate, time)"},
    {"records_duplicates", "(time_utc, id) WHERE duplicate <> 0"},
    {"records_driver", "(identification, identity_known, result, time_utc, time, station)"},
};
const char *const RetiredIndexes[] = {"records_run", "records_tally"};

QStringList indexStatements()
{
    QStringList statements;
    for (const char *name : RetiredIndexes)
        statements.append(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(name));
    for (const ReportIndex &index : ReportIndexes)
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON records %2")
                              .arg(QLatin1String(index.name), QLatin1String(index.definition)));
    return statements;
}

// An identifier as SQL quotes it, whatever it holds.
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
           + QLatin1Char('"');
}

} // namespace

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
        return failed(trSchema("cannot read the schema"));
    if (postgres && !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7348201)")))
        return failed(trSchema("cannot read the schema"));
    const QString exists =
        postgres ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() "
                                  "AND table_name = 'schema_version'")
                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                  "WHERE type = 'table' AND name = 'schema_version'");
    if (!query.exec(exists) || !query.next())
        return failed(trSchema("cannot read the schema"));
    int version = 0;
    if (query.value(0).toInt() > 0) {
        if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next())
            return failed(trSchema("cannot read the schema"));
        version = query.value(0).toInt();
    }
    if (version > SchemaVersion) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(trSchema("cannot use the database"),
                    trSchema("its schema version %1 is newer than this program's %2")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    bool current = false;
    if (!schemaCurrent(query, version, &current))
        return failed(trSchema("cannot read the schema"));
    if (current)
        return query.exec(QStringLiteral("COMMIT")) || failed(trSchema("cannot read the schema"));
    bool may = true;
    if (postgres && !mayChangeSchema(query, version, &may))
        return failed(trSchema("cannot read the schema"));
    if (!may) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(trSchema("cannot use the database"),
                    version == 0 ? trSchema("it holds no production tables, and this role may "
                                            "not make them: run nelo-cli init-db as the "
                                            "database's owner")
                                 : trSchema("its schema needs an upgrade, which only the owner "
                                            "of its tables may make: run nelo-cli init-db as "
                                            "the database's owner"),
                    error);
    }
    for (int step = version + 1; step <= SchemaVersion; ++step) {
        for (const QString &statement : schemaStep(step, postgres)) {
            if (!query.exec(statement))
                return failed(trSchema("cannot create or upgrade the schema"));
        }
    }
    if (version < SchemaVersion) {
        query.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
        query.addBindValue(SchemaVersion);
        if (!query.exec())
            return failed(trSchema("cannot create or upgrade the schema"));
    }
    // (PostgreSQL tells of an index already there, or not there, with a
    // notice on stderr.)
    if (postgres && !query.exec(QStringLiteral("SET LOCAL client_min_messages = warning")))
        return failed(trSchema("cannot create or upgrade the schema"));
    for (const QString &statement : indexStatements()) {
        if (!query.exec(statement))
            return failed(trSchema("cannot create or upgrade the schema"));
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(trSchema("cannot create or upgrade the schema"));
    return true;
}
int ProductionDatabase::schemaVersion(QString *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        fail(trSchema("cannot read the schema"), sqlReason(query.lastError()), error);
        return -1;
    }
    return query.value(0).toInt();
}

bool ProductionDatabase::schemaCurrent(QSqlQuery &query, int version, bool *current)
{
    *current = false;
    if (version != SchemaVersion)
        return true;
    const bool postgres = m_target.kind == DatabaseTarget::Kind::PostgreSQL;
    if (!query.exec(postgres ? QStringLiteral("SELECT indexname FROM pg_indexes "
                                              "WHERE schemaname = current_schema() "
                                              "AND tablename = 'records'")
                             : QStringLiteral("SELECT name FROM sqlite_master "
                                              "WHERE type = 'index' AND tbl_name = 'records'")))
        return false;
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    *current = true;
    for (const ReportIndex &index : ReportIndexes)
        *current = *current && present.contains(QLatin1String(index.name));
    for (const char *name : RetiredIndexes)
        *current = *current && !present.contains(QLatin1String(name));
    return true;
}

bool ProductionDatabase::mayChangeSchema(QSqlQuery &query, int version, bool *may)
{
    // The owner of the tables (or a member of the owning role) may alter
    // them and index them; in an empty database, whoever may create tables
    // in its schema.
    const QString sql =
        version == 0
            ? QStringLiteral("SELECT COALESCE(has_schema_privilege(current_schema(), 'CREATE'), "
                             "false)")
            : QStringLiteral("SELECT COALESCE(bool_and(pg_has_role(current_user, c.relowner, "
                             "'USAGE')), false) FROM pg_class c "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() "
                             "AND c.relname IN ('schema_version', 'runs', 'records')");
    if (!query.exec(sql) || !query.next())
        return false;
    *may = query.value(0).toBool();
    return true;
}

bool ProductionDatabase::plainRoleName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // The server keeps these for itself.
    const bool reserved = name.startsWith(QLatin1String("pg_"))
                          || QStringList{QStringLiteral("public"), QStringLiteral("none"),
                                         QStringLiteral("current_user"),
                                         QStringLiteral("current_role"),
                                         QStringLiteral("session_user")}
                                 .contains(name);
    return plain.match(name).hasMatch() && !reserved;
}

bool ProductionDatabase::roleStatements(const Roles &roles, QStringList *statements,
                                        QString *error)
{
    statements->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT current_database(), current_schema()"))
        || !query.next())
        return fail(trSchema("cannot read the database's name"), sqlReason(query.lastError()),
                    error);
    const QString schema = quotedName(query.value(1).toString()) + QLatin1Char('.');
    const QString line = quotedName(roles.line), reader = quotedName(roles.reader);
    const QString both = line + QStringLiteral(", ") + reader;
    const auto qualified = [&schema](const QStringList &names) {
        QStringList list;
        for (const QString &name : names)
            list.append(schema + name);
        return list.join(QStringLiteral(", "));
    };
    const QString tables = qualified({"schema_version", "runs", "records"});
    const QString sequences = qualified({"runs_id_seq", "records_id_seq"});
    for (const QString &role : {roles.line, roles.reader}) {
        // A login without a password: the plant sets it, or authenticates
        // the role in its own way.
        const QString literal = QLatin1Char('\'')
                                + QString(role).replace(QLatin1Char('\''), QLatin1String("''"))
                                + QLatin1Char('\'');
        statements->append(
            QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = %1) "
                           "THEN CREATE ROLE %2 LOGIN; END IF; END$$")
                .arg(literal, quotedName(role)));
    }
    *statements << QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2")
                       .arg(quotedName(query.value(0).toString()), both)
                 << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2")
                       .arg(quotedName(query.value(1).toString()), both)
                 // Exactly these rights, whatever was granted before.
                 << QStringLiteral("REVOKE ALL ON TABLE %1 FROM %2").arg(tables, both)
                 << QStringLiteral("REVOKE ALL ON SEQUENCE %1 FROM %2").arg(sequences, both)
                 << QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(tables, both)
                 << QStringLiteral("GRANT INSERT ON TABLE %1 TO %2")
                       .arg(qualified({"runs", "records"}), line)
                 // A line ends its runs; a record, once written, stays as it is.
                 << QStringLiteral("GRANT UPDATE (ended) ON TABLE %1 TO %2")
                       .arg(qualified({"runs"}), line)
                 << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequences, line);
    return true;
}

bool ProductionDatabase::setUpRoles(const Roles &roles, QString *error)
{
    QStringList statements;
    if (!roleStatements(roles, &statements, error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail(trSchema("cannot set up the roles"), sqlReason(query.lastError()), error);
    for (const QString &statement : statements + QStringList{QStringLiteral("COMMIT")}) {
        if (!query.exec(statement)) {
            const QString reason = sqlReason(query.lastError());
            if (db.isOpen())
                query.exec(QStringLiteral("ROLLBACK"));
            return fail(trSchema("cannot set up the roles"), reason, error);
        }
    }
    return true;
}
