#pragma once
// What the main frame asks of the application: its string table and command registry, the open
// document, the recent files and sample jobs, the views to bring forward and the files dropped on the window.
// The application implements it, so that the frame does not include the application.
#include <QString>
#include <QStringList>

class AppStringTable;
class CommandRegistry;
class TolvaneCadDoc;
class gxCadViewWidget;
class utFFL_FileList;
class z3dGraphicsViewWidget;

class MainFrameHost {
public:
    virtual const AppStringTable& Strings() const = 0;
    virtual CommandRegistry& Registry() = 0;
    // False while a new document's job setup fills the start-up toolbox.
    virtual bool StartupPanelShowsTasks() const = 0;
    virtual QStringList RecentFiles() const = 0;
    // The sample jobs of the start-up page; null before start-up listed them.
    virtual const utFFL_FileList* SampleFiles() const = 0;

    virtual bool HasCadDoc() const = 0;
    virtual TolvaneCadDoc* GetTolvaneCadDoc() const = 0;
    // Asked before the main window closes: true when nothing stops the close.
    virtual bool SaveAllModified() = 0;
    // A file dropped on the window, opened in place of the open job; null when it was not.
    virtual TolvaneCadDoc* OpenDocumentFile(const QString& path) = 0;

    // The 3D view (with `create`, made when there is none) and the 2D view, or null.
    virtual z3dGraphicsViewWidget* Get3dView(bool create) = 0;
    virtual gxCadViewWidget* Get2dView() const = 0;
    virtual void Activate3dView() = 0;
    virtual void ShowDrawingView() = 0;
    virtual void ShowToolpathsTab() = 0;

protected:
    ~MainFrameHost() = default;
};
