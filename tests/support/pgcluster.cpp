/*
 * Runs a throwaway PostgreSQL server in a temporary folder by driving PostgreSQL's own
 * command-line tools through runTool(). start() finds the programs, makes the folder, fills it
 * once with initdb or with a copy of m_primary, and starts the server. Creating databases, adding
 * users and promoting work on that folder, so start() must have succeeded first. PostgreSQL
 * refuses to run as root; under root the folder is therefore handed to another user, who also runs
 * the tools.
 */
#include "pgcluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const ServerUser = "nobody";

// Hands the folder and everything in it to the server's user.
bool chownTree(const QString &path, uid_t uid, gid_t gid)
{
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return false;
    const QFileInfo info(path);
    // Plain files end the recursion here, and so do symbolic links, so a link to a parent folder
    // cannot make it endless.
    if (!info.isDir() || info.isSymLink())
        return true;
    for (const QFileInfo &entry :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!chownTree(entry.absoluteFilePath(), uid, gid))
            return false;
    }
    return true;
}

// Puts `line` before every line of the cluster's pg_hba.conf: the first
// matching line wins.
bool prependHbaLine(const QString &dataDir, const QByteArray &line, QString *why)
{
    QFile hba(dataDir + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly)) {
        *why = hba.errorString();
        return false;
    }
    const QByteArray rest = hba.readAll();
    hba.close();
    // Rewriting the file in place keeps its owner and mode, so the server's user can still read it
    // when root has changed it.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = hba.errorString();
        return false;
    }
    return hba.write(line + rest) == line.size() + rest.size();
}

// A free TCP port on the loopback address, as the system hands one out; 0
// when there is none.
quint16 freePort(bool ipv6)
{
    const int probe = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    sockaddr *bound = ipv6 ? reinterpret_cast<sockaddr *>(&address6)
                           : reinterpret_cast<sockaddr *>(&address);
    socklen_t length = ipv6 ? sizeof address6 : sizeof address;
    // The port in the address is still 0, which asks the system to choose one; getsockname() then
    // writes the choice into the same structure. A failed socket() skips both calls.
    const bool ok = probe >= 0 && ::bind(probe, bound, length) == 0
                    && ::getsockname(probe, bound, &length) == 0;
    if (probe >= 0)
        ::close(probe);
    if (!ok)
        return 0;
    // The port is stored in network byte order, hence ntohs().
    return ntohs(ipv6 ? address6.sin6_port : address.sin_port);
}

} // namespace

PgCluster::PgCluster() = default;

PgCluster::~PgCluster()
{
    // Must happen while m_dir still exists: the members, and the folder with them, go only after
    // this body has run.
    stop();
}

QString PgCluster::socketDirectory() const
{
    return m_dir ? m_dir->path() : QString();
}

// Percent-encoding turns the folder's slashes into %2F, so a path can stand where the host name
// belongs. All four values go into one arg() call: with chained calls, the "%2" of an encoded
// slash would be taken for a placeholder.
QString PgCluster::url(const QString &database) const
{
    // The socket's file name carries the port too.
    return QStringLiteral("postgresql://%1@%2%3/%4")
        .arg(user(), QString::fromLatin1(QUrl::toPercentEncoding(socketDirectory())),
             m_port ? QStringLiteral(":%1").arg(m_port) : QString(), database);
}

QString PgCluster::tcpUrl(const QString &database) const
{
    return QStringLiteral("postgresql://%1@localhost:%2/%3").arg(user()).arg(m_port).arg(database);
}

// The brackets keep the colons of the address apart from the one before the port.
QString PgCluster::ipv6Url(const QString &database) const
{
    return QStringLiteral("postgresql://%1@[::1]:%2/%3").arg(user()).arg(m_port).arg(database);
}

// The certificate is self-signed, so a client can name this same file as its root certificate.
QString PgCluster::certificateFile() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/server.crt") : QString();
}

// Runs between initdb and the server's start: it changes the pg_hba.conf that initdb wrote, and
// the server needs the key and certificate when it comes up.
bool PgCluster::makeCertificate(QString *why)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.setWorkingDirectory(m_dir->path());
    // -nodes leaves the key without a passphrase, which nobody would be there to type at the
    // server's start. The relative file names land in the working directory set above.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-nodes"),
                   QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost"),
                   QStringLiteral("-keyout"), QStringLiteral("server.key"),
                   QStringLiteral("-out"), QStringLiteral("server.crt")});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        *why = QStringLiteral("openssl could not make a certificate: ")
               + QString::fromLocal8Bit(openssl.readAll()).trimmed() + openssl.errorString();
        return false;
    }
    // The server takes a key that only its own user can read.
    const QString key = m_dir->path() + QStringLiteral("/server.key");
    if (::chmod(QFile::encodeName(key).constData(), 0600) != 0) {
        *why = QStringLiteral("cannot protect the key");
        return false;
    }
    // The folder was handed over before, but openssl ran as root here, so the new key and
    // certificate still belong to root.
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam(ServerUser);
        if (!pw || !chownTree(m_dir->path(), pw->pw_uid, pw->pw_gid)) {
            *why = QStringLiteral("cannot hand the key to the user nobody");
            return false;
        }
    }
    // Before the "trust" lines initdb wrote: no TCP connection without TLS.
    if (!prependHbaLine(m_dir->path() + QStringLiteral("/data"),
                        "hostnossl all all all reject\n", why))
        return false;
    return true;
}

// Runs one PostgreSQL program to its end and succeeds only on exit code 0. Its output is used only
// for `why` after a failure.
bool PgCluster::runTool(const QString &tool, const QStringList &args, QString *why,
                        int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's user can enter this folder, which need not hold for the directory the tests
    // were started in.
    process.setWorkingDirectory(m_dir->path());
    const QString program = m_bin + QLatin1Char('/') + tool;
    // The "--" ends runuser's own options, so that -D and the like reach the tool.
    if (::geteuid() == 0) {
        process.setProgram(QStringLiteral("runuser"));
        process.setArguments(QStringList{QStringLiteral("-u"), QLatin1String(ServerUser),
                                         QStringLiteral("--"), program}
                             + args);
    } else {
        process.setProgram(program);
        process.setArguments(args);
    }
    process.start();
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        // The process is ended and waited for, so that it is not still running when the QProcess
        // goes out of scope.
        process.kill();
        process.waitForFinished(5000);
        *why = tool + QStringLiteral(" did not run: ") + process.errorString();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = tool + QStringLiteral(" failed: ")
               + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

// Does nothing while the server runs. After a stop() it keeps the folder, data and port and only
// starts the server again, so URLs given out earlier stay valid.
bool PgCluster::start(QString *why)
{
    if (m_running)
        return true;
    if (!m_dir) {
        // The first version found wins, so 15 is used even where 17 is installed too.
        for (const char *version : {"15", "16", "17"}) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin")
                                    .arg(QLatin1String(version));
            if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) {
                m_bin = bin;
                break;
            }
        }
        if (m_bin.isEmpty()) {
            *why = QStringLiteral("no PostgreSQL server installed (postgresql-15)");
            return false;
        }
        // Short: the socket's path must fit in 107 bytes.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/nelo-pg-XXXXXX"));
        if (!m_dir->isValid()) {
            *why = QStringLiteral("no temporary folder: ") + m_dir->errorString();
            // Dropped again so that the next call makes a new attempt instead of using an invalid
            // folder.
            m_dir.reset();
            return false;
        }
        // A temporary folder is open to its owner only, so without this the server's user could
        // not enter it.
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam(ServerUser);
            if (!pw || !chownTree(m_dir->path(), pw->pw_uid, pw->pw_gid)) {
                *why = QStringLiteral("cannot hand the folder to the user nobody");
                return false;
            }
        }
    }
    const QString data = m_dir->path() + QStringLiteral("/data");
    // With a primary, the data is a copy of its cluster, so the primary must be running. -R writes
    // the settings that make the copy a standby, and -X stream brings along the log written during
    // the copy.
    if (!m_initialised && m_primary) {
        if (!runTool(QStringLiteral("pg_basebackup"),
                     {QStringLiteral("-h"), m_primary->socketDirectory(), QStringLiteral("-U"),
                      user(), QStringLiteral("-D"), data, QStringLiteral("-R"),
                      QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"),
                      QStringLiteral("fast"), QStringLiteral("--no-sync")},
                     why))
            return false;
        m_initialised = true;
    }
    if (!m_initialised) {
        // "trust" lets every role in without a password; the stricter rules added later work
        // because they are put above these lines.
        if (!runTool(QStringLiteral("initdb"),
                     {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
                      QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                      QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                     why))
            return false;
        m_initialised = true;
        if (m_tls && !makeCertificate(why))
            return false;
        if ((m_tls || m_ipv6) && !(m_port = freePort(m_ipv6 && !m_tls))) {
            *why = QStringLiteral("no free TCP port");
            return false;
        }
    }
    QStringList addresses;
    if (m_tls)
        addresses << QStringLiteral("127.0.0.1");
    if (m_ipv6)
        addresses << QStringLiteral("::1");
    // With neither TLS nor IPv6 the list is empty, which turns TCP off and leaves only the socket
    // in the folder. The quotes matter because pg_ctl passes these options through a shell.
    QString options = QStringLiteral("-k %1 -c listen_addresses='%2'")
                          .arg(m_dir->path(), addresses.join(QLatin1Char(',')));
    // Without a port of its own the server uses its default, which then only names the socket
    // file; clusters do not clash, as each has its own folder.
    if (m_port)
        options += QStringLiteral(" -p %1").arg(m_port);
    // Full paths, because the server looks up relative ones in its data folder, and these files
    // lie beside it.
    if (m_tls)
        options += QStringLiteral(" -c ssl=on -c ssl_cert_file=%1/server.crt "
                                  "-c ssl_key_file=%1/server.key")
                       .arg(m_dir->path());
    if (!m_durable)
        options += QStringLiteral(" -c fsync=off");
    // -w waits until the server takes connections, so a test can connect as soon as this returns.
    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                  m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                  QStringLiteral("start")},
                 why))
        return false;
    m_running = true;
    return true;
}

// The fast mode ends open sessions instead of waiting for clients to leave. After a failure
// m_running stays true, so a later call, or the destructor, tries again.
bool PgCluster::stop()
{
    if (!m_running)
        return true;
    QString why;
    const bool stopped = runTool(QStringLiteral("pg_ctl"),
                                 {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                                  QStringLiteral("-m"), QStringLiteral("fast"),
                                  QStringLiteral("-w"), QStringLiteral("stop")},
                                 &why);
    if (stopped)
        m_running = false;
    return stopped;
}

// Makes a running standby accept writes; -w waits until the promotion is complete.
bool PgCluster::promote(QString *why)
{
    return runTool(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                    QStringLiteral("-w"), QStringLiteral("promote")},
                   why);
}

// Connects through the socket folder. A given `owner` must already exist as a role.
bool PgCluster::createDatabase(const QString &name, QString *why, const QString &owner)
{
    QStringList args = {QStringLiteral("-h"), m_dir->path(), QStringLiteral("-U"), user()};
    if (m_port)
        args += {QStringLiteral("-p"), QString::number(m_port)};
    if (!owner.isEmpty())
        args += {QStringLiteral("-O"), owner};
    return runTool(QStringLiteral("createdb"), args + QStringList{name}, why);
}

// The new rule is a "local" one and so covers connections through the socket. The server folds an
// unquoted name to lower case while pg_hba.conf is matched exactly, so `name` should be in lower
// case.
bool PgCluster::addPasswordUser(const QString &name, const QString &password, QString *why)
{
    // Test names and passwords only: letters and digits, no quoting needed.
    if (!runTool(QStringLiteral("psql"),
                 {QStringLiteral("-h"), m_dir->path(), QStringLiteral("-U"), user(),
                  QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-c"),
                  QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(name, password)},
                 why))
        return false;
    // The first matching line wins: this role's comes before "trust all".
    if (!prependHbaLine(m_dir->path() + QStringLiteral("/data"),
                        "local all " + name.toUtf8() + " scram-sha-256\n", why))
        return false;
    // A running server goes on using the old rules until it is told to reload.
    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                  QStringLiteral("reload")},
                 why))
        return false;
    // The server reads the file again in its own time: wait until the role
    // is asked for its password.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString refused;
        // Success is reversed here: -w forbids a password prompt, so the login works while "trust"
        // still applies and fails once the new rule is in force. The loop pauses 100 ms between up
        // to 100 tries, about 10 seconds plus the runs themselves.
        if (!runTool(QStringLiteral("psql"),
                     {QStringLiteral("-w"), QStringLiteral("-h"), m_dir->path(),
                      QStringLiteral("-U"), name, QStringLiteral("-d"),
                      QStringLiteral("postgres"), QStringLiteral("-c"),
                      QStringLiteral("SELECT 1")},
                     &refused))
            return true;
        QThread::msleep(100);
    }
    *why = QStringLiteral("the server did not take the new authentication rule");
    return false;
}
