#pragma once
// Helpers of the 2D view and tool tests: a tool that records what reaches it, a host window that
// records what the view asks of it, and a document with material, tools and a machine bed.
#include "CadTestSupport.h"

#include "cad/gxCadTool.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxCadView.h"
#include "cad/gxCadViewHost.h"

#include <string>
#include <vector>

namespace cadtest {

// One event a tool received.
struct ToolEvent {
    std::string
        what; // "activate", "deactivate", "ldown", "lup", "ldbl", "rdown", "rup", "move", "key", "draw"
    unsigned flags = 0;
    QPoint pixel;
    gePoint2 point;
    int key = 0;
};

class RecordingTool : public gxCadTool {
public:
    RecordingTool(const QString& name, gxCadDocument* document) : gxCadTool(name, document) {}

    bool Activate(gxViewCanvas* view) override {
        Record("activate");
        return gxCadTool::Activate(view);
    }
    void Deactivate(gxViewCanvas* view) override {
        Record("deactivate");
        gxCadTool::Deactivate(view);
    }
    void Draw(gxViewCanvas&, bool before) override { Record(before ? "draw before" : "draw after"); }
    void OnLButtonDown(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("ldown", f, px, p);
    }
    void OnLButtonUp(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("lup", f, px, p);
    }
    void OnLButtonDblClk(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("ldbl", f, px, p);
    }
    void OnRButtonDown(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("rdown", f, px, p);
    }
    void OnRButtonUp(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("rup", f, px, p);
    }
    void OnMouseMove(gxViewCanvas&, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("move", f, px, p);
    }
    void OnKeyDown(gxViewCanvas&, int key, int, unsigned f, const QPoint& px, const gePoint2& p) override {
        Record("key", f, px, p);
        events.back().key = key;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ToolEvent& e : events)
            names.push_back(e.what);
        return names;
    }

    std::vector<ToolEvent> events;

private:
    void Record(const char* what, unsigned flags = 0, const QPoint& pixel = {}, const gePoint2& point = {}) {
        ToolEvent e;
        e.what = what;
        e.flags = flags;
        e.pixel = pixel;
        e.point = point;
        events.push_back(e);
    }
};

class RecordingHost : public gxCadViewHost {
public:
    void InvalidateRect(const QRect& pixels, bool erase) override {
        invalidated.push_back(pixels);
        erased.push_back(erase);
    }
    void ScrollPixels(int dx, int dy) override { scrolled.push_back(QPoint(dx, dy)); }
    void SetMouseCapture(bool captured) override { capture = captured; }
    bool IsMouseCapturedElsewhere() const override { return capturedElsewhere; }
    void SetScrollBar(gxScrollBar bar, int page, int position) override {
        (bar == gxScrollBar::Horizontal ? horizontal : vertical) = QPoint(page, position);
    }
    QPoint CursorClientPosition() const override { return cursor; }
    gxCanvas* WindowCanvas() override { return windowCanvas; }
    void MappingChanged() override { ++mappingChanges; }

    std::vector<QRect> invalidated;
    std::vector<bool> erased;
    std::vector<QPoint> scrolled;
    bool capture = false;
    bool capturedElsewhere = false;
    QPoint horizontal{-1, -1}; // page, position
    QPoint vertical{-1, -1};
    QPoint cursor{-1, -1};
    gxCanvas* windowCanvas = nullptr;
    int mappingChanges = 0;
};

// A document with a 40 x 30 material at the origin, a tool manager and an optional machine bed.
class ViewDocument : public TestDocument {
public:
    gxCadToolManager* GetToolManager() override { return &tools; }
    gxCadTool* GetActiveTool() override { return tools.GetActiveTool(); }
    geBox2 GetMaterialBox2D() const override { return material; }
    bool GetMachineBed(gxMachineBed& bed) const override {
        if (!hasMachine)
            return false;
        bed = machine;
        return true;
    }
    void DrawCadData(gxViewCanvas& view) override {
        ++drawCalls;
        if (drawContent)
            drawContent(view);
    }

    // Registers a recording tool (the first one becomes active).
    RecordingTool* AddRecordingTool(const QString& name) {
        auto tool = std::make_unique<RecordingTool>(name, this);
        RecordingTool* raw = tool.get();
        tools.AddTool(std::move(tool));
        return raw;
    }

    geBox2 material{gePoint2(0, 0), gePoint2(40, 30)};
    bool hasMachine = false;
    gxMachineBed machine;
    gxCadToolManager tools;
    int drawCalls = 0;
    std::function<void(gxViewCanvas&)> drawContent;
};

// The view of the tests: 400 x 300 pixels showing (0, 0)-(40, 30) at 10 pixels per unit.
inline void ShowMaterial(gxViewCanvas& view) {
    view.SetClientSize(400, 300);
    view.SetMapping({0, 0}, 10, 300);
}

} // namespace cadtest
