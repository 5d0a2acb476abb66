#pragma once
// A run of characters that are either all spaces or all non-spaces; lines alternate between
// space words and ink words.
//
// Archive form (class "txtWord", schema 1), version 1: int32 version, int32 count, that many
// object references to txtChar.
#include "platform/SerialObject.h"
#include "text/txtChar.h"

#include <memory>
#include <vector>

class txtWord : public SerialObject {
    GX_DECLARE_SERIAL(txtWord)
public:
    txtWord();
    ~txtWord() override;

    void Serialize(Archive& ar) override;

    // Refuses (false, the character deleted) one without outline or one unlike a non-empty word.
    bool AddChar(std::unique_ptr<txtChar> c);
    // Whether a character belongs with this word's characters (any does with an empty word).
    bool Accepts(const txtChar& c) const;
    double GetWidth() const;
    bool IsSpace() const;
    bool IsEmpty() const { return m_chars.empty(); }
    double GetLeadingAdjust() const;
    double GetTrailingAdjust() const;
    double GetHeight() const;
    double GetTop() const;
    void GetVerticalExtent(double& top, double& bottom) const;
    void AddLetterSpacing(double s);
    void Scale(const txtScaleFactors& f);

    int Count() const { return int(m_chars.size()); }
    txtChar* GetChar(int index) const;
    const std::vector<std::unique_ptr<txtChar>>& Chars() const { return m_chars; }

private:
    std::vector<std::unique_ptr<txtChar>> m_chars;
};
