#pragma once
// What the drawing's models need of the document that holds them: its layer manager and its
// selection list.  The document implements it; tests use a small fixture.
class gxCadLayerManager;
class gxSelectionList;

class gxCadDocument {
public:
    virtual ~gxCadDocument() = default;
    // Null when the document has none.
    virtual gxCadLayerManager* GetLayerManager() = 0;
    virtual gxSelectionList* GetSelectionList() = 0;
};
