#pragma once
// Where the production records go, as the --db argument names it: an SQLite
// file, or a database on a plant's PostgreSQL server given as a libpq URL.
// The URL is read by libpq's own parser, so whatever psql takes for a host
// (a name, an IPv4 or a bracketed IPv6 address, a socket folder written
// %2F...) reaches the server the same way; the program adds its own rules
// on top: no password, and only the connection parameters listed below.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct DatabaseTarget
{
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString file;         // SQLite: the database file
    QString user;         // PostgreSQL: the role to log in as
    QString host;         // host name or address, or a directory holding the server's socket
    int port = -1;        // -1: the server's default
    // Several hosts (a primary and its standbys, "db1,db2" in `host`): their
    // ports in the same order as libpq takes them ("5432,5433", an empty
    // entry the default); empty when they all take `port`.
    QString ports;
    QString databaseName;
    // PostgreSQL: libpq connection parameters from the URL's query
    // (sslmode=require, application_name=...), in the URL's order.
    QList<QPair<QString, QString>> parameters;

    // A text for messages: the file, or the URL (which never holds a password).
    QString display() const;
};

// The file used when no --db is given, in the current directory.
extern const char *const DefaultDatabaseFile;

// Reads a --db argument: empty for the default file, "postgresql://USER@HOST
// [:PORT]/DBNAME[?KEY=VALUE&...]" (also "postgres://"; HOST may be an IPv6
// address in brackets, or a directory of the server's socket written
// %2F...) for PostgreSQL, anything else an SQLite file. The query takes
// libpq's parameters of the connection itself (TLS, time-outs, keepalives,
// the application's name, the session kind; see databaseUrlParameters). A
// URL that carries a password, in its user part or as a parameter, is
// refused: the password comes from PGPASSWORD or ~/.pgpass, never from the
// command line. False with the reason in *error, which never repeats a value.
bool parseDatabaseArgument(const QString &argument, DatabaseTarget *target, QString *error);

// The libpq parameters a --db URL may give.
QStringList databaseUrlParameters();
// Qt's PostgreSQL connect options for a target: its parameters quoted for
// libpq, and a connect time-out of 10 s unless the URL gives one.
QString connectOptions(const DatabaseTarget &target);
