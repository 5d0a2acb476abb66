#pragma once
// Calculated toolpaths written through a shipped post-processor and read back by LinuxCNC's rs274.
#include "Rs274Runner.h"
#include "ShippedPosts.h"
#include "app/document/job/AppJob.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcPostPInfo.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "util/utParameterList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The toolpath written through a shipped post and read back by rs274, for the property tests that
// gather failures rather than fail at once: the canonical moves, or none with `error` set when
// either step gives nothing.
inline std::vector<Rs274Motion> ReadBackThroughPost(mcToolpath& toolpath, const mcMaterialBlock& block,
                                                    const ShippedPost& shipped, std::string& error) {
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        error = "no folder to write " + shipped.file + "'s program in";
        return {};
    }
    mcPostPInfo post;
    post.name = QString::fromStdString(shipped.file);
    post.definitionPath = shipped.path;
    const QString path = dir.filePath(QStringLiteral("cut.nc"));
    std::vector<mcToolpathMoveSource*> list{&toolpath};
    utParameterList parameters;
    mcToolpathWriter writer({list, 0}, parameters, nullptr, nullptr, QString(), block);
    mcToolpathOutputInfo info;
    if (!writer.RunPostProcessor(path, post, false, info)) {
        error = shipped.file + " wrote nothing";
        return {};
    }
    QFile table(dir.filePath(QStringLiteral("tools.tbl")));
    if (!table.open(QIODevice::WriteOnly) || table.write("T1 P1 Z0 D6\n") < 0) {
        error = "no tool table";
        return {};
    }
    table.close();
    const Rs274Runner runner(dir.path(), table.fileName());
    const Rs274Runner::Result result = runner.Run(path);
    if (!result.accepted) {
        error = "rs274 refused " + shipped.file + "'s program: " + result.messages.toStdString();
        return {};
    }
    std::vector<Rs274Motion> motions = Rs274Runner::ParseCanonical(result.canonical);
    if (motions.empty())
        error = "nothing read back from " + shipped.file + "'s program";
    return motions;
}

class PostedCut : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString WriteFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QString Post(mcToolpath& toolpath, const char* definition) {
        mcPostPInfo post;
        post.name = QString::fromLatin1(definition);
        post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/") + post.name;
        const QString path = dir.filePath(QStringLiteral("cut.ngc"));
        mcToolpathOutputInfo record;
        utParameterList postParameters;
        if (!mcToolpathWriter({{&toolpath}, 0}, postParameters, nullptr, nullptr, QString(),
                              GetAppMaterialBlock())
                 .RunPostProcessor(path, post, true, record))
            return QString();
        return path;
    }
    // The program's canonical moves; a failure when rs274 is missing or refuses the program.
    std::vector<Rs274Motion> Interpret(const QString& program) {
        const QString table = WriteFile(QStringLiteral("tools.tbl"), "T0 P0 Z0 D6\nT1 P1 Z0 D6\n");
        const Rs274Runner runner(dir.path(), table);
        const Rs274Runner::Result result = runner.Run(program);
        if (!runner.Available()) {
            ADD_FAILURE() << "rs274 is not installed: " << result.messages.toStdString();
            return {};
        }
        EXPECT_TRUE(result.accepted) << result.messages.toStdString();
        return Rs274Runner::ParseCanonical(result.canonical);
    }
    // The toolpath written through `definition` and read back; empty (and a failure) when either
    // step gives nothing.
    std::vector<Rs274Motion> Written(mcToolpath& toolpath, const char* definition) {
        const QString program = Post(toolpath, definition);
        EXPECT_FALSE(program.isEmpty()) << definition;
        if (program.isEmpty())
            return {};
        std::vector<Rs274Motion> motions = Interpret(program);
        EXPECT_FALSE(motions.empty()) << definition;
        return motions;
    }
    QTemporaryDir dir;
};
