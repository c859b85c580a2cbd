// nelo-cli init-db: a plant's records database set up by its owner, the
// schema and the roles its lines and readers log in as.

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "production/recorddatabase.h"

namespace CliCommands {

namespace {

// Sets up a records database in two stages: opening it readies the schema, then, for PostgreSQL,
// the roles are either made or printed as SQL. initDbCommand describes the command and names
// initDb as the function to run. initDb turns down every bad argument, with roleRefusal checking
// and filling in the role names, before it opens the database, so a usage error changes nothing
// there.
const char *const InitDbName = "init-db";

// Has to stay a single line of text: --print-sql writes it after "-- ", and a line break would put
// the rest into the script as SQL.
QString passwordNote(const ProductionDatabase::Roles &roles)
{
    return tr("Passwords are not set by nelo-cli: give each role its own in psql "
              "(\\password %1, \\password %2), or let the plant's own authentication in "
              "pg_hba.conf log it in.")
        .arg(roles.line, roles.reader);
}

// The role options' values: plain names that differ from each other and
// from the owner. Empty, or the refusal.
QString roleRefusal(const CliArgs &p, const DatabaseTarget &target,
                    ProductionDatabase::Roles *roles)
{
    // Each option is paired with the field it overwrites, so the loop writes straight into the
    // caller's roles.
    const QPair<const char *, QString *> options[] = {{"--line-role", &roles->line},
                                                      {"--reader-role", &roles->reader}};
    for (const auto &option : options) {
        // An option not given leaves the default name that Roles was constructed with.
        if (!p.has(QLatin1String(option.first)))
            continue;
        // Tested before the value is looked at, so with an SQLite file even a well-formed role
        // name is refused.
        if (target.kind != DatabaseTarget::Kind::PostgreSQL)
            return tr("%1 goes with a PostgreSQL database: an SQLite file has no roles")
                .arg(QLatin1String(option.first));
        *option.second = p.value(QLatin1String(option.first));
        // Never pasted into SQL as given: a role name is a plain identifier.
        if (!ProductionDatabase::plainRoleName(*option.second))
            return tr("%1 takes a plain role name: lower-case letters, digits and '_', "
                      "not starting with a digit or pg_, up to 63 characters")
                .arg(QLatin1String(option.first));
    }
    // Compared after the loop, so a given name is also held against the other role's default:
    // --line-role nelo_reader alone is refused, because the reader is still nelo_reader.
    if (roles->line == roles->reader)
        return tr("the line's and the reader's roles must differ");
    // Defaults count here too: logging in as an owner called nelo_line is refused until
    // --line-role names another role.
    if (roles->line == target.user || roles->reader == target.user)
        return tr("the roles must differ from the owner that init-db logs in as");
    return QString();
}

int initDb(CliEnvironment &env, const Global &, const QStringList &args)
{
    CliOutput &io = env.output;
    const QString name = QLatin1String(InitDbName);
    const QString prefix = QStringLiteral("init-db: ");
    CliArgs p;
    if (!parse(io, name, args, &p))
        return ExitCode::Usage;
    if (p.help)
        return printHelp(io, name);
    if (!p.words.isEmpty())
        return io.fail(ExitCode::Usage, prefix + tr("takes no arguments"));
    // Also catches an option given with an empty value, such as --db "$DB" with the variable
    // unset.
    if (p.value("--db").isEmpty())
        return io.fail(ExitCode::Usage, prefix + tr("--db FILE|postgresql://... is required"));
    DatabaseTarget target;
    QString error;
    if (!parseDatabaseArgument(p.value("--db"), &target, &error))
        return io.fail(ExitCode::Usage, prefix + error);
    const bool postgres = target.kind == DatabaseTarget::Kind::PostgreSQL;
    // The two options that carry role names are refused in roleRefusal; this one carries none and
    // is checked here, still before open touches the file.
    if (!postgres && p.has("--print-sql"))
        return io.fail(ExitCode::Usage,
                       prefix + tr("--print-sql goes with a PostgreSQL database: an SQLite "
                                   "file has no roles"));
    ProductionDatabase::Roles roles;
    const QString refused = roleRefusal(p, target, &roles);
    if (!refused.isEmpty())
        return io.fail(ExitCode::Usage, prefix + refused);

    ProductionDatabase db;
    // This call does all the schema work, and for an SQLite file it is the whole job. It runs with
    // --print-sql as well: that option holds back only the role statements, not the creation or
    // upgrade of the tables.
    if (!db.open(target, &error))
        return io.fail(ExitCode::FileError, error);
    // The version is the program's own constant, not a number read back from the database.
    const QString ready = tr("%1: schema version %2 ready")
                              .arg(target.display())
                              .arg(ProductionDatabase::SchemaVersion);
    // With --print-sql stdout is SQL alone, for psql -f.
    if (p.has("--print-sql"))
        io.note(ready);
    else
        io.out() << ready << '\n';
    if (!postgres)
        return ExitCode::Success;
    if (p.has("--print-sql")) {
        QStringList statements;
        // All statements are collected before the first is written, so a failure leaves stdout
        // empty instead of half a script.
        if (!db.roleStatements(roles, &statements, &error))
            return io.fail(ExitCode::FileError, error);
        io.out() << "-- " << tr("The roles of the production records; run as the owner of "
                                "the database, e.g. psql -f FILE.")
                 << '\n'
                 << "-- " << passwordNote(roles) << '\n';
        // The terminator is added here, so the list must hold statements without a closing
        // semicolon.
        for (const QString &statement : statements)
            io.out() << statement << ";\n";
        return ExitCode::Success;
    }
    // A failure here comes after the schema was set up and reported ready, so callers must go by
    // the exit status and not by that line.
    if (!db.setUpRoles(roles, &error))
        return io.fail(ExitCode::FileError, error);
    // The rights are described by hand, not derived from the statements: a change to what
    // setUpRoles grants must be repeated here and in the command's description.
    io.out() << tr("role %1: adds records and runs, ends its runs, reads").arg(roles.line)
             << '\n'
             << tr("role %1: reads").arg(roles.reader) << '\n'
             << passwordNote(roles) << '\n';
    return ExitCode::Success;
}

} // namespace

CliCommand initDbCommand()
{
    using V = ProgramOption::Value;
    // Default-constructed just as in initDb, so the names shown in the help are the ones used when
    // the options are left out.
    const ProductionDatabase::Roles roles;
    CliCommand c;
    c.name = QLatin1String(InitDbName);
    c.summary = QStringLiteral("set up a records database: its schema and its roles");
    ProgramOption db{QStringLiteral("--db"),
                     QStringLiteral("FILE|postgresql://USER@HOST[:PORT]/DBNAME"),
                     QStringLiteral("the database, as for produce; USER is the owner of the "
                                    "database"),
                     V::File};
    db.required = true;
    // --print-sql has no value name or kind because it is a plain switch: initDb only asks whether
    // it is present.
    c.options = {
        db,
        {QStringLiteral("--line-role"), QStringLiteral("NAME"),
         QStringLiteral("the role the production lines log in as (default %1)")
             .arg(roles.line),
         V::Text},
        {QStringLiteral("--reader-role"), QStringLiteral("NAME"),
         QStringLiteral("the role the reports log in as (default %1)").arg(roles.reader),
         V::Text},
        {QStringLiteral("--print-sql"), QString(),
         QStringLiteral("print the SQL that makes the roles and grants their rights, "
                        "instead of running it")},
    };
    c.description = QStringList{
        QStringLiteral("Run as the owner of a plant's PostgreSQL database: creates the "
                       "production tables and their indexes, or upgrades them, and makes "
                       "the roles of the lines and of the reports where they are missing. "
                       "The line's role may add records and runs, write the end of a run "
                       "and read; it cannot change or delete a record. The reader's role "
                       "may only read. Their rights are set to exactly these each time."),
        QStringLiteral("Passwords are never set: give them in psql (\\password NAME) or "
                       "authenticate the roles in the plant's own way. produce logged in "
                       "as the line's role changes no table, and refuses a database whose "
                       "schema needs an upgrade until init-db has run."),
        QStringLiteral("For an SQLite file, init-db creates or upgrades its tables; the "
                       "file has no roles."),
    };
    c.exits = {{ExitCode::Success, {}},
               {ExitCode::Usage, QStringLiteral("usage error: no --db, a role name that is "
                                                "no plain identifier")},
               {ExitCode::FileError, QStringLiteral("the database cannot be opened, set up "
                                                    "or upgraded, or a role not made")}};
    // Entries go in pairs, a command line followed by what it does.
    c.examples = QStringList{
        QStringLiteral("nelo-cli init-db --db postgresql://nelo@db.plant/nelo"),
        QStringLiteral("tables, indexes and the roles nelo_line and nelo_reader")};
    c.run = initDb;
    return c;
}

} // namespace CliCommands
