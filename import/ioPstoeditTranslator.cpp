#include "import/ioPstoeditTranslator.h"

#include <QList>

#include <charconv>

namespace {

void AppendNumber(QByteArray& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, int(result.ptr - buffer));
}

// The last `count` numbers before an operator, divided by the scale; false when they are not
// all numbers.
bool Coordinates(const QList<QByteArray>& words, int count, double scale, QByteArray& out) {
    if (words.size() < count + 1)
        return false;
    const qsizetype first = words.size() - 1 - count;
    for (qsizetype k = first; k < first + count; ++k) {
        bool ok = false;
        const double v = words[k].toDouble(&ok);
        if (!ok)
            return false;
        if (k > first)
            out.append(',');
        AppendNumber(out, v / scale);
    }
    return true;
}

} // namespace

QByteArray ioPstoeditToTaggedText(const QByteArray& flattened, double scale) {
    QByteArray out;
    QByteArray path; // the current path's lines, until its painting operator says what it is
    bool pageSizeWritten = false;
    // pstoedit's own page comments are unreliable for PDF input: pages are counted by showpage,
    // and a page is named before its first painted path.
    int page = 1, pageWritten = 0;
    auto paint = [&](const char* section) {
        if (page != pageWritten) {
            out.append("<Page Number=\"" + QByteArray::number(page) + "\">\n");
            pageWritten = page;
        }
        out.append(QByteArray("<") + section + ">\n" + path + "</" + section + ">\n");
        path.clear();
    };
    for (const QByteArray& rawLine : flattened.split('\n')) {
        const QByteArray line = rawLine.simplified();
        if (line.isEmpty() || line.startsWith('%'))
            continue;
        const QList<QByteArray> words = line.split(' ');
        const QByteArray& op = words.back();
        QByteArray values;
        if (op == "showpage") {
            ++page;
        } else if (op == "setPageSize") {
            if (!pageSizeWritten && Coordinates(words, 2, 1.0, values)) {
                out.append("<ExtraJobInfo PageSize=\"" + values + "\">\n");
                pageSizeWritten = true;
            }
        } else if (op == "newpath") {
            path.clear();
        } else if (op == "moveto" && Coordinates(words, 2, scale, values)) {
            path.append("<Path Type=\"Moveto\" Value=\"" + values + "\">\n");
        } else if (op == "lineto" && Coordinates(words, 2, scale, values)) {
            path.append("<Path Type=\"Lineto\" Value=\"" + values + "\">\n");
        } else if (op == "curveto" && Coordinates(words, 6, scale, values)) {
            path.append("<Path Type=\"Curveto\" Value=\"" + values + "\">\n");
        } else if (op == "closepath") {
            path.append("<Path Type=\"Close\">\n");
        } else if (op == "stroke" && !path.isEmpty()) {
            paint("Stroke");
        } else if ((op == "fill" || op == "eofill") && !path.isEmpty()) {
            paint("Fill");
        }
    }
    return out;
}
