/*
 * Builds and draws one scene of a camera, a text counter and four bombs. Setup needs the device,
 * width and height already filled in; it makes the six objects and initialises them on that
 * device. Each object is held twice: by a typed pointer for updating, drawing and deleting, and in
 * the objects list for the common Init and Release. Each RenderFrame advances all six, draws the
 * bombs under a world matrix built from spinAngle, lays the text over them and presents. Teardown
 * has to come while the device still exists; the objects themselves last until the destructor.
 */
#include "app/CGame.h"

#include "particles/CBomb.h"
#include "scene/O_CCamera.h"
#include "text/O_CTimer.h"

#include <cmath>

float CGame::spinAngle = 0.0f;

namespace {

constexpr int kParticlesPerBomb = 500;
constexpr float kSpriteSize = 0.9f;
constexpr float kSpinRate = 0.5f;   // radians per second
constexpr float kFullTurn = 6.28f;  // the wrap point, deliberately not 2 pi

}  // namespace

CGame::~CGame()
{
    // The objects' destructors are not virtual: delete each as its own class.
    delete camera;
    delete timer;
    delete bomb1;
    delete bomb2;
    delete bomb3;
    delete bomb4;
}

bool CGame::Setup()
{
    D3DVIEWPORT9 viewport{};
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = static_cast<DWORD>(width);
    viewport.Height = static_cast<DWORD>(height);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;

    const D3DXVECTOR3 cameraPosition(0.0f, 0.0f, -30.0f);
    camera = new O_CCamera(&viewport, &cameraPosition, FreeFlight);
    objects.push_back(camera);

    timer = new O_CTimer(0xFFFFFFFF, 0.0f, 0.0f, 16);
    objects.push_back(timer);

    const D3DXVECTOR3 origin1(0.0f, 10.0f, 0.0f);
    bomb1 = new CBomb(kParticlesPerBomb, &origin1, kSpriteSize);
    objects.push_back(bomb1);
    const D3DXVECTOR3 origin2(10.0f, 0.0f, 0.0f);
    bomb2 = new CBomb(kParticlesPerBomb, &origin2, kSpriteSize);
    objects.push_back(bomb2);
    const D3DXVECTOR3 origin3(0.0f, -10.0f, 0.0f);
    bomb3 = new CBomb(kParticlesPerBomb, &origin3, kSpriteSize);
    objects.push_back(bomb3);
    const D3DXVECTOR3 origin4(-10.0f, 0.0f, 0.0f);
    bomb4 = new CBomb(kParticlesPerBomb, &origin4, kSpriteSize);
    objects.push_back(bomb4);

    // Objects initialise in the order they were added. The first failure ends Setup, and the
    // destructor still deletes all six.
    for (CObject* object : objects) {
        if (!object->Init(device)) return false;
    }

    // The aspect ratio stays 1 whatever the window's shape.
    D3DXMATRIX projection;
    // The field of view is pi/2, a right angle: at 30 units, the camera's starting distance from
    // the origin, it reaches 30 units either side of centre, three times the bombs' offset of 10.
    D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 0.1f, 1000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    SetupLight();
    return true;
}

void CGame::SetupLight()
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Specular = {0.2f, 0.2f, 0.2f, 1.0f};
    light.Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    light.Position = {0.0f, 0.0f, 0.0f};
    // Direct3D ignores Position for a directional light; only this direction counts, and it need
    // not have unit length.
    light.Direction = {1.0f, -1.0f, 0.0f};

    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

bool CGame::RenderFrame(float elapsedSeconds)
{
    DrawFrame(elapsedSeconds);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void CGame::DrawFrame(float elapsedSeconds)
{
    timer->Update(elapsedSeconds);
    bomb1->Update(elapsedSeconds);
    bomb2->Update(elapsedSeconds);
    bomb3->Update(elapsedSeconds);
    bomb4->Update(elapsedSeconds);
    camera->Update(elapsedSeconds);

    // Viewport and view first: the clear covers the camera's viewport.
    camera->Render();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();

    SpinWorld(elapsedSeconds);
    bomb1->Render();
    bomb2->Render();
    bomb3->Render();
    bomb4->Render();
    // Last, so the text lies over the particles.
    timer->Render();

    device->EndScene();
}

void CGame::SpinWorld(float elapsedSeconds)
{
    // At half a radian per second, one turn of 6.28 takes 12.56 seconds.
    spinAngle += elapsedSeconds * kSpinRate;

    D3DXMATRIX rotationX;
    D3DXMATRIX rotationY;
    D3DXMATRIX rotationZ;
    D3DXMatrixRotationX(&rotationX, spinAngle);
    D3DXMatrixRotationY(&rotationY, spinAngle);
    D3DXMatrixRotationZ(&rotationZ, spinAngle);

    // This frame keeps the unwrapped angle; the wrap shows from the next.
    while (spinAngle >= kFullTurn) {
        // A long frame may need several passes: 30 seconds from angle 0 gives 15, then 8.72, then
        // 2.44.
        const float wrapped = spinAngle - kFullTurn;
        // Above 2^27 floats lie 16 apart, so taking off 6.28 rounds back to the same value.
        if (wrapped == spinAngle) {
            // Too large for the subtraction to register: it would never end.
            spinAngle = std::fmod(spinAngle, kFullTurn);
            break;
        }
        spinAngle = wrapped;
    }

    D3DXMATRIX rotationXY;
    D3DXMATRIX spin;
    // D3DX multiplies for row vectors, so a point turns about x first, then y, then z.
    D3DXMatrixMultiply(&rotationXY, &rotationX, &rotationY);
    D3DXMatrixMultiply(&spin, &rotationXY, &rotationZ);
    device->SetTransform(D3DTS_WORLD, &spin);
}

void CGame::Teardown()
{
    for (CObject* object : objects) object->Release();
    objects.clear();
}
