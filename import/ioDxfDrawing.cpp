/*
 * Makes the block map's keys and looks blocks up by them, so whatever fills the map must key it
 * with BlockKey too.
 */
#include "import/ioDxfDrawing.h"

#include <QString>

std::string ioDxfDrawing::BlockKey(std::string_view name) {
    const QByteArray upper = QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper().toUtf8();
    return std::string(upper.constData(), size_t(upper.size()));
}

const ioDxfBlock* ioDxfDrawing::FindBlock(std::string_view name) const {
    const auto it = blocks.find(BlockKey(name));
    return it == blocks.end() ? nullptr : &it->second;
}
