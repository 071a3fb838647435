#pragma once

#include "platform/d3dx.h"

#include <cstdint>

enum TransformType : int32_t {
    Grounded = 0,
    FreeFlight = 1,
};

// A position with a left-handed frame of three axes that moves and turns
// either like a walker (Grounded) or along its own axes (FreeFlight).
// Fields are public: the camera and its owner read them as a record.
class CTransform {
public:
    CTransform(const D3DXVECTOR3* position, TransformType type);

    void MoveForward(float distance);
    void MoveRight(float distance);
    void MoveUp(float distance);

    void Pitch(float angle);
    void Yaw(float angle);
    void Roll(float angle);

    // Re-orthonormalises the axes in place, then writes the view matrix.
    void BuildViewMatrix(D3DXMATRIX& view);

    TransformType type;
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    D3DXVECTOR3 look;
    D3DXVECTOR3 position;
};
