#pragma once
// A number with a random spread: a base value and a lower and upper ratio, from which values are
// drawn evenly between base x lower ratio and base x upper ratio.  Texture toolpaths vary their
// stroke length, stepover, overlap and angle with it.
//
// Archive form (class "utRandomValue", schema 1), version 1: int32 version, double value, double
// lower ratio, double upper ratio.
#include "platform/SerialObject.h"

#include <QString>

class utParameterObject;

class utRandomValue : public SerialObject {
    GX_DECLARE_SERIAL(utRandomValue)
public:
    // Value 0, ratios 1 and 1.
    utRandomValue() = default;
    utRandomValue(double value, double minRatio, double maxRatio);
    utRandomValue(const utRandomValue& other) = default;
    utRandomValue& operator=(const utRandomValue& other) = default;
    ~utRandomValue() override = default;

    void Serialize(Archive& ar) override;

    double GetValue() const { return m_value; }
    void SetValue(double value) { m_value = value; }
    double MinRatio() const { return m_minRatio; }
    double MaxRatio() const { return m_maxRatio; }
    // The lower ratio becomes the smaller of the two, the upper the second: a minimum above the
    // maximum leaves both at the maximum.
    void SetRatios(double minRatio, double maxRatio);
    void Set(double value, double minRatio, double maxRatio);
    // 0 for a base of 0; otherwise lo + r / 32767 (hi - lo) with r from utRand(), both ends
    // reachable; lo when hi is not above it (a negative base always gives lo).
    double GetRandomValue() const;

    // Keys prefix + "_Value", "_MinRatio", "_MaxRatio" of the settings section; reading keeps the
    // current values as defaults.  Nothing for an empty section or prefix.
    void WriteToProfile(const QString& section, const QString& prefix) const;
    void ReadFromProfile(const QString& section, const QString& prefix);
    // The same keys as double parameters; reading adds missing ones with the current values.
    // Nothing for a null object or an empty prefix.
    void WriteParameters(utParameterObject* object, const QString& prefix) const;
    void ReadParameters(utParameterObject* object, const QString& prefix);

private:
    double m_value = 0.0;
    double m_minRatio = 1.0;
    double m_maxRatio = 1.0;
};
