/*
 * Hands copying, merging and archiving of a record's parameters to its own list, and puts a
 * version number of its own ahead of the list's archive data.
 */
#include "util/utParameterObject.h"

#include "platform/Archive.h"

void utParameterObject::CopyParameters(const utParameterObject* other) {
    // Null is passed on so that CopyFrom empties the list; a merge from a null object, below,
    // leaves the list as it is.
    m_parameters.CopyFrom(other ? &other->m_parameters : nullptr);
}

void utParameterObject::MergeParameters(const utParameterObject* other, bool replaceExisting,
                                        bool includeHidden) {
    if (other)
        m_parameters.MergeFrom(&other->m_parameters, replaceExisting, includeHidden);
}

void utParameterObject::MergeParameters(const utParameterList* list, bool replaceExisting,
                                        bool includeHidden) {
    m_parameters.MergeFrom(list, replaceExisting, includeHidden);
}

void utParameterObject::ParametersSerialize(Archive& ar) {
    if (ar.IsStoring())
        ar << kVersion;
    else
        ar.ReadVersion(kVersion, "utParameterObject::ParametersSerialize");
    m_parameters.Serialize(ar);
}
