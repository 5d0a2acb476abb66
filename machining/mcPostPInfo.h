#pragma once
// One entry of the post-processor list: what the saver shows and asks before it loads the
// definition again for an output run.
#include <QString>

struct mcPostPInfo {
    QString name;      // POST_NAME
    QString extension; // FILE_EXTENSION, without its point
    QString fileName;  // the definition's file name without extension
    QString definitionPath;
    bool toolChange = false;
    bool arcs = false;
    bool printDirect = false;
    bool wrapX = false;
    bool wrapY = false;
    bool directOutput = false;
    QString directOutputText;
    bool runProgram = false;
    QString runProgramText;
    bool tapeSplitting = false;
    bool outputInMM = true; // UNITS: the output's units, millimetres or inches
};
