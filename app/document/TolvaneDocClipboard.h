#pragma once
// The clipboard as the document sees it: blocks under MIME types.  The application hands the
// document the system clipboard through its host; without one (headless, tests) the document
// keeps a clipboard of its own in memory.
#include <QByteArray>
#include <QString>
#include <map>

// The program's own clipboard format: the block of copied drawing objects.
inline constexpr const char* kDocClipboardMimeType = "application/x-tolvanevectordatav3";
inline constexpr const char* kDocClipboardFormatName = "TolvaneVectorDataV3";

class TolvaneDocClipboard {
public:
    virtual ~TolvaneDocClipboard() = default;
    // Whether a block of that type is there now.
    virtual bool HasData(const QString& mimeType) const = 0;
    // The block, or empty when there is none.
    virtual QByteArray Data(const QString& mimeType) const = 0;
    // Replaces the whole clipboard by the one block; false when the clipboard refused it.
    virtual bool SetData(const QString& mimeType, const QByteArray& block) = 0;
    // Plain text on the clipboard (other programs' content); empty when there is none.
    virtual QString Text() const = 0;
};

class TolvaneMemoryClipboard : public TolvaneDocClipboard {
public:
    bool HasData(const QString& mimeType) const override { return m_blocks.count(mimeType) != 0; }
    QByteArray Data(const QString& mimeType) const override {
        const auto it = m_blocks.find(mimeType);
        return it == m_blocks.end() ? QByteArray() : it->second;
    }
    bool SetData(const QString& mimeType, const QByteArray& block) override {
        m_blocks.clear();
        m_blocks[mimeType] = block;
        return true;
    }
    QString Text() const override { return QString::fromUtf8(Data(QStringLiteral("text/plain"))); }
    // Another program's text replacing everything.
    void SetText(const QString& text) { SetData(QStringLiteral("text/plain"), text.toUtf8()); }

private:
    std::map<QString, QByteArray> m_blocks;
};
