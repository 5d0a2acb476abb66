#pragma once
// Named parameter lists: the block of default settings that the 3D sibling product keeps in its
// files.  The owner reads the entries directly.
//
// Archive form (class "utClassData", schema 1), version 1 exactly: int32 version, int32 count,
// then per entry its name as an archive string and its list as an object reference of class
// "utParameterList".
#include "platform/SerialObject.h"
#include "util/utParameterList.h"

#include <QString>
#include <memory>
#include <vector>

class utClassData : public SerialObject {
    GX_DECLARE_SERIAL(utClassData)
public:
    struct Entry {
        QString name;
        std::unique_ptr<utParameterList> object; // null when stored as a null reference
    };

    utClassData() = default;
    ~utClassData() override;
    utClassData(const utClassData&) = delete;
    utClassData& operator=(const utClassData&) = delete;

    // Loading appends to the entries already held.
    void Serialize(Archive& ar) override;

    const std::vector<Entry>& Entries() const { return m_entries; }
    void AddEntry(const QString& name, std::unique_ptr<utParameterList> object);
    // The first entry of that name (case as stored), or null.
    utParameterList* Find(const QString& name) const;

private:
    std::vector<Entry> m_entries;
};
