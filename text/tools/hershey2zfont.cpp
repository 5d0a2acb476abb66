// Build tool: converts Hershey ".jhf" fonts into the program's ".zfont" single-line fonts.
// Usage: hershey2zfont <input.jhf> <font name> <output.zfont>
#include "text/txtHersheyFont.h"
#include "text/txtTolvaneFont.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hershey2zfont <input.jhf> <font name> <output.zfont>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hershey2zfont: cannot read %s\n", argv[1]);
        return 1;
    }
    auto font = ConvertHersheyFont(in.readAll(), QString::fromUtf8(argv[2]));
    if (!font) {
        std::fprintf(stderr, "hershey2zfont: %s is not a Hershey font\n", argv[1]);
        return 1;
    }
    if (!font->SaveFontFile(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "hershey2zfont: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
