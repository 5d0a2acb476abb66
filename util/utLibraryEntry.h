#pragma once
// Our shared libraries that the program loads when their work first comes (the compound files',
// the pictures', the HTML dialog's) lie beside the program, built or installed; a test program
// finds them where the build put them.
#include <QString>

struct utLibraryPlace {
    const char* fileName;  // the library's file name, looked for in the program's folder
    const char* builtPath; // where the build put it
    const char* entryName; // its entry, C linkage
};

// The entry's address, its library loaded and kept loaded; null, and `why` (when given) says why
// in words for the caller's sentence ("the library ... was not found"), when no place holds a
// library that loads and has the entry.
void* utResolveLibraryEntry(const utLibraryPlace& place, QString* why);
