/*
 * Gives document tests a real TolvaneCadDoc whose surroundings are replaced by recorders. The
 * fixture builds the document in its constructor, so a test starts with a 400 x 300 x 18 block and
 * an empty list of posted commands. Tests then act on the document through the helpers and read
 * the host's counters and the hooks' boxes.
 */
#pragma once
// A new document on a millimetre job, with a host that records what the document asks of the
// application and hooks that record its message boxes.  The job's block, units and working
// count are put back afterwards.
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/job/AppJob.h"
#include "cad/CadTestSupport.h"
#include "cad/gxToolCommand.h"
#include "machining/mcMaterialBlock.h"
#include "support/utRecordingHooks.h"
#include "util/utAppServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace doctest {

class RecordingHost : public TolvaneCadDocHost {
public:
    void PostCommand(int commandId) override { posted.push_back(commandId); }
    void ShowJobSetup(TolvaneCadDoc&) override { ++jobSetups; }
    void ShowDrawingTab() override { ++drawingTabs; }
    void CloseForms() override { ++formClosings; }
    bool SaveDocument(TolvaneCadDoc&) override {
        // Counted even when the save is set to fail; a test clears saveResult to see how the
        // document takes a refused save.
        ++saves;
        return saveResult;
    }
    void CloseDocument(TolvaneCadDoc&) override { ++closes; }
    bool PostToolCommand(const gxToolCommand& command) override {
        // Only the id is kept, so nothing of the command has to outlive the call.
        toolCommands.push_back(command.commandId);
        return true;
    }
    void UpdateSelectionStatus() override { ++selectionStatusUpdates; }

    std::vector<int> posted;
    int jobSetups = 0;
    int drawingTabs = 0;
    int formClosings = 0;
    int saves = 0;
    bool saveResult = true;
    int closes = 0;
    std::vector<int> toolCommands;
    int selectionStatusUpdates = 0;
};

class DocumentTest : public ::testing::Test {
protected:
    // The application's units and block are copied before the body creates a document that changes
    // them.
    DocumentTest() : m_savedInMM(InMM()), m_savedBlock(GetAppMaterialBlock()) {
        mcMaterialBlock block;
        block.Setup(true, 400, 300, 18, BLC, gePoint2(0, 0), Z_TOP);
        // The request is not passed on: its existence is what OnNewDocument finds, so it must be
        // made first and stay alive through that call.
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>(&host);
        EXPECT_TRUE(document->OnNewDocument());
        // Commands posted while the document was being created are dropped, so a test sees only
        // its own.
        host.posted.clear();
    }
    ~DocumentTest() override {
        // The document goes first, while the host it points to and the job it worked on are still
        // there.
        document.reset();
        // The count nests, so a test that ended early may have left it raised more than once.
        while (IsAppWorking())
            SetAppWorking(false);
        GetAppMaterialBlock() = m_savedBlock;
        SetAppInMM(m_savedInMM);
    }

    gxCadLayer& ActiveLayer() { return *document->GetLayerManager()->GetActiveLayer(); }

    // The object, now owned by the layer.
    template <class T> T* Put(gxCadLayer& layer, std::unique_ptr<T> object) {
        // Kept before release() empties the pointer, as the caller goes on working with the
        // object.
        T* raw = object.get();
        EXPECT_TRUE(layer.AddObject(object.release(), true));
        return raw;
    }
    gxCadContour* PutContour(gxCadLayer& layer, std::unique_ptr<zdContour> contour) {
        return Put(layer, cadtest::ContourObject(std::move(contour)));
    }
    // ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void Select(gxCadObject* object) { ASSERT_TRUE(document->GetSelectionList()->Add(object, true, false)); }
    // Runs the command as the router does: only when its update handler enables it.
    bool RunCommand(int id) {
        CommandUpdate update;
        update.id = id;
        // An unknown command and a disabled one both give false, and neither reaches the document.
        if (!document->UpdateCommand(id, update) || !update.enabled)
            return false;
        return document->RunCommand(id);
    }
    bool IsEnabled(int id) {
        CommandUpdate update;
        update.id = id;
        return document->UpdateCommand(id, update) && update.enabled;
    }

    // Declared before the document, so it is destroyed after it.
    RecordingHost host;
    utRecordingHooks hooks;
    std::unique_ptr<TolvaneCadDoc> document;

private:
    bool m_savedInMM;
    mcMaterialBlock m_savedBlock;
};

} // namespace doctest
