#pragma once
// One line of text for an operating-system error code (errno), for the message box that tells
// the user why a file operation failed.
#include <QString>

// The system's text of `code` without line end, or "Unknown error 0x%08x (%d)" with the whole
// code and its low 16 bits when the system has no text for it.
QString utGetSystemErrorText(unsigned code);
void utGetSystemErrorText(QString& text, unsigned code);
