#pragma once
// What the drawing's models need of the document that holds them: its layer manager and its
// selection list.  The document implements it; tests use a small fixture.
class gxCadLayerManager;
class gxSelectionList;
class zeEntityGroup;

class gxCadDocument {
public:
    virtual ~gxCadDocument() = default;
    // Null when the document has none.
    virtual gxCadLayerManager* GetLayerManager() = 0;
    virtual gxSelectionList* GetSelectionList() = 0;
    // Replaces the selection by the group's objects; false for a null group.  The document's own
    // implementation also redraws its view.
    virtual bool SelectEntityGroup(zeEntityGroup* group);
};

// The document open in the application, null when none; the application sets it.
gxCadDocument* GetAppCadDocument();
void SetAppCadDocument(gxCadDocument* document);
