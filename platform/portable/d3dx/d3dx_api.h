// The D3DX names the system calls: vector, matrix and colour types, their
// math, and loading a texture from an image file. Over the platform's
// Direct3D 9: Windows' own there, ours elsewhere.
#pragma once

#include "../../direct3d9.h"

// Gives callers value types for vectors, matrices and colours with inline operators, and declares
// the maths and texture functions that work on them. The vector and matrix types derive from the
// Direct3D structs and add no data, so they pass wherever those are expected. Each maths function
// writes its result through out and returns that pointer, which lets calls nest.
#define D3DX_DEFAULT ((UINT)-1)
// The portable loader returns this when the file was read but its header or decoding is refused;
// an unreadable file gives E_FAIL.
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59u)

struct D3DXVECTOR3 : D3DVECTOR {
    // A plain local starts with x, y and z unset, so assign before reading.
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // The factor comes by value, so v *= v.x scales all three components by the old x.
    D3DXVECTOR3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    // Exact, with no tolerance: 0 equals -0, and a vector holding a NaN differs even from itself.
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& matrix) : D3DMATRIX(matrix) {}
    // Arguments run row by row, so a translation goes in m41, m42 and m43.
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    {
        _11 = m11;
        _12 = m12;
        _13 = m13;
        _14 = m14;
        _21 = m21;
        _22 = m22;
        _23 = m23;
        _24 = m24;
        _31 = m31;
        _32 = m32;
        _33 = m33;
        _34 = m34;
        _41 = m41;
        _42 = m42;
        _43 = m43;
        _44 = m44;
    }
    // Indices count from zero and are not range-checked: (3, 0) is _41.
    float& operator()(UINT row, UINT column) { return m[row][column]; }
    float operator()(UINT row, UINT column) const { return m[row][column]; }
};

struct D3DXCOLOR {
    D3DXCOLOR() = default;
    D3DXCOLOR(float cr, float cg, float cb, float ca) : r(cr), g(cg), b(cb), a(ca) {}
    float r;
    float g;
    float b;
    float a;
};

// Inline, as in the system's headers: its DLLs do not export it.
inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// C names and the calling convention of the system's d3dx9 DLLs: the same
// objects link against either.
extern "C" {
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// On success the caller owns one reference to the texture and must release it.
HRESULT WINAPI D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture);
}
