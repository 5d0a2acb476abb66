// Printing the 2D view: the page shows the picture the window shows, through the same drawing.
#include "cad/CadViewTestSupport.h"

#include "cad/gui/gxCadViewPrinter.h"
#include "cad/gui/gxCadViewWidget.h"
#include "support/utGuiTestApp.h"

#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace gxCadViewPrinterTest {

using namespace cadtest;

// Renders the view of a shown gxCadViewWidget with gxCadViewPrinter and compares the result with
// the widget's own image, then prints to a PDF file and searches its bytes. This struct is the
// fixture's first member because members are built in declaration order and a QWidget needs the
// application to exist. A view without a document has to give a null image and a failed print.
struct TestApp {
    TestApp() { utEnsureTestApp(); }
};

struct PrinterFixture : ::testing::Test {
    PrinterFixture() {
        widget.View().SetDocument(&document);
        widget.resize(420, 320);
        widget.show();
        QApplication::processEvents();
        document.drawContent = [](gxViewCanvas& v) {
            const gePoint2 line[2] = {{3, 3}, {37, 27}};
            v.SetPen(gxRGB(255, 0, 0), false, false);
            v.DrawPolyline(line, 2, false);
        };
    }
    // Pages of a PDF file: its page objects, not the page tree.
    static int PdfPages(const QByteArray& pdf) {
        // "/Type /Pages" starts with the same letters, so a match counts only with a delimiter
        // after "Page". One occurrence has one following character and is therefore counted once.
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
                   pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
    }

    TestApp app;
    ViewDocument document;
    gxCadViewWidget widget;
    QTemporaryDir folder;
};

TEST_F(PrinterFixture, RenderIsThePictureTheWindowShows) {
    document.hasMachine = true;
    document.machine.bed = geBox2(gePoint2(-5, -5), gePoint2(60, 45));
    // The bed and the red line were set after the widget's first paint, so its image is brought up
    // to date before the comparison.
    widget.View().InvalidateView(true);
    widget.RenderDirty();
    const QImage printed = gxCadViewPrinter::Render(widget.View());
    ASSERT_EQ(printed.size(), widget.Image().size());
    // Both sides are brought to one format, so that only the pixels decide.
    EXPECT_EQ(printed.convertToFormat(QImage::Format_RGB32),
              widget.Image().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(QColor(printed.pixel(printed.rect().center())), QColor(255, 255, 255)) << "the material";
}

TEST_F(PrinterFixture, PrintsOnePdfPage) {
    const QString path = folder.filePath(QStringLiteral("view.pdf"));
    {
        // The block destroys the writer before the file is read back.
        QPdfWriter pdf(path);
        ASSERT_TRUE(gxCadViewPrinter::Print(widget.View(), pdf));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_EQ(PdfPages(bytes), 1);
    EXPECT_TRUE(bytes.contains("/Subtype /Image")) << "the view's picture is on the page";
}

TEST_F(PrinterFixture, NothingToPrintWithoutADocument) {
    gxCadView view; // no document, no client area
    EXPECT_TRUE(gxCadViewPrinter::Render(view).isNull());
    const QString path = folder.filePath(QStringLiteral("none.pdf"));
    QPdfWriter pdf(path);
    EXPECT_FALSE(gxCadViewPrinter::Print(view, pdf));
    // This view still has its client size; the missing document alone must stop the print.
    widget.View().SetDocument(nullptr);
    EXPECT_FALSE(gxCadViewPrinter::Print(widget.View(), pdf));
}
} // namespace gxCadViewPrinterTest
