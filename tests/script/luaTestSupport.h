#pragma once
// A script state ready to run, message boxes recorded instead of shown, and script files in a
// temporary folder.
#include "script/TolvaneScriptInterface.h"
#include "script/luaScriptState.h"
#include "util/utUiHooks.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure output.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

struct RecordedBox {
    QString text;
    unsigned style;
    QString caption;
};

class RecordingHooks : public utUiHooks {
public:
    std::vector<RecordedBox> boxes;
    int MessageBox(const QString& text, unsigned style, const QString& caption) override {
        boxes.push_back({text, style, caption});
        return IDOK;
    }
    QStringList Texts() const {
        QStringList texts;
        for (const RecordedBox& box : boxes)
            texts << box.text;
        return texts;
    }
};

class luaScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousHooks = utSetUiHooks(&hooks);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(state.Open());
        ASSERT_TRUE(state.RegisterInterface(&scriptInterface));
    }
    void TearDown() override {
        state.Close();
        utSetUiHooks(previousHooks);
    }

    // Writes a script file into the temporary folder and gives its path.
    QString WriteScript(const QString& name, const QByteArray& text) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Runs a text and calls its main.
    QString Run(const char* script) { return state.RunCommand(script, true); }

    RecordingHooks hooks;
    utUiHooks* previousHooks = nullptr;
    QTemporaryDir folder;
    TolvaneScriptInterface scriptInterface;
    luaScriptState state;
};
