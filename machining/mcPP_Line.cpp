/*
 * Holds a template line as pieces and writes them in order, passing over modal values that have
 * not changed. Append sorts each piece once into parallel tables, and Write uses these to pick the
 * most direct way to each text. A multi-line value can raise GetNumLines above 1, and Write then
 * takes the index of the output line wanted.
 */
#include "machining/mcPP_Line.h"

#include "machining/mcPP_MasterNumericVariable.h"

namespace {
constexpr std::string_view kScriptMarker = "<!>";
} // namespace

void mcPP_Line::Append(std::unique_ptr<mcPP_Variable> piece) {
    if (piece->IsMultiLine())
        m_hasMultiLine = true;
    // The three tables gain one entry per piece, null included, because Write reads them by the
    // piece's index.
    m_fixedTexts.push_back(piece->GetFixedText());
    mcPP_MasterVariable* master = piece->GetReferencedMaster();
    m_masters.push_back(master);
    // The cast relies on mcPP_MasterNumericVariable being the class that sets the numeric flag.
    m_numbers.push_back(master && master->IsNumeric() ? static_cast<mcPP_MasterNumericVariable*>(master)
                                                      : nullptr);
    m_pieces.push_back(std::move(piece));
    m_numLines = -1;
}

void mcPP_Line::AppendAll(mcPP_Line&& other) {
    // Going through Append fills this line's tables and drops its cached line count.
    for (std::unique_ptr<mcPP_Variable>& piece : other.m_pieces)
        Append(std::move(piece));
    other.m_pieces.clear();
    other.m_fixedTexts.clear();
    other.m_masters.clear();
    other.m_numbers.clear();
    other.m_numLines = -1;
}

int mcPP_Line::GetNumLines() {
    if (m_numLines >= 0)
        return m_numLines;
    int lines = 1;
    for (const std::unique_ptr<mcPP_Variable>& piece : m_pieces)
        lines = std::max(lines, piece->GetNumLines());
    // A multi-line value may change between uses.
    if (!m_hasMultiLine)
        m_numLines = lines;
    return lines;
}

int mcPP_Line::Write(mcTextBuffer& out, bool force, int lineIndex) {
    const size_t before = out.Size();
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        if (const std::string* fixed = m_fixedTexts[i]) {
            out.Append(*fixed);
            continue;
        }
        if (mcPP_MasterNumericVariable* number = m_numbers[i]) {
            if (force || number->IsAlwaysOutput())
                number->TakeInto(out);
            else
                number->WriteIfPending(out);
            continue;
        }
        if (mcPP_MasterVariable* master = m_masters[i]; master && (force || master->IsAlwaysOutput())) {
            out.Append(master->TakeString(lineIndex));
            continue;
        }
        mcPP_Variable* piece = m_masters[i] ? m_masters[i] : m_pieces[i].get();
        if (force || piece->IsAlwaysOutput()) {
            out.Append(piece->TakeString(lineIndex));
            continue;
        }
        // Starts as false because a string variable leaves it untouched when the index is past its
        // last line, and nothing may be written then.
        bool changed = false;
        const std::string& text = piece->GetString(changed, lineIndex);
        if (changed)
            out.Append(text);
    }
    return int(out.Size() - before);
}

std::string mcPP_Line::Render(size_t maxLength) const {
    std::string text;
    for (const std::unique_ptr<mcPP_Variable>& piece : m_pieces) {
        text += piece->PeekString(0);
        if (text.size() >= maxLength) {
            // Pieces of 6 and 7 bytes with a limit of 10 make 13, cut to 10.
            text.resize(maxLength);
            break;
        }
    }
    return text;
}

std::optional<std::string> mcPP_Line::GetScriptCommand() const {
    if (m_pieces.empty() || !m_pieces.front()->IsConstant())
        return std::nullopt;
    const std::string& text = static_cast<const mcPP_ConstantVariable&>(*m_pieces.front()).GetText();
    // A text shorter than the marker compares unequal, so substr stays in range; "<!>beep" answers
    // "beep".
    if (text.compare(0, kScriptMarker.size(), kScriptMarker) != 0)
        return std::nullopt;
    return text.substr(kScriptMarker.size());
}
