#pragma once
// A throwaway PostgreSQL 15 server for a test: a cluster made by initdb in a
// temporary folder, run by an unprivileged user (the server refuses root),
// listening on a Unix socket in that folder (and on loopback TCP when asked),
// and stopped and removed with the object. POSIX only.

#include <QString>
#include <QTemporaryDir>
#include <memory>

class PgCluster
{
public:
    PgCluster();
    ~PgCluster();

    // Makes and starts the cluster. False with the reason in *why (the
    // server's binaries missing, initdb or the start failing).
    bool start(QString *why);
    // Stops the server (fast shutdown: sessions are cut off); a stopped
    // cluster starts again with start().
    bool stop();
    bool running() const { return m_running; }
    // Before start(): sync every commit to disk as a plant's server does
    // (the default leaves that out, for speed: the tests throw the data away).
    void setDurable(bool durable) { m_durable = durable; }
    // Before start(): listen on 127.0.0.1 too, at a free port, with TLS (a
    // certificate for "localhost", made by openssl, that is its own CA), and
    // refuse every connection over TCP without TLS, as a plant's server that
    // requires TLS does ("hostnossl ... reject" in pg_hba.conf).
    void setTls(bool tls) { m_tls = tls; }
    // Before start(): the cluster is a streaming standby of `primary` (a
    // running cluster), copied from it by pg_basebackup -R, read-only until
    // promoted.
    void setStandbyOf(const PgCluster *primary) { m_primary = primary; }
    // The standby becomes a primary that takes writes (pg_ctl promote).
    bool promote(QString *why);
    // Before start(): listen on ::1 too, at a free port, over TCP without TLS
    // (initdb's rules let the loopback in).
    void setIpv6(bool ipv6) { m_ipv6 = ipv6; }
    // The server's certificate, for sslrootcert (TLS only).
    QString certificateFile() const;

    // Makes a database (owned by `owner`, the superuser when empty); false
    // with the reason in *why.
    bool createDatabase(const QString &name, QString *why, const QString &owner = QString());
    // A login role that must give its password over the socket (the cluster's
    // superuser needs none).
    bool addPasswordUser(const QString &name, const QString &password, QString *why);
    // The --db argument for one of its databases, over the socket; with TLS
    // over TCP to "localhost" as well.
    QString url(const QString &database) const;
    QString tcpUrl(const QString &database) const;
    // Over TCP to [::1] (setIpv6 only).
    QString ipv6Url(const QString &database) const;
    QString socketDirectory() const;
    // The cluster's superuser, with which url() logs in.
    static QString user() { return QStringLiteral("nelo"); }

private:
    bool makeCertificate(QString *why);
    bool runTool(const QString &tool, const QStringList &args, QString *why,
                 int timeoutMs = 60000);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    bool m_initialised = false;
    bool m_running = false;
    bool m_durable = false;
    bool m_tls = false;
    const PgCluster *m_primary = nullptr;
    bool m_ipv6 = false;
    quint16 m_port = 0;
};
