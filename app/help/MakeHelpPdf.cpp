// Turns a help document written in Markdown into the PDF the program opens from its Help menu:
//   gravix_make_help <document.md> <document.pdf> <title>
// It runs at build time on machines without a screen, so it asks for Qt's offscreen platform.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace {
constexpr int kResolutionDpi = 300;
constexpr double kMarginMm = 18.0;
constexpr int kBodyPointSize = 10;

// Markdown tables come as narrow as their text; across the page they read as the tables they are.
void WidenTables(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(150, 150, 150));
        table->setFormat(format);
    }
}

int Fail(const QString& text) {
    std::fprintf(stderr, "gravix_make_help: %s\n", qPrintable(text));
    return 1;
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return Fail(QStringLiteral("usage: gravix_make_help <document.md> <document.pdf> <title>"));
    const QString source = arguments[1], target = arguments[2], title = arguments[3];

    QFile input(source);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    const QString markdown = QString::fromUtf8(input.readAll());
    if (markdown.trimmed().isEmpty())
        return Fail(QStringLiteral("%1 is empty").arg(source));

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), kBodyPointSize));
    document.setMarkdown(markdown);
    WidenTables(document);

    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return Fail(QStringLiteral("cannot make the folder of %1").arg(target));
    {
        QPdfWriter writer(target);
        writer.setResolution(kResolutionDpi);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Gravix Pro"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    const QFileInfo written(target);
    if (!written.isFile() || written.size() == 0)
        return Fail(QStringLiteral("cannot write %1").arg(target));
    return 0;
}
