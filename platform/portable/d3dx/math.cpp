// Vector and matrix operations in the row-vector, left-handed conventions of D3DX.
#include "d3dx_api.h"

#include <cmath>

// Computes with points as row vectors on the left of the matrix, so translation sits in the fourth
// row. The X, Y and Z rotations go through the general axis rotation, which normalises its axis
// first. Inputs are read into locals before out is written, so out may be the same object as an
// input.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const D3DXVECTOR3 in = *v;
    const float length = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(in.x / length, in.y / length, in.z / length);
    }
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR3 in = *v;
    // The point counts as (x, y, z, 1), so row four is added unscaled: with _41 = 5 in an
    // otherwise identity matrix, (1, 2, 3) becomes (6, 2, 3).
    const float x = in.x * m->_11 + in.y * m->_21 + in.z * m->_31 + m->_41;
    const float y = in.x * m->_12 + in.y * m->_22 + in.z * m->_32 + m->_42;
    const float z = in.x * m->_13 + in.y * m->_23 + in.z * m->_33 + m->_43;
    // Stays 1 for affine matrices; D3DXMatrixPerspectiveFovLH makes it the input z, so the
    // division shrinks distant points.
    const float w = in.x * m->_14 + in.y * m->_24 + in.z * m->_34 + m->_44;
    *out = D3DXVECTOR3(x / w, y / w, z / w);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    const float k = std::cos(angle);
    const float s = std::sin(angle);
    // A quarter turn about Z has k = 0, s = 1, t = 1, so the first row becomes (0, 1, 0): X turns
    // into Y.
    const float t = 1.0f - k;
    const float x = n.x, y = n.y, z = n.z;
    *out = D3DXMATRIX(x * x * t + k, x * y * t + z * s, x * z * t - y * s, 0.0f, x * y * t - z * s, y * y * t + k,
                      y * z * t + x * s, 0.0f, x * z * t + y * s, y * z * t - x * s, z * z * t + k, 0.0f, 0.0f, 0.0f,
                      0.0f, 1.0f);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis(1.0f, 0.0f, 0.0f);
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis(0.0f, 1.0f, 0.0f);
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX product;  // out may alias a or b
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // With row vectors the product applies a first, then b.
            product.m[row][column] = a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column] +
                                     a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
        }
    }
    *out = product;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf)
{
    const float h = 1.0f / std::tan(fovy / 2.0f);
    const float w = h / aspect;
    // Maps depth zn to 0 and zf to 1 after the divide by w; zn and zf must differ. For 1 and 101,
    // q is 1.01, and z = 101 gives (102.01 - 1.01) / 101 = 1.
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(w, 0.0f, 0.0f, 0.0f, 0.0f, h, 0.0f, 0.0f, 0.0f, 0.0f, q, 1.0f, 0.0f, 0.0f, -q * zn, 0.0f);
    return out;
}
