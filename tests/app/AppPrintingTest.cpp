// The print commands of the open job's 2D view: the printer dialog, printing to a PDF file and the
// print preview, each dialog scripted through the modal seam.  The offscreen platform has no
// printer installed: without a file to print into, the commands say so and do nothing else.
#include "app/AppPrinting.h"
#include "app/AppDrawingViewTarget.h"
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "cad/gui/gxCadViewWidget.h"
#include "support/AppTestHarness.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <functional>

namespace AppPrintingTest {

namespace {
// The tests reach the commands by number alone, so these values have to match the ids the program
// runs its commands under.
constexpr int kFileNew = 57600;
constexpr int kPrintSetup = 57606;
constexpr int kPrint = 57607;
constexpr int kPrintDirect = 57608;
constexpr int kPrintPreview = 57609;

// Answers each modal run through `onModal` and notes the dialog's class.
class DialogHooks : public utRecordingHooks {
public:
    int DoModal(QObject* dialog) override {
        // Noted before the answer, so a cancelled dialog counts too. The name is that of the
        // object's real class: a subclass with its own meta-object would no longer compare equal
        // to "QPrintDialog".
        dialogs.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        // Without a script each dialog is cancelled, so a test that sets none never waits for a
        // user.
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    std::function<int(QObject*)> onModal;
    std::vector<QString> dialogs;
};

class Printing : public ::testing::Test {
protected:
    // A failed start is fatal here, and gtest then skips the test's body. The pending events are
    // run so that the shown frame has its size before a command is sent.
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1000, 700);
        harness.Frame().show();
        AppTestHarness::ProcessEvents();
    }
    void OpenJob() {
        ASSERT_TRUE(harness.Run(kFileNew));
        AppTestHarness::ProcessEvents();
    }
    // The printer dialog's answer: print into a PDF file at `path`.
    static std::function<int(QObject*)> PrintTo(const QString& path) {
        // The path is captured by value because the function is kept in `onModal` and called long
        // after PrintTo has returned.
        return [path](QObject* dialog) {
            auto* print = qobject_cast<QPrintDialog*>(dialog);
            if (!print)
                return int(QDialog::Rejected);
            // The choice travels through the dialog's printer; the return value says only accepted
            // or cancelled.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(path);
            return int(QDialog::Accepted);
        };
    }
    // The application's printer prints into a PDF file at `path`.
    void PrintInto(const QString& path) {
        QPrinter* printer = harness.App().Printing().Printer();
        ASSERT_NE(printer, nullptr);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
    }
    // A file that cannot be opened reads as empty, so a missing PDF fails the "%PDF-" check.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members go in reverse order: the folder and the files in it are removed before the harness
    // ends.
    AppTestHarness harness;
    QTemporaryDir folder;
};
} // namespace

// The system's printers: this machine's CUPS list, possibly empty, which is no error.
TEST(SystemPrinters, EveryListedPrinterIsFoundByItsOwnDriver) {
    AppPrinting printing;
    const utPrinterList printers = printing.SystemPrinters();
    QString name;
    // Holds for an empty list as well, while the loop below then checks nothing.
    EXPECT_FALSE(printers.FindPrinterByDriver(QStringLiteral("no driver is called this"), &name));
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        EXPECT_TRUE(printers.FindPrinterByDriver(printer.makeAndModel(), &name))
            << printer.printerName().toStdString();
}

// The same three ids are asked before and after a job is opened, so the change can only come from
// the job.
TEST_F(Printing, ViewCommandsNeedAJobPageSetupDoesNot) {
    for (const int id : {kPrint, kPrintDirect, kPrintPreview})
        EXPECT_FALSE(harness.IsEnabled(id)) << id;
    EXPECT_TRUE(harness.IsEnabled(kPrintSetup));
    OpenJob();
    for (const int id : {kPrint, kPrintDirect, kPrintPreview})
        EXPECT_TRUE(harness.IsEnabled(id)) << id;
}

TEST_F(Printing, PrintAsksForThePrinterThenPrintsTheViewOnOnePage) {
    OpenJob();
    DialogHooks hooks;
    const QString path = folder.filePath(QStringLiteral("job.pdf"));
    // A file to print into gets the command past its no-printer message. The dialog then names
    // another one, so a PDF at job.pdf shows that the dialog's answer was used.
    PrintInto(folder.filePath(QStringLiteral("before.pdf")));
    hooks.onModal = PrintTo(path);
    ASSERT_TRUE(harness.Run(kPrint));
    ASSERT_EQ(hooks.dialogs, std::vector<QString>{QStringLiteral("QPrintDialog")});
    const QByteArray pdf = Read(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The page tree's "/Type /Pages" must not count as a page. Asking for a newline or a space
    // after "Page" leaves it out, so a document of one page gives 1 and not 2.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1) << "one page";

    // Print direct goes to the same printer without asking.
    QFile::remove(path);
    // The first PDF was removed, so one found at the path now comes from this run. The dialog
    // count staying at 1 shows that nothing was asked.
    ASSERT_TRUE(harness.Run(kPrintDirect));
    EXPECT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_TRUE(Read(path).startsWith("%PDF-"));
}

TEST_F(Printing, CancelledPrinterDialogPrintsNothing) {
    OpenJob();
    DialogHooks hooks; // every dialog cancelled
    QPrinter* printer = harness.App().Printing().Printer();
    ASSERT_NE(printer, nullptr);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The printer is given a file it could print into, so the file's absence at the end is due to
    // the cancelling and not to a missing printer.
    const QString path = folder.filePath(QStringLiteral("cancelled.pdf"));
    printer->setOutputFileName(path);
    ASSERT_TRUE(harness.Run(kPrint));
    EXPECT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Printing, PreviewOpensItsDialogShowingOnePage) {
    OpenJob();
    PrintInto(folder.filePath(QStringLiteral("preview.pdf")));
    DialogHooks hooks;
    // Stays -1 when the dialog holds no preview widget, which tells that case from a preview of
    // zero pages.
    int pages = -1;
    hooks.onModal = [&pages](QObject* dialog) {
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (preview) {
            // The hook answers in place of a user's session with the dialog, so the preview is
            // drawn on request here before its pages are counted.
            preview->updatePreview();
            pages = preview->pageCount();
        }
        return int(QDialog::Rejected); // closed
    };
    ASSERT_TRUE(harness.Run(kPrintPreview));
    ASSERT_EQ(hooks.dialogs, std::vector<QString>{QStringLiteral("QPrintPreviewDialog")});
    EXPECT_EQ(pages, 1);
}

TEST_F(Printing, WithoutAPrinterEachViewCommandSaysSoAndDoesNothingElse) {
    ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty()) << "the offscreen platform has no printer";
    OpenJob();
    // Unlike the other printing tests, this one never calls PrintInto: an output file would count
    // as something to print into.
    ASSERT_FALSE(harness.App().Printing().HasPrinter());
    const struct {
        const char* name;
        int command;
    } cases[] = {{"print", kPrint}, {"print direct", kPrintDirect}, {"print preview", kPrintPreview}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh hooks for each command, so the counts of dialogs and boxes start from zero.
        DialogHooks hooks;
        // Were a printer dialog opened after all, it would be accepted with a file, and the checks
        // on the dialogs and on the folder would show it.
        hooks.onModal = PrintTo(folder.filePath(QStringLiteral("never.pdf")));
        ASSERT_TRUE(harness.Run(c.command));
        EXPECT_TRUE(hooks.dialogs.empty()) << "no printer dialog, no preview";
        ASSERT_EQ(hooks.boxes.size(), 1u);
        EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("No printer is available")))
            << hooks.boxes[0].text.toStdString();
        EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing printed";
    }
    // RunCommand-style success says only that the command was handled: it is true above although
    // nothing was printed. Whether printing succeeded is read from direct calls on the view, each
    // of which adds a message box of its own.
    gxCadViewWidget* widget = AppDrawingViewTarget::ActiveDrawingView(&harness.Frame());
    ASSERT_NE(widget, nullptr);
    DialogHooks hooks;
    EXPECT_FALSE(harness.App().Printing().Print(widget->View(), nullptr, false)) << "never a success";
    EXPECT_FALSE(harness.App().Printing().Preview(widget->View(), nullptr));
    EXPECT_EQ(hooks.boxes.size(), 2u);
}

TEST_F(Printing, PageThatCannotBePrintedIsReported) {
    OpenJob();
    // The temporary folder exists but its subfolder "missing" does not, so the printer has a file
    // name and fails only when it opens the file.
    PrintInto(folder.filePath(QStringLiteral("missing/job.pdf"))); // a folder that does not exist
    DialogHooks hooks;
    // The command counts as run even though the page fails; the failure reaches the user through
    // the box alone.
    ASSERT_TRUE(harness.Run(kPrintDirect));
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_TRUE(hooks.boxes[0].text.contains(QStringLiteral("could not be printed")))
        << hooks.boxes[0].text.toStdString();
}

// No job is opened, and the dialog is cancelled by default: the test asks only that the right one
// appears.
TEST_F(Printing, PageSetupShowsItsDialog) {
    DialogHooks hooks;
    ASSERT_TRUE(harness.Run(kPrintSetup));
    ASSERT_EQ(hooks.dialogs, std::vector<QString>{QStringLiteral("QPageSetupDialog")});
}
} // namespace AppPrintingTest
