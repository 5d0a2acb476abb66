#pragma once
// Shared pieces of the post-processor tests: definitions written into a temporary folder, a
// toolpath of hand-made moves, an output run through the protocol, and the output's lines.
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"

#include "machining/mcConfigPostProcessor.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveListSource.h"
#include "machining/mcToolpathOutputInfo.h"
#include "machining/mcToolpathWriter.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using Lines = std::vector<std::string>;

// The head every small definition of the tests shares: line feed endings, millimetres.
inline std::string Head(const std::string& units = "MM") {
    return "POST_NAME = \"Test\"\nFILE_EXTENSION = \"txt\"\nUNITS = " + units + "\nLINE_ENDING = \"[10]\"\n";
}

inline mcToolData TestTool(int number = 1, double feed = 1000.0, double plunge = 500.0, int units = MM_MIN,
                           int spindle = 12000) {
    mcToolData tool;
    tool.InMM = true;
    tool.ToolDia = 6.0;
    tool.FeedRate = feed;
    tool.PlungeRate = plunge;
    tool.RateUnits = units;
    tool.SpindleSpeed = spindle;
    tool.ToolNumber = number;
    tool.SetName("End Mill (6 mm)");
    return tool;
}

// Makes the job's block 120 x 70 x 10 mm (or the same in inches) from (-10, -10) with the Z zero
// on the surface and the XY origin at its lower left corner.
inline void SetTestMaterial(bool inMM = true) {
    const double s = inMM ? 1.0 : 1.0 / 25.4;
    ASSERT_TRUE(
        GetAppMaterialBlock().Setup(inMM, 120 * s, 70 * s, 10 * s, BLC, gePoint2(-10 * s, -10 * s), Z_TOP));
    SetAppInMM(inMM);
}

// Safe Z 6, start height 2, home (0, 0, 20), millimetres.
inline mcToolpathPosData TestPosition() {
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.SafeZGap = 6.0;
    position.StartZGap = 2.0;
    position.HomeX = position.HomeY = position.HomeA = 0.0f;
    position.HomeZ = 20.0f;
    return position;
}

inline mcMoveListSource MakeSource(const QString& name = QStringLiteral("Profile 1"), int tool = 1) {
    return mcMoveListSource(name, TestTool(tool), TestPosition());
}

// The post parameter list the support's writers fill (the application holds the program's).
inline utParameterList& TestPostParameters() {
    static utParameterList parameters;
    return parameters;
}

// A writer whose failures are shown as the program shows them (the hooks record the boxes).
inline mcToolpathWriter WriterShowingBoxes(const mcToolpathSelection& toolpaths,
                                           const utParameterList* parameters, mcOutputTiling* tiling,
                                           const QString& documentPath, const mcMaterialBlock& material) {
    mcToolpathWriter writer(toolpaths, TestPostParameters(), parameters, tiling, documentPath, material);
    writer.SetDiagnostics(&utDefaultDiagnosticSink());
    return writer;
}

class PostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetTestMaterial(true);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QString WriteFile(const QString& name, const std::string& text) {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return path;
    }

    QString WriteDefinition(const std::string& text) {
        return WriteFile(QStringLiteral("def%1.pp").arg(++m_definitions), text);
    }

    std::unique_ptr<mcConfigPostProcessor> Load(const std::string& text, mcPostScriptState* state = nullptr) {
        return std::make_unique<mcConfigPostProcessor>(WriteDefinition(text), state,
                                                       &utDefaultDiagnosticSink(), utJobContext::FromApp());
    }

    static std::string ReadBytes(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing " + path.toStdString() + ">";
        return file.readAll().toStdString();
    }

    static Lines SplitLines(const std::string& text) {
        Lines lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    static Lines ReadLines(const QString& path) { return SplitLines(ReadBytes(path)); }

    // Runs the toolpaths through the protocol into `outputName`; the lines of that file, or an
    // empty list when the run failed.
    Lines Run(mcConfigPostProcessor& post, std::vector<mcMoveListSource*> toolpaths,
              const QString& outputName = QStringLiteral("out.txt"), utParameterList* parameters = nullptr) {
        runOk = RunOnly(post, toolpaths, outputName, parameters);
        if (!runOk)
            return {};
        return ReadLines(Path(outputName));
    }

    bool RunOnly(mcConfigPostProcessor& post, std::vector<mcMoveListSource*> toolpaths,
                 const QString& outputName, utParameterList* parameters = nullptr) {
        info = mcToolpathOutputInfo();
        if (!info.SetFromToolpath(*toolpaths.front(), utJobContext::FromApp(), GetAppMaterialBlock()))
            return false;
        info.wrapDiameter = wrapDiameter;
        info.wrapZOffset = wrapZOffset;
        info.SetText(Path(outputName));
        if (!post.BeginOutput(&info, toolpaths.front(), parameters) ||
            !toolpaths.front()->OutputMoves(&post, GetAppMaterialBlock()))
            return false;
        for (size_t i = 1; i < toolpaths.size(); ++i) {
            if (!info.SetFromToolpath(*toolpaths[i], utJobContext::FromApp(), GetAppMaterialBlock()))
                return false;
            info.wrapDiameter = wrapDiameter;
            info.wrapZOffset = wrapZOffset;
            if (!post.BeginToolpath(&info) || !toolpaths[i]->OutputMoves(&post, GetAppMaterialBlock()))
                return false;
        }
        return post.EndOutput();
    }

    Lines RunText(const std::string& definition, mcMoveListSource& source) {
        std::unique_ptr<mcConfigPostProcessor> post = Load(definition);
        EXPECT_FALSE(post->LoadFailed()) << Messages();
        if (post->LoadFailed())
            return {};
        return Run(*post, {&source});
    }

    std::string Messages() const {
        std::string text;
        for (const utRecordingHooks::Box& box : hooks.boxes)
            text += box.text.toStdString() + "\n---\n";
        return text;
    }

    // The files the temporary folder holds, sorted.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    AppJobGuard jobGuard; // first: the job is put back after everything else
    QTemporaryDir dir;
    utRecordingHooks hooks;
    mcToolpathOutputInfo info;
    double wrapDiameter = 0.0;
    double wrapZOffset = 0.0;
    bool runOk = false;

private:
    int m_definitions = 0;
};
