#pragma once
// The abstract font of the text library.  A font makes one laid-out character (txtChar) per
// character code, already scaled to the requested capital height, and describes itself as a
// descriptor: a line of comma-separated fields that every character and line stores, so that
// heights, ascent and descent can be read later without the font.
//
// Units: height, ascent and descent are model units (the job's units); the reference height
// is the capital height in font units, and scale = height / reference height converts font
// units to model units.  A font lives for one text-building operation only.
//
// Archive form of the base fields (SerializeVersionInfo), version 3: int32 version, int32 kind,
// string name, doubles height, scale, ascent, descent, reference height, spare number, object
// reference to txtKerningPairs (null allowed), int32 style flag, int32 weight (version 2 on),
// byte vertical (version 3).
#include "text/txtKerningPairs.h"

#include <QString>
#include <cstdint>
#include <memory>

class Archive;
class txtChar;

enum class txtFontKind : int32_t { TrueType = 0, SingleLine = 1 };

// Weight of a regular face, as in the platform's logical-font record.
inline constexpr int32_t kTxtRegularWeight = 400;
inline constexpr int32_t kTxtBoldWeight = 700;

// The base fields of a font, as stored in descriptors and font files.
struct txtFontFields {
    int32_t kind = 0;
    QString name;
    double height = 1.0;          // model units: capital height
    double scale = 1.0;           // model units per font unit
    double ascent = 1.0;          // model units
    double descent = 0.0;         // model units, positive below the baseline
    double referenceHeight = 1.0; // font units: capital height
    double spareNumber = 1.0;     // carried unchanged
    int32_t styleFlag = 0;        // carried unchanged
    int32_t weight = kTxtRegularWeight;
    bool vertical = false;
};

class txtFont {
public:
    explicit txtFont(txtFontKind kind);
    virtual ~txtFont();
    txtFont(const txtFont&) = delete;
    txtFont& operator=(const txtFont&) = delete;

    // A new character for a UTF-16 code, or null.  `previous` is the character made just before
    // on the same line (or null); a subclass may set its kerning as its extra spacing.
    virtual std::unique_ptr<txtChar> CreateChar(uint16_t code, txtChar* previous) = 0;
    virtual bool IsVertical() const { return m_fields.vertical; }
    // False, nothing changed, for h < 0 or a reference height <= 0; else height = h and
    // scale = h / reference height (ascent and descent are not recomputed).
    virtual bool SetHeight(double h);
    // The whole descriptor: the base part, then the subclass's part.
    virtual QString GetDescriptor() const = 0;

    // The base part of the descriptor, ending with a comma.
    QString FormatDescriptor() const;
    void SerializeVersionInfo(Archive& ar);

    bool IsFailed() const { return m_failed; }
    const txtFontFields& Fields() const { return m_fields; }
    const QString& Name() const { return m_fields.name; }
    double Height() const { return m_fields.height; }
    double Scale() const { return m_fields.scale; }
    const txtKerningPairs* Kerning() const { return m_kerning.get(); }

protected:
    bool m_failed = false;
    txtFontFields m_fields;
    std::unique_ptr<txtKerningPairs> m_kerning;
};

// Reads the base fields of a descriptor; false for a version above 3.  Fields a version-1 or -2
// descriptor lacks get style flag 0, weight 400, vertical false.
bool ParseFontDescriptor(const QString& descriptor, txtFontFields& out);
// Height, ascent and descent (model units) of a stored descriptor; false when it cannot be parsed.
bool GetDescriptorMetrics(const QString& descriptor, double& height, double& ascent, double& descent);

// The token before the first separator; `text` keeps what follows it.  Without the separator
// the token is empty and `text` is unchanged.
QString PopToken(QString& text, QChar separator);
// C-library number reading: leading white space, then the longest leading number; 0 when none.
long TxtLeadingInteger(const QString& token);
double TxtLeadingDouble(const QString& token);
