#pragma once
// The pieces of a post-processor template line: literal text, one character given by its
// code, and references to the post-processor's named (master) variables.  Texts are single-byte
// (UTF-8), as they are written to the machine file.
#include <QString>
#include <string>

class mcPP_MasterVariable;

class mcPP_Variable {
public:
    virtual ~mcPP_Variable() = default;

    // The text to write for output line `lineIndex` of the template line; `changed` tells
    // whether the value changed since it was last written, and the text now counts as written.
    virtual const std::string& GetString(bool& changed, int lineIndex) = 0;
    // The same text, now counted as written, for a line that writes it whether or not it
    // changed (so the change need not be worked out).
    virtual const std::string& TakeString(int lineIndex) {
        bool changed = false;
        return GetString(changed, lineIndex);
    }
    // The same text, nothing marked as written.
    virtual std::string PeekString(int lineIndex) const = 0;
    // Written whether or not it changed.
    virtual bool IsAlwaysOutput() const { return true; }
    virtual bool ContainsText(const QString& text) const { return false; }
    // Output lines this piece needs.
    virtual int GetNumLines() const { return 1; }
    virtual bool IsMultiLine() const { return false; }
    virtual bool IsConstant() const { return false; }
    // The text when it is the same on every line and always written (literal text), else null.
    virtual const std::string* GetFixedText() const { return nullptr; }
    // The master variable a reference stands for, else null.
    virtual mcPP_MasterVariable* GetReferencedMaster() const { return nullptr; }
};

class mcPP_ConstantVariable final : public mcPP_Variable {
public:
    explicit mcPP_ConstantVariable(std::string text) : m_text(std::move(text)) {}

    const std::string& GetString(bool& changed, int) override {
        changed = true;
        return m_text;
    }
    std::string PeekString(int) const override { return m_text; }
    // True when both texts are not empty and the given one occurs in the constant.
    bool ContainsText(const QString& text) const override;
    bool IsConstant() const override { return true; }
    const std::string* GetFixedText() const override { return &m_text; }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

class mcPP_CharVariable final : public mcPP_Variable {
public:
    // `code` is 1 to 255.
    explicit mcPP_CharVariable(unsigned char code) : m_text(1, char(code)) {}

    const std::string& GetString(bool& changed, int) override {
        changed = true;
        return m_text;
    }
    std::string PeekString(int) const override { return m_text; }
    const std::string* GetFixedText() const override { return &m_text; }

private:
    std::string m_text;
};

// A reference from a line to a master variable; everything is asked of the master.
class mcPP_InstanceVariable final : public mcPP_Variable {
public:
    explicit mcPP_InstanceVariable(mcPP_MasterVariable* master) : m_master(master) {}

    const std::string& GetString(bool& changed, int lineIndex) override;
    const std::string& TakeString(int lineIndex) override;
    std::string PeekString(int lineIndex) const override;
    bool IsAlwaysOutput() const override;
    int GetNumLines() const override;
    bool IsMultiLine() const override;
    mcPP_MasterVariable* GetMaster() const { return m_master; }
    mcPP_MasterVariable* GetReferencedMaster() const override { return m_master; }

private:
    mcPP_MasterVariable* m_master; // owned by the post-processor
};
