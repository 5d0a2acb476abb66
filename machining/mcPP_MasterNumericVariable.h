#pragma once
// A numeric post-processor variable: a value with an output format
// "[SHORT|F|PREFIX|NUMBER]" or "[SHORT|F|PREFIX|NUMBER|SCALE]" (see SetFormat).
//
// A modal variable (flag C) is written when its text differs from the text last written, or
// after MarkChanged; so a value set twice before it is written is never lost, and a value that
// formats to the text already on the machine is not repeated.  Texts are built lazily, the
// first time they are asked for after a change.
#include "machining/mcPP_MasterVariable.h"
#include "machining/mcPP_NumberFormat.h"

#include <string>

class mcPP_MasterNumericVariable final : public mcPP_MasterVariable {
public:
    // The value before the first SetValue, so that the first real value counts as a change.
    static constexpr double kInitialValue = 987654321.0;

    // `defaultFormat` must parse; it also gives the short name.
    mcPP_MasterNumericVariable(mcPP_VariableRegistry& registry, std::string name, const char* defaultFormat);

    // Stores the value; answers whether it differs from the old one.
    bool SetValue(double value) {
        const bool changed = value != m_value;
        m_value = value;
        if (changed)
            m_textValid = false;
        return changed;
    }
    // Parses a format; empty on success (short name, flag, prefix, number and scale replaced),
    // else the message.
    std::string SetFormat(std::string_view format);
    void SetPrefix(std::string prefix) {
        m_prefix = std::move(prefix);
        m_textValid = false;
    }
    void SetScale(double scale) {
        m_scale = scale;
        m_textValid = false;
    }
    double GetScale() const { return m_scale; }

    const std::string& GetString(bool& changed, int lineIndex) override;
    const std::string& TakeString(int lineIndex) override;
    std::string PeekString(int) const override { return GetText(); }
    // The formatted text and whether it would be written by a modal line; nothing cleared.
    const std::string& GetText(bool& changed) const;
    const std::string& GetText() const;
    // Whether a modal line would write it now.
    bool IsPending() const;
    // The value; GetValue also clears a pending MarkChanged (scripts read values this way).
    double GetValue();
    double PeekValue() const { return m_value; }

    void MarkChanged() override { m_changed = true; }
    void ForgetWritten() override;
    // Builds the text again now.
    void FormatValue() const;
    bool HasDecimalComma() const { return m_format.HasDecimalComma(); }
    const std::string& GetPrefix() const { return m_prefix; }

private:
    const std::string& Current() const { return m_texts[m_current]; }

    double m_value = kInitialValue;
    double m_scale = 1.0;
    std::string m_prefix;
    mcPP_NumberFormat m_format;
    // The current text and the text last written.  While they are equal only the current one
    // is kept (no copy per write); building a new text then moves to the other buffer.
    mutable std::string m_texts[2];
    mutable int m_current = 0;
    mutable bool m_textValid = false;
    mutable bool m_writtenIsCurrent = false;
    bool m_written = false;
};

// Format messages, in the order the checks run.
inline constexpr const char* kFormatNoOpening = "Format Error: No opening [";
inline constexpr const char* kFormatNoClosing = "Format Error: No closing ]";
inline constexpr const char* kFormatNoBar = "Format Error: No | found";
inline constexpr const char* kFormatInvalidName = "Format Error: Invalid name for variable";
inline constexpr const char* kFormatBadFlag = "Format Error: Output Always/Changed flag should be A or C";
inline constexpr const char* kFormatNoBarAfterFlag =
    "Format Error: | does not immediately follow Output Always/Changed flag";
inline constexpr const char* kFormatNoBarAfterPrefix = "Format Error: no | found to terminate prefix";
inline constexpr const char* kFormatInvalidScale = "Format Error: invalid scale factor";
inline constexpr const char* kFormatInvalidNumber = "Format Error: invalid number format";
