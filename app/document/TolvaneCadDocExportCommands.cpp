// File > Export of the selected vectors to EPS, Illustrator or DXF (or DWG, chosen by its name in
// the same dialog): the save dialog proposes the job's own name with the format's extension, the
// exporter writes, a failure names the file and, where the exporter says, why.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/TolvaneDocStrings.h"
#include "util/utAppServices.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"

#include <QFileInfo>

namespace {
struct ExportFormat {
    int commandId;
    const char* suffix;
    const char* filter;
};

constexpr ExportFormat kExportFormats[] = {
    {kDocCmdExportEps, "eps", "EPS Files (*.eps)"},
    {kDocCmdExportAi, "ai", "Adobe Illustrator Files (*.ai)"},
    {kDocCmdExportDxf, "dxf", "DXF Files (*.dxf);;DWG Files (*.dwg)"},
};
} // namespace

bool TolvaneCadDoc::ExportSelectionCommand(int commandId) {
    if (IsAppWorking() || m_selection.IsEmpty())
        return false;
    const ExportFormat* format = nullptr;
    for (const ExportFormat& candidate : kExportFormats)
        if (candidate.commandId == commandId)
            format = &candidate;
    if (!format)
        return false;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter = QString::fromLatin1(format->filter);
    options.defaultSuffix = QString::fromLatin1(format->suffix);
    if (!m_pathName.isEmpty()) {
        const QFileInfo job(m_pathName);
        options.folder = job.absolutePath();
        options.fileName = job.absolutePath() + QLatin1Char('/') + job.completeBaseName() + QLatin1Char('.') +
                           options.defaultSuffix;
    } else {
        options.fileName = m_title;
    }
    const QString path = utChooseFile(nullptr, utFileKind::kExportVectors, options);
    if (path.isEmpty())
        return false;
    bool written = false;
    QString reason;
    if (commandId == kDocCmdExportEps)
        written = ExportSelectionToEps(path);
    else if (commandId == kDocCmdExportAi)
        written = ExportSelectionToAi(path);
    else
        written = ExportSelectionToDxf(path, 0.0, &reason);
    if (!written) {
        QString text = TolvaneFormatText(TolvaneDocString(kDocExportFailedId), {utHtmlEscape(path)});
        if (!reason.isEmpty())
            text += QStringLiteral("<br><br>") + utHtmlEscape(reason);
        utMessageBox(text, MB_OK);
    }
    return written;
}
