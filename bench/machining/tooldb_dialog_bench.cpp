// The tool database through its dialog with 20,000 tools, shown (offscreen): open it, click a
// tool, rename it, Apply and OK (which saves); and an import of 20,000 tools, then OK.
// Baseline: the save alone of the same database (BM_SaveTwentyThousandTools in
// tooldb_bench.cpp); the dialog adds the load, the tree and the panel.
#include "ToolDbBenchEntries.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "forms/tools/mcToolEditPanel.h"
#include "tests/support/utGuiTestApp.h"
#include "tests/support/utRecordingHooks.h"
#include "tests/support/utTestFolders.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>

namespace tooldb_dialog_bench {

using namespace tooldb_bench;

// Makes the node of `entry` the tree's current one, as a click on it does.
bool Click(mcToolDatabaseDialog& dialog, const mcTool* entry) {
    auto* tree = dialog.Item<QTreeWidget>(TOOLDB_TREE);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).value<quintptr>() == quintptr(entry)) {
            tree->setCurrentItem(*it);
            return dialog.SelectedIndex() >= 0;
        }
    }
    return false;
}

void BM_DialogApplyAndOkWithTwentyThousandTools(benchmark::State& state) {
    utEnsureTestApp();
    utClearSettings();
    utRecordingHooks hooks; // no box may wait for a click
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tools.tool_db"));
    {
        QFile file(path);
        const int groups = int(state.range(0));
        mcToolEntries entries = Tools(groups, 20000 / groups);
        for (auto& entry : entries)
            if (auto* marker = dynamic_cast<mcToolGroupMarker*>(entry.get()))
                marker->SetFlag(state.range(1) != 0);
        if (!file.open(QIODevice::WriteOnly) || file.write(mcToolDatabaseFile::ToBytes(entries)) <= 0)
            state.SkipWithError("the database was not written");
    }
    int round = 0;
    for (auto _ : state) {
        mcToolDatabaseDialogOptions options;
        options.path = path;
        mcToolDatabaseDialog dialog(options);
        dialog.show();
        QCoreApplication::processEvents();
        const int middle = 10001; // a tool halfway
        // Clicked in the tree, as the user picks a tool.
        if (!Click(dialog, dialog.Database().Entries()[size_t(middle)].get())) {
            state.SkipWithError("the tool was not selected");
            break;
        }
        dialog.Panel()->Item<QLineEdit>(TOOLPANEL_NAME)->setText(QStringLiteral("Renamed %1").arg(++round));
        dialog.Item<QPushButton>(TOOLDB_APPLY)->click();
        QCoreApplication::processEvents();
        dialog.Item<QPushButton>(TOOLDB_OK)->click();
        if (dialog.result() != QDialog::Accepted ||
            dialog.Database().Entries()[size_t(middle)]->GetName() != QStringLiteral("Renamed %1").arg(round))
            state.SkipWithError("the renamed tool was not applied");
    }
    if (!hooks.boxes.empty())
        state.SkipWithError(hooks.boxes.front().text.toUtf8().constData());
}
// Arguments: the number of groups the tools are in; whether the groups are open.
// Imports 20,000 tools in 100 groups from a tool file into a database of one tool, then OK.
void BM_DialogImportAndOkOfTwentyThousandTools(benchmark::State& state) {
    utEnsureTestApp();
    utClearSettings();
    utRecordingHooks hooks;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tools.tool_db"));
    const QString imported = folder.filePath(QStringLiteral("many.tool"));
    const QByteArray one = mcToolDatabaseFile::ToBytes(Tools(1, 1));
    {
        QFile file(imported);
        if (!file.open(QIODevice::WriteOnly) || file.write(mcToolDatabaseFile::ToBytes(Tools(100, 200))) <= 0)
            state.SkipWithError("the tool file was not written");
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(one) <= 0)
                state.SkipWithError("the database was not written");
        }
        state.ResumeTiming();
        mcToolDatabaseDialogOptions options;
        options.path = path;
        mcToolDatabaseDialog dialog(options);
        dialog.show();
        QCoreApplication::processEvents();
        hooks.fileAnswers.push_back(imported);
        dialog.Item<QPushButton>(TOOLDB_IMPORT)->click();
        QCoreApplication::processEvents();
        dialog.Item<QPushButton>(TOOLDB_OK)->click();
        if (dialog.result() != QDialog::Accepted || dialog.Database().Entries().size() != 3 + 20200)
            state.SkipWithError("the tools were not imported");
    }
    if (!hooks.boxes.empty())
        state.SkipWithError(hooks.boxes.front().text.toUtf8().constData());
}
BENCHMARK(BM_DialogImportAndOkOfTwentyThousandTools)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_DialogApplyAndOkWithTwentyThousandTools)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace tooldb_dialog_bench
