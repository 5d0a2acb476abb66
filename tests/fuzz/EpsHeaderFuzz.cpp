// The header of a PostScript or EPS file, read in-process before the converter runs: its page
// box, its line ends and the procedure sets whose include files go into the converter's copy.
// The file itself then goes to the converter (a child process, not run here).  Any bytes give a
// header or none, and a copy is made or refused, never a name outside the include folder.
// Seeds: EPS headers of our own writing, with and without a binary preview header.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "import/PScriptImporter.h"

#include <QDir>
#include <QFile>

namespace EpsHeaderFuzz {
// An include folder of this run with two sets: the names the seeds ask for.
QString IncludeFolder() {
    static const QString folder = [] {
        const QString path = gravixfuzz::Scratch("PSInclude");
        QDir().mkpath(path);
        for (const char* name : {"cshow", "packedarray"}) {
            QFile file(QDir(path).filePath(QString::fromLatin1(name) + QStringLiteral(".ps_inc")));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("/") + name + " { } def\r\n% end\n");
        }
        return path;
    }();
    return folder;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace EpsHeaderFuzz

GRAVIX_FUZZ_TARGET(EpsHeader)(const uint8_t* data, size_t size) {
    const QString source = gravixfuzz::Scratch("input.eps");
    if (!EpsHeaderFuzz::Write(source, GravixFuzzBytes(data, size)))
        return 0;
    ioEpsHeader header;
    if (!ScanEpsHeader(source, header))
        return 0;
    if (header.newline != "\n" && header.newline != "\r" && header.newline != "\r\n")
        GravixFuzzFail();
    if (header.procsets.isEmpty())
        return 0;
    QString missing;
    const QString copy = gravixfuzz::Scratch("patched.eps");
    QFile::remove(copy);
    const bool copied = CopyWithProcsets(source, copy, header, EpsHeaderFuzz::IncludeFolder(), &missing);
    // A refused name is never looked up: only plain names reach the include folder.
    if (copied && !missing.isEmpty())
        GravixFuzzFail();
    for (const QString& name : header.procsets)
        if (copied && !IsPlainProcsetName(name))
            GravixFuzzFail();
    return 0;
}

GRAVIX_FUZZ_SEEDS(EpsHeader) {
    const QByteArray plain = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n"
                             "%%DocumentProcSets: Adobe_cshow 1 0\n%%IncludeResource: procset packedarray\n"
                             "%%EndComments\nnewpath 0 0 moveto 10 10 lineto stroke\n";
    QByteArray crlf = "%!PS-Adobe-2.0 EPSF-1.2\r\n%%BoundingBox: -1.5 2 3e2 4\r\n"
                      "%%DocumentProcSets: Adobe_Illustrator_AI3 0 0\r\n%%EndComments\r\n";
    // The binary header of an EPS file with a preview: its PostScript starts later.
    QByteArray preview("\xC5\xD0\xD3\xC6", 4);
    preview += QByteArray(26, '\0') + plain;
    return {plain, crlf, preview,
            "%!PS-Adobe-3.0\r%%BoundingBox: 1 2 3 4\r%%IncludeResource: procset cshow\r"};
}
