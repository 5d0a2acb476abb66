#pragma once
// Where a file dialog starts.  A dialog whose caller names no folder starts where a dialog of
// the same kind last chose a file (kept in the settings, so across runs), else in the user's
// documents folder; never in the process's working folder, which the user did not choose.
#include "util/utUiHooks.h"

// The kinds of file a dialog is for; each remembers its own folder.
namespace utFileKind {
inline constexpr const char* kJob = "Job";
inline constexpr const char* kImportVectors = "ImportVectors";
inline constexpr const char* kImportBitmap = "ImportBitmap";
inline constexpr const char* kSiblingFiles = "SiblingFiles";
inline constexpr const char* kExportVectors = "ExportVectors";
inline constexpr const char* kImages = "Images";
inline constexpr const char* kToolpaths = "Toolpaths";
inline constexpr const char* kTemplates = "Templates";
inline constexpr const char* kToolFiles = "ToolFiles";
inline constexpr const char* kTextData = "TextData";
inline constexpr const char* kTextures = "Textures";
} // namespace utFileKind

// The settings section of the remembered folders, one value per kind.
inline constexpr const char* kFileDialogFoldersSection = "FileDialogFolders";

// The folder of the file last chosen in a dialog of `kind`; empty when none was or it is gone.
QString utLastFileFolder(const char* kind);
// The user's documents folder, or the home folder where there is none.
QString utDocumentsFolder();

// Shows the file dialog through the hooks in force.  Without a folder in `options` it starts in
// the last folder of `kind`, else in the documents folder; a chosen file's folder becomes the
// kind's last folder.  The chosen path, or an empty text when cancelled.
QString utChooseFile(QObject* owner, const char* kind, utFileDialogOptions options);
