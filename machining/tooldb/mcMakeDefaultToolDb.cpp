// Build step: DefaultTools.txt -> tools.tool_db.  Usage: gravix_make_default_tools <table> <out>
#include "machining/mcDefaultToolTable.h"
#include "machining/mcToolDatabaseFile.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: gravix_make_default_tools <table> <tools.tool_db>\n");
        return 2;
    }
    QFile table(args[1]);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    mcToolEntries entries;
    const mcDefaultToolTableResult built =
        mcDefaultToolTable::Build(QString::fromUtf8(table.readAll()), entries);
    if (!built.ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(built.error));
        return 1;
    }
    if (mcToolDatabaseFile::WriteBytes(mcToolDatabaseFile::ToBytes(entries), args[2]).status !=
        mcToolDbStatus::Ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
