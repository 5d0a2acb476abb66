#pragma once
// MD5 digests (RFC 1321) as 32 upper-case hexadecimal digits.  The component tree recognises a
// model it has seen before by the digest of its height grid.
class utFloatGrid;

class utMD5 {
public:
    utMD5() = default;
    utMD5(const utMD5&) = delete;
    utMD5& operator=(const utMD5&) = delete;
    virtual ~utMD5() = default;

    // The digest of the text's bytes up to its terminator; null digests the empty text.  The
    // result stays valid until the next digest of this object.
    const char* DigestString(const char* text);
    // The digest of the grid's heights, row by row, each as 4 little-endian IEEE bytes: the
    // digest of the whole height array.  A grid without heights digests the empty message.
    const char* DigestMesh(const utFloatGrid& grid);

private:
    char m_text[33] = {};
};
