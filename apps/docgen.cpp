// nelo-docgen: writes the documents that come from the programs' own
// declarations, on stdout. The build runs it for the manual pages and the
// bash completion; docs/cli.md and the README's command table are kept equal
// to its output by the tests.

#include "cli/clidocs.h"
#include "core/common/programversion.h"
#include "core/startup/programoptions.h"
#include "sim/simptyoptions.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // -o FILE: into FILE instead of stdout, so that the build needs no shell.
    QString outPath;
    if (args.size() >= 2 && args.first() == QLatin1String("-o")) {
        outPath = args.at(1);
        args = args.mid(2);
    }
    const QString version = ProgramVersion::full();
    QString text;
    if (args == QStringList{"man", "nelo"})
        text = CliDocs::manPage(neloProgram(), version);
    else if (args == QStringList{"man", "nelo-cli"})
        text = CliDocs::cliManPage(version);
    else if (args == QStringList{"man", "nelo-simpty"})
        text = CliDocs::manPage(simptyProgram(), version);
    else if (args == QStringList{"completion"})
        text = CliDocs::bashCompletion();
    else if (args == QStringList{"markdown"})
        text = CliDocs::markdownReference();
    else if (args == QStringList{"readme-table"})
        text = CliDocs::readmeCommandTable();
    if (text.isEmpty()) {
        std::fputs("Usage: nelo-docgen [-o FILE] man nelo|nelo-cli|nelo-simpty\n"
                   "       nelo-docgen [-o FILE] completion|markdown|readme-table\n",
                   stderr);
        return 2;
    }
    if (outPath.isEmpty()) {
        QTextStream(stdout) << text;
        return 0;
    }
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "nelo-docgen: %s: %s\n", qPrintable(outPath),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
