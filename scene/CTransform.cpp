#include "scene/CTransform.h"

namespace {

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Replaces each axis by itself turned by the rotation matrix.
void Turn(const D3DXMATRIX& rotation, D3DXVECTOR3& first, D3DXVECTOR3& second)
{
    D3DXVec3TransformCoord(&first, &first, &rotation);
    D3DXVec3TransformCoord(&second, &second, &rotation);
}

}  // namespace

CTransform::CTransform(const D3DXVECTOR3* startPosition, TransformType movementType)
    : type(movementType),
      right(1.0f, 0.0f, 0.0f),
      up(0.0f, 1.0f, 0.0f),
      look(0.0f, 0.0f, 1.0f),
      position(startPosition ? *startPosition : D3DXVECTOR3(0.0f, 0.0f, 0.0f))
{
}

// A grounded walker keeps its height: only the horizontal part of the axis
// is used, unscaled, so a tilted axis gives a shorter step.
void CTransform::MoveForward(float distance)
{
    if (type == Grounded) {
        position.x += look.x * distance;
        position.z += look.z * distance;
    } else {
        position += look * distance;
    }
}

void CTransform::MoveRight(float distance)
{
    if (type == Grounded) {
        position.x += right.x * distance;
        position.z += right.z * distance;
    } else {
        position += right * distance;
    }
}

void CTransform::MoveUp(float distance)
{
    if (type == Grounded) {
        position.y += distance;
    } else {
        position += up * distance;
    }
}

void CTransform::Pitch(float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &right, angle);
    Turn(rotation, up, look);
}

// A grounded yaw turns about the world's vertical so the horizon stays level;
// up is left alone and rebuilt by BuildViewMatrix.
void CTransform::Yaw(float angle)
{
    D3DXMATRIX rotation;
    if (type == Grounded) {
        D3DXMatrixRotationY(&rotation, angle);
    } else {
        D3DXMatrixRotationAxis(&rotation, &up, angle);
    }
    Turn(rotation, right, look);
}

void CTransform::Roll(float angle)
{
    if (type == Grounded) {
        return;
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &look, angle);
    Turn(rotation, right, up);
}

void CTransform::BuildViewMatrix(D3DXMATRIX& view)
{
    // Rotations drift the frame a little each frame; square it up again and
    // keep the result as the frame the next moves start from.
    D3DXVec3Normalize(&look, &look);
    up = Cross(look, right);
    D3DXVec3Normalize(&up, &up);
    right = Cross(up, look);
    D3DXVec3Normalize(&right, &right);

    // 0 - d rather than -d: equal for every non-zero d, but a zero stays +0
    // instead of turning into -0 in the matrix handed to the device.
    view = D3DXMATRIX(right.x, up.x, look.x, 0.0f, right.y, up.y, look.y, 0.0f, right.z, up.z, look.z, 0.0f,
                      0.0f - Dot(position, right), 0.0f - Dot(position, up), 0.0f - Dot(position, look), 1.0f);
}
