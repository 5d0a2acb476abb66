#pragma once
// The application's one job.  Core code never reads these: the application hands the block,
// the document and the manager to what it calls.
class gxCadDocument;
class mcMaterialBlock;
class mcToolpathManager;
class utParameterList;

// The job's block.  It starts in the application's units at its first use; from then on every
// change of its units is passed on to the application's unit flag.
mcMaterialBlock& GetAppMaterialBlock();

// The document open in the application, null when none; the document sets itself.
gxCadDocument* GetAppCadDocument();
void SetAppCadDocument(gxCadDocument* document);

// The application's manager: its toolpaths join the global 3D drawable list, it works on the
// job's block, and the drawing's toolpath previews and outlines find their toolpaths in it.
mcToolpathManager& GetAppToolpathManager();

// The post parameter list: the values the toolpath saver shares with post-processor scripts
// around each machine-file output (names beginning with "pp", "FileName", "FilePath").  It keeps
// the last output's values until the next output.
utParameterList& GetAppPostParameters();
