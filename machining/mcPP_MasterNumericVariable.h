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
#include "machining/mcTextBuffer.h"

#include <string>
#include <string_view>

// A formatted number.  Up to mcShortText::kMaxSize bytes it is held as words (built, compared
// and written whole) and its string is made only when asked for; a longer one is a string.
class mcPP_NumberText {
public:
    void SetShort(const mcShortText& words) {
        m_words = words;
        m_isShort = true;
        m_stringMade = false;
    }
    // Held as words when it fits, so that equal texts are always held alike.
    void Set(std::string_view text);
    void Clear() { SetShort(mcShortText()); }
    // Copies the text; a short one without its string.
    void CopyFrom(const mcPP_NumberText& other) {
        if (other.m_isShort)
            SetShort(other.m_words);
        else
            Set(other.m_string);
    }

    const std::string& String() const;
    void AppendTo(mcTextBuffer& out) const {
        if (m_isShort)
            out.Append(m_words);
        else
            out.Append(m_string);
    }
    friend bool operator==(const mcPP_NumberText& a, const mcPP_NumberText& b) {
        if (a.m_isShort != b.m_isShort)
            return false;
        return a.m_isShort ? a.m_words == b.m_words : a.m_string == b.m_string;
    }

private:
    mcShortText m_words;
    // The long text, or the short one's string once made.
    mutable std::string m_string;
    bool m_isShort = true;
    mutable bool m_stringMade = false;
};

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
    void SetPrefix(std::string prefix);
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
    const std::string& GetText() const { return GetFormatted().String(); }
    // The formatted text as held (built when needed), for comparing and copying without a string.
    const mcPP_NumberText& GetFormatted() const {
        if (!m_textValid)
            FormatValue();
        return Current();
    }
    // TakeString and GetString that append the text to `out` (when written) without making
    // its string.
    void TakeInto(mcTextBuffer& out) {
        GetFormatted().AppendTo(out);
        MarkWritten();
    }
    void WriteIfPending(mcTextBuffer& out) {
        if (IsPending()) {
            Current().AppendTo(out);
            MarkWritten();
        }
    }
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
    const mcPP_NumberText& Current() const { return m_texts[m_current]; }
    void MarkWritten() {
        m_writtenIsCurrent = true;
        m_written = true;
        m_changed = false;
    }
    // The prefix as words, when it fits a short text (the number is written after it).
    void UpdatePrefixWords();

    double m_value = kInitialValue;
    double m_scale = 1.0;
    std::string m_prefix;
    mcShortText m_prefixWords;
    bool m_prefixIsShort = true;
    mcPP_NumberFormat m_format;
    // The current text and the text last written.  While they are equal only the current one
    // is kept (no copy per write); building a new text then moves to the other buffer.
    mutable mcPP_NumberText m_texts[2];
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
