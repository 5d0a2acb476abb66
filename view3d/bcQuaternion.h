#pragma once
// Single-precision vectors and quaternions of the arcball.  Angles are radians.  A rotation
// matrix is sixteen floats read row by row (OpenGL reads the same array column by column, so it
// applies the transpose).
#include <cmath>

struct bcVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Components below this magnitude count as zero in ReplaceIfZero.
    static constexpr float kZero = 1e-7f;

    constexpr bcVec3() = default;
    constexpr bcVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Divides by the length (no zero check) and returns the length.
    float Normalize() {
        const float len = Length();
        x /= len;
        y /= len;
        z /= len;
        return len;
    }
    bcVec3 Normalized() const {
        bcVec3 copy = *this;
        copy.Normalize();
        return copy;
    }
    void ReplaceIfZero(const bcVec3& replacement) {
        if (std::fabs(x) < kZero && std::fabs(y) < kZero && std::fabs(z) < kZero)
            *this = replacement;
    }
    constexpr bcVec3 operator-() const { return {-x, -y, -z}; }
};

constexpr bcVec3 operator+(const bcVec3& a, const bcVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr bcVec3 operator-(const bcVec3& a, const bcVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr bcVec3 operator*(const bcVec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr bcVec3 operator*(float s, const bcVec3& a) {
    return a * s;
}
constexpr float Dot(const bcVec3& a, const bcVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr bcVec3 Cross(const bcVec3& a, const bcVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Any quaternion w + v.  Its matrix is the rotation of the quaternion scaled to unit length.
class bcQuaternion {
public:
    float w = 0.0f;
    bcVec3 v;

    constexpr bcQuaternion() = default;
    constexpr bcQuaternion(float w_, const bcVec3& v_) : w(w_), v(v_) {}
    constexpr bcQuaternion(float w_, float x, float y, float z) : w(w_), v(x, y, z) {}
    virtual ~bcQuaternion() = default;
    bcQuaternion(const bcQuaternion&) = default;
    bcQuaternion& operator=(const bcQuaternion&) = default;

    float NormSq() const { return w * w + Dot(v, v); }
    // Sixteen floats, row by row; a zero quaternion gives the matrix with every product 0.
    virtual void GetRotationMatrix(float m[16]) const;

protected:
    void FillMatrix(float scale, float m[16]) const;
};

class bcUnitQuaternion : public bcQuaternion {
public:
    // The identity rotation.
    constexpr bcUnitQuaternion() : bcQuaternion(1.0f, 0.0f, 0.0f, 0.0f) {}
    bcUnitQuaternion(float angle, const bcVec3& axis);
    // Divided by its 4-norm (no zero check).
    explicit bcUnitQuaternion(const bcQuaternion& q);

    // this = this x other (Hamilton product).
    bcUnitQuaternion& operator*=(const bcQuaternion& other);
    // Divides by the 4-norm again, taking off the rounding drift of long chains of products.
    void Renormalize();
    void GetRotationMatrix(float m[16]) const override;
};

bcUnitQuaternion operator*(const bcUnitQuaternion& a, const bcUnitQuaternion& b);
