/*
 * Looks form texts up by id and fills their fields in one left-to-right pass, where a single index
 * hands out the arguments.
 */
#include "forms/toolpath/uiToolpathTexts.h"

#include "util/utAppServices.h"

QString uiToolpathText(unsigned id) {
    const QString text = LoadAppString(id);
    // A null text is turned into an empty, non-null one.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString uiFormatText(const QString& format, const QList<QVariant>& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A percent sign that ends the text is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        // Width and precision, then the conversion letter.
        qsizetype j = i + 1;
        int precision = -1;
        while (j < format.size() && format[j].isDigit())
            ++j;
        if (j < format.size() && format[j] == QLatin1Char('.')) {
            const qsizetype start = ++j;
            while (j < format.size() && format[j].isDigit())
                ++j;
            precision = format.mid(start, j - start).toInt();
        }
        const QChar conversion = j < format.size() ? format[j] : QChar();
        const bool known = conversion == QLatin1Char('s') || conversion == QLatin1Char('d') ||
                           conversion == QLatin1Char('i') || conversion == QLatin1Char('f');
        if (!known || next >= arguments.size()) {
            // An unknown conversion character is not copied here but read again by the loop: in
            // "%5%d" the "%5" is kept and "%d" is still filled.
            result += format.mid(i, j - i + (known ? 1 : 0));
            i = known ? j : j - 1;
            continue;
        }
        const QVariant& argument = arguments[next++];
        // Width is skipped, not applied: 3.14159 gives "3.14" for both "%.2f" and "%8.2f". Without
        // a precision there are six decimals, as in printf.
        if (conversion == QLatin1Char('f'))
            result += QString::number(argument.toDouble(), 'f', precision < 0 ? 6 : precision);
        else if (conversion == QLatin1Char('s'))
            result += argument.toString();
        else
            result += QString::number(argument.toLongLong());
        // Stops on the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    return result;
}

QString uiFormatToolpathText(unsigned id, const QList<QVariant>& arguments) {
    return uiFormatText(uiToolpathText(id), arguments);
}
