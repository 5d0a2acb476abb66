#pragma once
// The string-table entries the document shows or reads, with the built-in text each falls back
// on when no table is loaded (headless runs and tests).
#include <QString>
#include <initializer_list>

inline constexpr unsigned kDocOutOfMemoryId = 101;                      // allocation failure
inline constexpr unsigned kDocNoVectorsSelectedId = 102;                // nothing to copy into a group
inline constexpr unsigned kDocFileChangedId = 152;                      // "You have made changes to '%s'..."
inline constexpr unsigned kDocNewTitleId = 635;                         // "New"
inline constexpr unsigned kDocPostScriptOpenFailedId = 162;             // converter error code
inline constexpr unsigned kDocPostScriptNoVectorsId = 163;              // only bitmap data
inline constexpr unsigned kDocImageLoadFailedId = 415;                  // not a picture the library reads
inline constexpr unsigned kDocLayerOneId = 318;                         // "Layer 1"
inline constexpr unsigned kDocImportLayerId = 469;                      // "Import"
inline constexpr unsigned kDocPageLayerId = 531;                        // "Page %d"
inline constexpr unsigned kDocIgnoringDuplicatesId = 815;               // duplicates, remaining
inline constexpr unsigned kDocIgnoringGroupedOpenId = 816;              // open (in groups), remaining
inline constexpr unsigned kDocIgnoringGroupedOpenAndDuplicatesId = 817; // open, duplicates, remaining
inline constexpr unsigned kDocIgnoringOpenId = 818;                     // open, remaining
inline constexpr unsigned kDocIgnoringOpenAndDuplicatesId = 819;        // open, duplicates, remaining
inline constexpr unsigned kDocNoOpenVectorsId = 223;                    // "No open vectors in design"
inline constexpr unsigned kDocNoDuplicateVectorsId = 4004;              // "No duplicate vectors in design"
inline constexpr unsigned kDocClipboardRefusedId = 321;                 // "Failed to copy data to clipboard"
inline constexpr unsigned kDocExportFailedId = 369;                     // the file's path
inline constexpr unsigned kDocLayerNameBlankId = 453;
inline constexpr unsigned kDocLayerNameTakenId = 454;
inline constexpr unsigned kDocLayerColourWhiteId = 455;
inline constexpr unsigned kDocLastLayerId = 456;
inline constexpr unsigned kDocLayerNumberedId = 463;           // "Layer %d"
inline constexpr unsigned kDocInvalidBooleanSelectionId = 109; // fewer than two vectors
inline constexpr unsigned kDocEmptyResultId = 110;             // "Result of operation was empty"
inline constexpr unsigned kDocConvertTextFirstId = 383;        // Yes, No
inline constexpr unsigned kDocBitmapsNotGroupedId = 426;
inline constexpr unsigned kDocComponentPreviewsNotGroupedId = 540;
inline constexpr unsigned kDocNonComponentsNotGroupedId = 859;
inline constexpr unsigned kDocToolpathPreviewsNotGroupedId = 568;
inline constexpr unsigned kDocModellingActiveId = 857;     // no save while a component is edited
inline constexpr unsigned kDocNoVisibleComponentsId = 654; // an empty composite model
inline constexpr unsigned kDocUnknownImageTypeId = 224;    // a picture suffix not written
// Undo descriptions of the editing commands.
inline constexpr int kDocUndoBooleanAddId = 310;       // "Boolean Add"
inline constexpr int kDocUndoBooleanSubtractId = 311;  // "Boolean Subtract"
inline constexpr int kDocUndoBooleanIntersectId = 312; // "Boolean Intersect"
inline constexpr int kDocUndoBooleanXorId = 313;       // "Boolean XOR"
inline constexpr int kDocUndoPasteId = 322;            // "Paste Vectors"
inline constexpr int kDocUndoCutId = 324;              // "Cut Vectors"
inline constexpr int kDocUndoDeleteId = 345;           // "Delete"
inline constexpr int kDocUndoConvertToCurvesId = 361;  // "Convert to Curves"
inline constexpr int kDocUndoTextToLinesId = 484;      // "Convert Text Block To Lines"
inline constexpr int kDocUndoChangeLayerId = 462;      // "Change Layer"
inline constexpr int kDocUndoCopyToLayerId = 849;      // "Copy to layer"
inline constexpr int kDocUndoJoinId = 371;             // "Join Vectors"
inline constexpr int kDocUndoCloseId = 372;            // "Close Vector"
inline constexpr int kDocUndoMoveToFrontId = 869;      // "Move to Front"
inline constexpr int kDocUndoMoveToBackId = 870;       // "Move To Back"

// Shown when the framework's serialization is asked for (the leading blank is part of it).
inline constexpr const char* kDocSerializeCalledText = " TolvaneCadDoc::Serialize called!";

// The table's text of `id`, else the built-in one above, else an empty string.
QString TolvaneDocString(unsigned id);

// `format` with its C conversions ("%d", "%s", in order) filled from `args`; "%%" is a
// percent sign.  Texts from the table use C conversions, not Qt's "%1".
QString TolvaneFormatText(const QString& format, std::initializer_list<QString> args);
