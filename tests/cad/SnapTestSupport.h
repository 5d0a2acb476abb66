#pragma once
// A fixture document with guides and a snap grid besides its layers and selection, made the
// application's document for the test's lifetime, with the settings store emptied and the
// process-wide snap settings put back to their defaults.
#include "CadTestSupport.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapGrid.h"
#include "cad/gxSnapManager.h"
#include "support/utTestFolders.h"

namespace cadtest {

class SnapDocument : public TestDocument {
public:
    gxGuideLineManager* GetGuideLineManager() override { return &guides; }
    gxSnapGrid* GetSnapGrid() override { return &grid; }

    gxGuideLineManager guides;
    gxSnapGrid grid;
};

class SnapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        gxSnapGrid::Settings() = gxSnapGridSettings{};
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
        gxSnapManager::Instance().GeomSnap() = gxGeomSnap{};
        document = std::make_unique<SnapDocument>();
        document->manager.CreateDefaultLayer();
    }
    void TearDown() override {
        document.reset();
        gxSnapGrid::Settings() = gxSnapGridSettings{};
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
    }

    gxGuideLine* AddGuide(double x, double y, double angleDeg) {
        return document->guides.AddGuide(std::make_unique<gxGuideLine>(x, y, angleDeg));
    }
    void GridOn(double spacing) {
        gxSnapGrid::Settings().snapOn = true;
        gxSnapGrid::Settings().spacing = spacing;
    }

    std::unique_ptr<SnapDocument> document;
};

} // namespace cadtest
