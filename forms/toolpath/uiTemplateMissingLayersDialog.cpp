/*
 * Asks what to do about layers that a loaded toolpath template refers to and that are missing, and
 * provides the commands that save and load such templates. The dialog offers three answers and
 * remembers the accepted one as the next default. uiRegisterToolpathTemplateCommands connects the
 * parts: it installs the dialog as the application's missing-layers prompt and registers the
 * command target with the host. A load picks up that prompt and passes it on in its options, so
 * registration has to come before a load that is to ask.
 */
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {
const QString kMissingLayersSection = QStringLiteral("uiTemplateMissingLayersDialog");
const QString kDefaultOptionKey = QStringLiteral("DefaultOption");
// A position in this array is the numeric value of mcMissingLayersAnswer, and the texts in the
// constructor follow the same order. Changing one order alone would make a button give another
// button's answer.
constexpr int kOptionIds[] = {kIdMissingLayersCreate, kIdMissingLayersDelete, kIdMissingLayersKeep};

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}
} // namespace

uiTemplateMissingLayersDialog::uiTemplateMissingLayersDialog(const QStringList& missingLayers,
                                                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Missing Layers for Template"));
    const int stored = utGetProfileInt(kMissingLayersSection, kDefaultOptionKey, 0);
    // m_option later serves as an index into kOptionIds, so a stored value outside 0 to 2, such as
    // 7, must not get through and becomes CreateLayers.
    m_option =
        stored >= 0 && stored <= 2 ? mcMissingLayersAnswer(stored) : mcMissingLayersAnswer::CreateLayers;

    auto* grid = new QGridLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("The loaded template included toolpaths which were associated with the "
                                  "following missing layers ...."),
                   this);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0);
    grid->addWidget(Add(kIdMissingLayersTitle, BoldLabel(QStringLiteral("Missing Layers"), this)), 1, 0);
    auto* list = Add(kIdMissingLayersList, new QTreeWidget(this));
    list->setColumnCount(1);
    list->setHeaderLabels({QStringLiteral("Name")});
    list->setRootIsDecorated(false);
    for (const QString& name : missingLayers)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    grid->addWidget(list, 2, 0);
    grid->addWidget(Add(kIdMissingLayersQuestion, BoldLabel(QStringLiteral("What do you want to do?"), this)),
                    3, 0);
    const QString texts[] = {QStringLiteral("Create the missing layers"),
                             QStringLiteral("Delete all toolpaths associated with missing layers"),
                             QStringLiteral("Load the toolpaths without creating missing layers")};
    // The group keeps the buttons exclusive and one is checked below, so accept() finds exactly
    // one checked.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = Add(kOptionIds[i], new QRadioButton(texts[i], this));
        group->addButton(radio, i);
        grid->addWidget(radio, 4 + i, 0);
    }
    Item<QRadioButton>(kOptionIds[int(m_option)])->setChecked(true);
    auto* ok = Add(kIdMissingLayersOk, new QPushButton(QStringLiteral("OK"), this));
    ok->setDefault(true);
    grid->addWidget(ok, 7, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &uiTemplateMissingLayersDialog::accept);
}

// Looks a control up by its id and gives null for an id that was not registered.
QWidget* uiTemplateMissingLayersDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Turns the checked button back into an answer by its position and stores it before the dialog
// closes. Dismissing the dialog does not come through here, so the earlier default then stays.
void uiTemplateMissingLayersDialog::accept() {
    for (int i = 0; i < 3; ++i) {
        if (Item<QRadioButton>(kOptionIds[i])->isChecked())
            m_option = mcMissingLayersAnswer(i);
    }
    utWriteProfileInt(kMissingLayersSection, kDefaultOptionKey, int(m_option));
    QDialog::accept();
}

mcMissingLayersAnswer uiAskMissingTemplateLayers(const QStringList& missingLayers, QWidget* parent) {
    uiTemplateMissingLayersDialog dialog(missingLayers, parent);
    // Anything but OK gives KeepAll, whichever button was checked and whatever default was stored.
    if (utGetUiHooks().DoModal(&dialog) != QDialog::Accepted)
        return mcMissingLayersAnswer::KeepAll;
    return dialog.GetOption();
}

namespace {

const QString kTemplateFilter = QStringLiteral("Toolpath Templates (*.ToolpathTemplate);;All Files (*)");
const QString kTemplateSuffix = QStringLiteral("ToolpathTemplate");

// Runs the template commands on the host's open document. It holds the host by reference, so the
// host must outlive it.
class ToolpathTemplateCommands : public CommandTarget {
public:
    explicit ToolpathTemplateCommands(TolvaneFormHost& host) : m_host(host) {}

    bool UpdateCommand(int id, CommandUpdate& update) override {
        return UpdateFromMap(this, Map(), id, update);
    }
    bool RunCommand(int id) override { return RunFromMap(this, Map(), id); }

private:
    static std::span<const CommandEntry<ToolpathTemplateCommands>> Map() {
        // One entry spans the ids from kSaveCurrentTemplateCommand to kLoadTemplateCommand, and
        // OnTemplate tells them apart by the id it is given. The array is static because the
        // returned span only points to it.
        static const CommandEntry<ToolpathTemplateCommands> map[] = {
            {kSaveCurrentTemplateCommand, kLoadTemplateCommand, &ToolpathTemplateCommands::OnTemplate,
             &ToolpathTemplateCommands::OnUpdateTemplate},
        };
        return map;
    }

    void OnUpdateTemplate(CommandUpdate& update) {
        update.Enable(!IsAppWorking() && m_host.OpenDocument() != nullptr);
    }

    void OnTemplate(int id) {
        TolvaneCadDoc* document = m_host.OpenDocument();
        // Repeats the condition of OnUpdateTemplate, so a command run without an update first
        // still does nothing while the application is working or no document is open.
        if (IsAppWorking() || !document)
            return;
        utFileDialogOptions options;
        options.filter = kTemplateFilter;
        options.defaultSuffix = kTemplateSuffix;
        const bool loading = id == kLoadTemplateCommand;
        options.mode = loading ? utFileDialogOptions::Mode::Open : utFileDialogOptions::Mode::Save;
        options.caption =
            loading ? QStringLiteral("Load Toolpath Template") : QStringLiteral("Save Toolpath Template");
        const QString path = utChooseFile(m_host.DialogParent(), utFileKind::kTemplates, options);
        // An empty path ends the command before any toolpath is touched.
        if (path.isEmpty())
            return;
        mcToolpathManager& toolpaths = GetAppToolpathManager();
        if (!loading) {
            // The option is true for kSaveCurrentTemplateCommand and false for any other saving id
            // in the range.
            SaveToolpathTemplate(toolpaths, path, mcTemplateSaveOptions{id == kSaveCurrentTemplateCommand},
                                 document, &utDefaultDiagnosticSink());
            return;
        }
        mcTemplateLoadOptions load;
        load.askMissingLayers = calcAppMissingLayersPrompt();
        // The document is marked as modified only when the load reports success, while the redraws
        // below run either way.
        if (LoadToolpathTemplate(toolpaths, path, document, load, &utDefaultDiagnosticSink()))
            document->SetModifiedFlag(true);
        document->RedrawDrawingView(true);
        RedrawApp3dView();
    }

    TolvaneFormHost& m_host;
};

} // namespace

void uiRegisterToolpathTemplateCommands(TolvaneFormHost& host) {
    // The lambda keeps a reference to the host, which must therefore outlive the prompt. The
    // parent window is asked for when the dialog opens, not at registration.
    calcAppMissingLayersPrompt() = [&host](const QStringList& missing) {
        return uiAskMissingTemplateLayers(missing, host.DialogParent());
    };
    host.RegisterCommands(std::make_unique<ToolpathTemplateCommands>(host));
}
