/*
 * Checks a name format for split output, fills it in, and takes an output path apart. The
 * formatter expands the fields by hand and does not pass the format to printf. It does not report
 * errors, so a format should go through the check first.
 */
#include "machining/mcSplitFileName.h"

mcSplitFormatCheck mcCheckSplitFileFormat(std::string_view format) {
    int names = 0, numbers = 0;
    bool badField = false, folder = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '/' || c == '\\') {
            folder = true;
        } else if (c == '%') {
            // A percent sign at the very end reads as '\0' here and so counts as a bad field.
            const char next = i + 1 < format.size() ? format[i + 1] : '\0';
            if (next == 's')
                ++names;
            else if (next == 'd')
                ++numbers;
            else if (next != '%')
                badField = true;
            // Skipping the character after the percent sign makes "%%s" a literal percent followed
            // by an s, not a name field.
            ++i;
        }
    }
    // When several faults occur together, the order of these tests decides which one is reported.
    if (names == 0)
        return mcSplitFormatCheck::noName;
    if (numbers == 0)
        return mcSplitFormatCheck::noNumber;
    if (badField || names > 1 || numbers > 1)
        return mcSplitFormatCheck::badField;
    if (folder)
        return mcSplitFormatCheck::folder;
    return mcSplitFormatCheck::ok;
}

std::string mcFormatSplitFileName(std::string_view format, std::string_view baseName, int number) {
    std::string name;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            name.push_back(c);
            continue;
        }
        // "%s_%d" with "part" and 3 gives "part_3"; "%%" falls to the last branch and gives a
        // single percent sign.
        const char next = format[++i];
        if (next == 's')
            name.append(baseName);
        else if (next == 'd')
            name.append(std::to_string(number));
        else
            name.push_back(next);
    }
    return name;
}

mcPathParts mcPathParts::Split(const QByteArray& path) {
    mcPathParts parts;
    const qsizetype separator = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const QByteArray name = separator >= 0 ? path.mid(separator + 1) : path;
    parts.folder = separator >= 0 ? path.left(separator) : QByteArray();
    // A file in the root folder keeps the separator that names the root.
    if (separator == 0)
        parts.folder = path.left(1);
    const qsizetype dot = name.lastIndexOf('.');
    // Only the last dot counts, and a leading one does not start an extension: "a.b.nc" splits
    // into "a.b" and ".nc", while ".nc" is all base name.
    if (dot > 0) {
        parts.baseName = name.left(dot);
        parts.extension = name.mid(dot);
    } else {
        parts.baseName = name;
    }
    return parts;
}
