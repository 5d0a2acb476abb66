#pragma once
// The document's layers: their drawing order, the active layer, the special layers (the bitmap
// layer, the default "Layer 1", the system layer of toolpath previews), the sheets of a
// multi-sheet job with the active sheet, and the layer monitors, told of every change in the
// order they were attached.  It answers the drawing-wide object queries and stores all layers
// and the sheets in the project file.
//
// Archive form (class "gxCadLayerManager", schema 1), version 2: uint32 version, int32 layer
// count, the layers as object references, the sheet manager's record in place (version 2).
#include "cad/gxCadLayer.h"
#include "cad/gxCadSheetManager.h"
#include "cad/gxMonitorList.h"
#include "geometry/geBox2.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class gxCadLayerMonitor;
class gxCadObject;
class gxCadObjectList;
class gxViewCanvas;
struct gxHitTestRequest;

using gxCadLayerList = std::list<std::unique_ptr<gxCadLayer>>;

// The toolpath-preview layer's UUID, the same in every document.
UUID gxToolpathPreviewLayerId();

// String table entries of the special layers and sheet labels, with their texts.
inline constexpr unsigned kGxDefaultLayerNameId = 318;    // "Layer 1"
inline constexpr unsigned kGxBitmapLayerNameId = 422;     // "Bitmap Layer"
inline constexpr unsigned kGxToolpathPreviewNameId = 513; // "Toolpath Previews"
inline constexpr unsigned kGxSheetLabelFormatId = 681;    // "Sheet %d"
inline constexpr unsigned kGxDefaultSheetNameId = 682;    // "Default Sheet"
// The text of one of the ids above from the string table, or its built-in text.
QString gxCadString(unsigned id);

// Sheet outlines and labels.
inline constexpr COLORREF kGxSheetOutlineColour = gxRGB(200, 200, 200);
inline constexpr COLORREF kGxSheetLabelColour = gxRGB(150, 150, 150);
inline constexpr COLORREF kGxOtherSheetObjectColour = gxRGB(100, 100, 100);

class gxCadLayerManager : public SerialObject {
    GX_DECLARE_SERIAL(gxCadLayerManager)
public:
    static constexpr int32_t kVersion = 2;

    // No layers, one sheet.
    gxCadLayerManager();
    // Detaches the monitors without notice and deletes the layers.
    ~gxCadLayerManager() override;
    gxCadLayerManager(const gxCadLayerManager&) = delete;
    gxCadLayerManager& operator=(const gxCadLayerManager&) = delete;

    // Loading adds each layer read with AddLayer(layer, -1) and replaces the sheets.
    void Serialize(Archive& ar) override;

    // ---- Layers ---------------------------------------------------------------------------------
    // Takes the layer on success: false (the layer left with the caller) for null or a layer
    // already here.  Position < 0: bitmap and system layers at the head, others at the tail;
    // else at index min(position, count).  A visible ordinary layer becomes active.
    bool AddLayer(std::unique_ptr<gxCadLayer>&& layer, int position);
    // Unlinks the layer and hands it back (its manager link cleared); null when it is not here.
    std::unique_ptr<gxCadLayer> RemoveLayer(gxCadLayer* layer);
    // Deletes every layer with its objects and leaves no layer active (a job about to be read
    // in its place); RemoveLayer one by one would make a new "Layer 1" for the last one.
    void DeleteAllLayers();
    gxCadLayer* GetLayerWithId(const UUID& id) const;
    // Exact, case-sensitive; null for an empty name.
    gxCadLayer* FindLayerByName(const QString& name) const;
    gxCadLayer* FindLayerWithName(const char* utf8Name) const;
    // The named layer, made (at the tail) when missing; null for an empty name.
    gxCadLayer* GetLayerWithName(const QString& name);
    int GetLayerIndex(const UUID& id) const;
    // The n-th layer (from 0) that is not a system layer.
    gxCadLayer* GetUserLayer(int n) const;
    // Layers that are neither bitmap nor system layers.
    int GetNumUserLayers() const;
    int GetCount() const { return int(m_layers.size()); }
    bool IsEmpty() const { return m_layers.empty(); }
    const gxCadLayerList& Layers() const { return m_layers; }

    // The active layer, chosen first when there is none.
    gxCadLayer* GetActiveLayer();
    gxCadLayer* PeekActiveLayer() const { return m_activeLayer; }
    // A layer of this manager that is not a system layer becomes active.  Null or a system layer
    // picks the head layer, or, when that is hidden or special, the first ordinary layer; a
    // system layer left over makes "Layer 1".  Monitors hear the result (possibly null).  False
    // only for a layer of another manager.
    bool SetActiveLayer(gxCadLayer* layer);
    void ChooseActiveLayer();
    // The first bitmap layer, made at the head when missing.
    gxCadLayer* GetBitmapLayer();
    // A new "Layer 1" at the tail; it becomes active.
    gxCadLayer* CreateDefaultLayer();
    // The layer with the fixed UUID; made at the head when missing and `create` is set.
    gxCadLayer* GetToolpathPreviewLayer(bool create);
    // Past the nearest non-system neighbour; false for null, system layers or no such neighbour.
    bool MoveLayerUp(gxCadLayer* layer);
    bool MoveLayerDown(gxCadLayer* layer);
    void NotifyLayerChanged(gxCadLayer* layer);

    // ---- Monitors -------------------------------------------------------------------------------
    // Appends (detaching the monitor from another manager first); false for null or present.
    bool AddMonitor(gxCadLayerMonitor* monitor);
    bool RemoveMonitor(gxCadLayerMonitor* monitor);
    const gxMonitorList<gxCadLayerMonitor>& Monitors() const { return m_monitors; }

    // ---- Objects --------------------------------------------------------------------------------
    // Takes every object from the list's head onto its own layer (toOwnLayers, when that layer
    // exists), the bitmap layer (bitmaps that are not component previews) or the active layer;
    // the layers take the objects over.  False for a null or empty list.
    bool AddObjects(gxCadObjectList* list, bool toOwnLayers, bool keepSheet);
    // Unlinks the object from the layer its LayerId names; the caller takes it over.
    bool RemoveObjectFromLayer(gxCadObject* object);
    // Unlinks the top-level object with that Id from whichever layer holds it.
    std::unique_ptr<gxCadObject> DetachObjectById(const UUID& id);
    // An owning list of the objects detached, in array order; null when none was found.
    std::unique_ptr<gxCadObjectList> DetachObjectsByIds(const std::vector<UUID>& ids);
    gxCadObject* FindObjectById(const UUID& id) const;
    gxCadObject* FindObjectByIdDeep(const UUID& id) const;
    gxCadObject* FindObjectByIntId(int32_t id) const;
    // A viewing list of the top-level objects found; null when none.
    std::unique_ptr<gxCadObjectList> FindObjectsByIds(const std::vector<UUID>& ids) const;
    int GetObjectCount() const;
    // Objects of the active sheet; with visibleOnly only visible layers and objects.
    void GetBounds(geBox2& box, bool visibleOnly) const;
    // Top layer first, the bitmap layer last; hidden and locked layers take no part.  An outline
    // hit anywhere wins over a picture's area hit, which answers only when no outline is hit.
    bool HitTest(gxHitTestRequest& request) const;

    // ---- Sheets ---------------------------------------------------------------------------------
    int GetNumSheets() const { return m_sheets.GetCount(); }
    uint32_t GetActiveSheet() const { return m_activeSheet; }
    // True without notice when already active; false for an index not below the count.
    bool SetActiveSheet(uint32_t index);
    void SetSheetLayout(const gePoint2& origin, double width, double height);
    // Lays `count` sheets out on the material box (an empty box keeps the stored layout).
    bool SetupSheets(int count, const geBox2& materialBox, bool removeExtra);
    // Objects off sheet 0 leave their layers for the receiver (or are deleted without one);
    // one sheet remains, active.
    void RemoveExtraSheets(gxCadObjectList* receiver);
    bool HasObjectsOnOtherSheets() const;
    void GetSheetsBounds(geBox2& box) const { m_sheets.GetSheetsBounds(box); }
    int SheetAtPoint(const gePoint2& point, bool includeSheet0) const {
        return m_sheets.SheetAtPoint(point, includeSheet0);
    }
    // Outlines every sheet slot, crosses the active one and shows the other sheets' objects in
    // grey.  labelFormat: "%d" stands for the sheet number (empty: no labels).
    // Every layer's pictures, then every layer's unselected pass, as a picture the view keeps
    // while neither the objects nor `documentRevision` (the document's count of changes that
    // alter the look) change.
    void DrawUnselectedObjects(gxViewCanvas& view, uint64_t documentRevision) const;
    void DrawSheets(gxViewCanvas& view, const QString& labelFormat, const QString& sheet0Name) const;
    const gxCadSheetManager& GetSheetManager() const { return m_sheets; }
    // Tells the handles scripts keep of this manager that it ended.
    utLifetimeWatch& LifetimeWatch() const { return m_lifetime; }

private:
    gxCadLayerList::iterator IteratorOf(const gxCadLayer* layer);
    bool Contains(const gxCadLayer* layer) const;
    QString SheetLabel(int index, const QString& format, const QString& sheet0Name) const;

    gxCadLayerList m_layers;
    gxCadLayer* m_activeLayer = nullptr;
    gxMonitorList<gxCadLayerMonitor> m_monitors;
    uint32_t m_activeSheet = 0;
    gxCadSheetManager m_sheets;
    mutable utLifetimeWatch m_lifetime;
};
