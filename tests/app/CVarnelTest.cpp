/*
 * Runs the application shell against scripted windows, clock and Direct3D, and checks its frame
 * timing, message routing, start-up and shutdown. ScriptedShell records what the shell calls and
 * lets a test act from inside Setup, a frame or Teardown, while the fixtures record default
 * processing, message boxes and device creation. A test that enters the loop has to end it from
 * such a hook or a queued message, by posting a quit or destroying the window. Others call
 * WindowProc, HandleMessage or InitD3D directly and set up by hand the state that Run would have
 * prepared.
 */
#include "ShellFixture.h"

#include "platform/portable/window/window_registry.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <ostream>
#include <utility>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace apptest {
namespace {

// A shell that records its frames and messages and lets each test script
// its Setup, frames and Teardown.
class ScriptedShell final : public CVarnel {
public:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the call is passed on, so a message sent from inside the handling, such
        // as WM_DESTROY after Escape, is listed after the one that caused it. The window field is
        // stored as it stood on arrival.
        messages.push_back({message, window});
        return CVarnel::HandleMessage(message, wParam, lParam);
    }
    bool RenderFrame(float elapsed) override
    {
        // Added before the hook runs, so a script that tests frames.size() counts the current
        // frame: a size of 3 means the third frame is under way.
        frames.push_back(elapsed);
        if (onFrame) onFrame(*this);
        // Guard: a broken loop must end the test, not hang it.
        if (frames.size() >= 10000) PostQuitMessage(0);
        return true;
    }
    bool Setup() override
    {
        ++setupCalls;
        // Without a script Setup succeeds. A script that returns false takes the shell down its
        // start-up failure path.
        return onSetup ? onSetup(*this) : true;
    }
    void Teardown() override
    {
        ++teardownCalls;
        // The script gets no shell, so whatever it inspects must be captured by the test.
        if (onTeardown) onTeardown();
    }

    // Elapsed time of each frame in seconds, as the loop passed it.
    std::vector<float> frames;
    std::vector<std::pair<UINT, HWND>> messages;  // message, window field on arrival
    std::function<void(ScriptedShell&)> onFrame;
    std::function<bool(ScriptedShell&)> onSetup;
    std::function<void()> onTeardown;
    int setupCalls = 0;
    int teardownCalls = 0;
};

// Tells whether the message reached HandleMessage. One that WindowProc sent straight to the
// default processing does not count.
bool Received(const ScriptedShell& shell, UINT message)
{
    for (const auto& entry : shell.messages)
        if (entry.first == message) return true;
    return false;
}

// Also records every request for default processing, and the creation
// record that WM_CREATE carries to it.
class ShellTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Sees requests from WindowProc and from the shell's own HandleMessage alike, so an entry
        // here does not tell which of them asked. The tests combine it with the shell's message
        // list to find out.
        platform::seams::SetDefWindowProcHook([this](HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
            defaults.push_back({message, hwnd});
            if (message == WM_CREATE) {
                const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
                created = *create;
                // The record's strings belong to the caller of the window creation and may not
                // last, so their text is copied. A null name becomes an empty string, because
                // building a string from null is undefined.
                createdName = create->lpszName ? create->lpszName : "";
                createdClass = create->lpszClass ? create->lpszClass : "";
            }
        });
    }

    // Gives the handle of the first such request. Null can mean no request or a request with a
    // null handle, so callers compare the result with a known window.
    HWND DefaultHandle(UINT message) const
    {
        for (const auto& entry : defaults)
            if (entry.first == message) return entry.second;
        return nullptr;
    }

    std::vector<std::pair<UINT, HWND>> defaults;  // message, handle given to DefWindowProcA
    CREATESTRUCTA created{};
    std::string createdName;
    std::string createdClass;
};

// --- frame timing -------------------------------------------------------

struct TimingCase {
    const char* name;
    std::vector<DWORD> readings;  // the first is read when the loop starts
    // Expected length of each frame. The number of entries also tells the test in which frame to
    // quit.
    std::vector<int> frameMilliseconds;
};

// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class FrameTiming : public ShellFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(FrameTiming, RendersOnlyWhenTheClockMovesOnWithWholeMilliseconds)
{
    const TimingCase& c = GetParam();
    clockReadings = c.readings;
    ScriptedShell shell;
    shell.onFrame = [&](ScriptedShell& s) {
        // Quits during the last expected frame. Posting off the clock keeps the call from using up
        // a scripted reading, as the readings are counted below.
        if (s.frames.size() == c.frameMilliseconds.size()) OffTheClock([] { PostQuitMessage(7); });
    };

    // Any code other than 0 would do: it shows that the loop returns the code carried by WM_QUIT.
    EXPECT_EQ(shell.RunMessageLoop(), 7);

    std::vector<float> expected;
    // Multiplied by 0.001f in float rather than written as decimals, because the frames are
    // compared exactly.
    for (int ms : c.frameMilliseconds) expected.push_back(static_cast<float>(ms) * 0.001f);
    EXPECT_THAT(shell.frames, ElementsAreArray(expected));
    // The loop stops reading the clock once the frame that quits has run.
    EXPECT_EQ(clockIndex, c.readings.size());
}

// Differences are taken modulo 2^32, so going from 0xFFFFFFFF to 1 counts as 2 ms. A step back
// from 1000 to 999 gives no frame and leaves 1000 as the reference, so the reading 1002 yields 2
// ms rather than 3. A pause of 2000 ms is passed on as one frame without a cap.
INSTANTIATE_TEST_SUITE_P(
    Clock, FrameTiming,
    ::testing::Values(TimingCase{"FirstFrameCountsFromLoopStart", {1000, 1007}, {7}},
                      TimingCase{"SameMillisecondGivesNoFrame", {1000, 1001, 1001, 1001, 1004}, {1, 3}},
                      TimingCase{"ClockWrapsToZero", {0xFFFFFFFEu, 0xFFFFFFFFu, 1}, {1, 2}},
                      TimingCase{"ClockGoingBackKeepsTheLastFrameTime", {1000, 999, 1002}, {2}},
                      TimingCase{"LongPauseIsCarriedWhole", {5, 5, 2005}, {2000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, FirstFrameIncludesTheTimeSpentDispatching)
{
    clockReadings = {100, 140};  // loop start, then the first idle moment
    // Creating the window and running Setup must not use up the two readings, or the loop would
    // start from the wrong one.
    clockPaused = true;          // until the loop starts, right after Setup
    ScriptedShell shell;
    shell.onSetup = [&](ScriptedShell& s) {
        // Queued before the loop starts, so it has to be dispatched before the first idle moment.
        platform::seams::PostTestMessage(s.window, WM_KEYDOWN, 'A', 0);
        clockPaused = false;
        return true;
    };
    bool keyDispatchedBeforeFrame = false;
    shell.onFrame = [&](ScriptedShell& s) {
        // Captured inside the frame, because the message list alone does not show what came before
        // the first frame.
        keyDispatchedBeforeFrame = Received(s, WM_KEYDOWN);
        OffTheClock([&] { DestroyWindow(s.window); });
    };

    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    EXPECT_TRUE(keyDispatchedBeforeFrame);
    // 140 - 100 = 40 ms: the count runs from the start of the loop, not from the end of the
    // dispatching.
    EXPECT_THAT(shell.frames, ElementsAre(40 * 0.001f));
}

// --- the window procedure ------------------------------------------------

TEST_F(ShellTest, NcCreateSetsTheShellAndLetsTheDefaultProcessingNameTheWindow)
{
    ScriptedShell shell;
    // The shell pointer must start out null, or finding it set later would prove nothing.
    ASSERT_EQ(g_shell, nullptr);
    // If this text survives to the end, Setup never ran.
    std::string title = "(not reached)";
    shell.onSetup = [&](ScriptedShell& s) {
        EXPECT_EQ(g_shell, &s);
        // Read here because the window is destroyed before Run returns.
        const char* text = platform::window::WindowText(s.window);
        title = text ? text : "(no window)";
        DestroyWindow(s.window);
        return true;
    };

    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    // The default processing of WM_NCCREATE is what stores the title, so a window procedure that
    // answered the message itself would leave it unset.
    EXPECT_EQ(title, "Direct3D9App");
    // The title must come from WindowProc calling the default processing, without a detour through
    // the shell.
    EXPECT_FALSE(Received(shell, WM_NCCREATE));
}

TEST_F(ShellTest, NcCreateAnswersWhatTheDefaultProcessingAnswers)
{
    // A handle that is no window: the default processing refuses it, and so
    // does the window procedure, after setting the shell all the same.
    ScriptedShell shell;
    CREATESTRUCTA create{};
    // The creation parameter carries the shell to WindowProc; the other fields can stay zero for
    // this call.
    create.lpCreateParams = &shell;

    // Compared with a direct call rather than a fixed number, so the test holds for whatever the
    // default processing answers.
    EXPECT_EQ(WindowProc(nullptr, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)),
              DefWindowProcA(nullptr, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)));
    EXPECT_EQ(g_shell, &shell);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(ShellTest, MinMaxInfoBypassesTheShell)
{
    ScriptedShell shell;
    MINMAXINFO info{};
    // Windows sends this message before WM_NCCREATE, when there is no shell to ask, so WindowProc
    // must not follow the null pointer.
    WindowProc(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));  // no shell yet
    // With the shell pointer set the message must still go past the shell.
    g_shell = &shell;
    WindowProc(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(ShellTest, MessagesDuringCreationGetDefaultProcessingWithTheNewWindow)
{
    // The client area, and with it the frame, comes from WM_NCCALCSIZE's
    // default processing: a null handle there leaves the window frameless.
    ScriptedShell shell;
    HWND createdWindow = nullptr;
    shell.onSetup = [&](ScriptedShell& s) {
        createdWindow = s.window;
        DestroyWindow(s.window);
        return true;
    };

    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    ASSERT_NE(createdWindow, nullptr);
    // These four arrive while CreateWindowExA is still running, so the shell's window field is not
    // yet filled in. The handle has to come from WindowProc's own argument.
    for (UINT message : {UINT(WM_GETMINMAXINFO), UINT(WM_NCCREATE), UINT(WM_NCCALCSIZE), UINT(WM_CREATE)}) {
        EXPECT_EQ(DefaultHandle(message), createdWindow) << "message 0x" << std::hex << message;
        EXPECT_FALSE(Received(shell, message)) << "message 0x" << std::hex << message;
    }
    // Covers the messages not named above as well: no default processing may be asked for with a
    // null handle.
    for (const auto& entry : defaults) EXPECT_NE(entry.second, nullptr) << "message 0x" << std::hex << entry.first;
    // Once CreateWindowExA has returned, messages go through the shell.
    ASSERT_FALSE(shell.messages.empty());
    // The recorded handle is the shell's own field, so this shows that it was filled in before the
    // first message reached the shell.
    for (const auto& entry : shell.messages) EXPECT_EQ(entry.second, createdWindow);
    EXPECT_TRUE(Received(shell, WM_SHOWWINDOW));
    EXPECT_TRUE(Received(shell, WM_DESTROY));
    EXPECT_EQ(DefaultHandle(WM_SHOWWINDOW), createdWindow);
}

TEST_F(ShellTest, WindowProcHandsMessagesToTheShellOnlyOnceItHoldsTheWindow)
{
    ScriptedShell shell;
    const HWND hwnd = reinterpret_cast<HWND>(0x1230);  // as a window procedure is handed it
    g_shell = &shell;
    // With a wParam of FALSE this message carries a plain rectangle in lParam, so a real one has
    // to be supplied.
    RECT bounds{0, 0, 800, 600};

    // The shell pointer is set but its window field is still null, as it is during creation.
    WindowProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&bounds));
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(DefaultHandle(WM_NCCALCSIZE), hwnd);

    // Filling in this field is the sole change between the two calls, so it alone decides where
    // the message goes.
    shell.window = hwnd;
    // Otherwise DefaultHandle would return the entry left by the first call.
    defaults.clear();
    WindowProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&bounds));
    EXPECT_THAT(shell.messages, ElementsAre(std::make_pair(UINT(WM_NCCALCSIZE), hwnd)));
    // The second time the request comes through the shell's own HandleMessage, which passes on the
    // handle it holds.
    EXPECT_EQ(DefaultHandle(WM_NCCALCSIZE), hwnd);
    // The handle names no real window, so the shell does not keep it.
    shell.window = nullptr;
}

TEST_F(ShellTest, KeysOtherThanEscapeAreAnsweredWithZeroAndKeepTheWindow)
{
    ScriptedShell shell;
    shell.onSetup = [](ScriptedShell& s) {
        // Handed straight to the shell from within Setup, when the window exists but the loop has
        // not started.
        for (WPARAM key : {WPARAM('A'), WPARAM('W'), WPARAM(VK_SPACE), WPARAM(VK_LEFT)}) {
            EXPECT_EQ(s.HandleMessage(WM_KEYDOWN, key, 0), 0);
        }
        return true;
    };
    // Ends the run in its first frame; a key that had closed the window would leave no frame at
    // all.
    shell.onFrame = [](ScriptedShell& s) { DestroyWindow(s.window); };

    shell.Run(nullptr, 800, 600, true);

    // The window outlived the keys: the loop still drew a frame.
    EXPECT_EQ(shell.frames.size(), 1u);
}

// --- ways to end a run ----------------------------------------------------

struct EndingCase {
    const char* name;
    std::vector<std::pair<UINT, WPARAM>> posted;  // queued to the window after Setup
    size_t destroyAfterFrames;                    // 0: never destroyed by a frame
    // Includes the frame that destroys the window, since frames are recorded before the script
    // runs.
    size_t expectedFrames;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class RunEnding : public ShellFixture, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RunEnding, TearsDownThenReleasesTheDeviceAndReturnsZero)
{
    const EndingCase& c = GetParam();
    ScriptedShell shell;
    shell.onSetup = [&](ScriptedShell& s) {
        // Queued messages wait until the loop starts, so all of them are in place before its first
        // pass.
        for (const auto& m : c.posted) platform::seams::PostTestMessage(s.window, m.first, m.second, 0);
        return true;
    };
    shell.onFrame = [&](ScriptedShell& s) {
        // At least one frame is recorded by now, so a value of 0 never matches.
        if (s.frames.size() == c.destroyAfterFrames) DestroyWindow(s.window);
    };
    ULONG refsAtTeardown = 0;
    // Teardown runs while the device still has its one reference, so scene objects can release
    // their resources against a live device. The count drops to 0 after it.
    shell.onTeardown = [&] { refsAtTeardown = Device()->refCount; };

    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    EXPECT_TRUE(Received(shell, WM_DESTROY));
    EXPECT_EQ(shell.frames.size(), c.expectedFrames);
    EXPECT_EQ(shell.setupCalls, 1);
    EXPECT_EQ(shell.teardownCalls, 1);
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(refsAtTeardown, 1u);
    EXPECT_EQ(Device()->refCount, 0u);
    // An ordinary ending must not show a message box.
    EXPECT_TRUE(boxes.empty());
}

// In the first two cases the window is destroyed while messages are being dispatched, and the
// waiting WM_QUIT ends the loop before it gets an idle moment to draw in. WM_CLOSE gets there
// through the default processing, which destroys the window. In the last case the third frame
// destroys it and is still counted.
INSTANTIATE_TEST_SUITE_P(Shell, RunEnding,
                         ::testing::Values(
                             // Escape queued behind another key: no frame once WM_QUIT is waiting.
                             EndingCase{"Escape", {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, VK_ESCAPE}}, 0, 0},
                             EndingCase{"CloseRequest", {{WM_CLOSE, 0}}, 0, 0},
                             EndingCase{"WindowDestroyedAfterFrames", {}, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop's own result is WM_QUIT's code, which the destroyed window posts as 0.
TEST_F(ShellTest, DestroyedWindowEndsTheLoopWithQuitCodeZero)
{
    ScriptedShell shell;
    // InitD3D is called without Run here, so the size and mode are filled in by hand first.
    shell.width = 800;
    shell.height = 600;
    shell.windowed = true;
    // A failure must stop the test at once, since the lines below need both the window and the
    // device.
    ASSERT_TRUE(shell.InitD3D(D3DDEVTYPE_HAL));
    platform::seams::PostTestMessage(shell.window, WM_KEYDOWN, VK_ESCAPE, 0);

    EXPECT_EQ(shell.RunMessageLoop(), 0);
    EXPECT_TRUE(Received(shell, WM_DESTROY));
    // InitD3D leaves one reference with the shell. Run would release it at the end, so the test
    // does that here.
    shell.device->Release();
    shell.device = nullptr;
}

// --- InitD3D ---------------------------------------------------------------

// Every field of the records, to compare them whole with each field named in a failure.
auto Fields(const CREATESTRUCTA& c, const std::string& name, const std::string& className)
{
    // The name and class are passed as strings because the record holds pointers, and equal text
    // may lie at different addresses. The style is cast to DWORD so that it has the type of the
    // WS_ constants.
    return std::make_tuple(c.lpCreateParams, c.hInstance, c.hMenu, c.hwndParent, c.cy, c.cx, c.y, c.x,
                           static_cast<DWORD>(c.style), name, className, c.dwExStyle);
}

auto Fields(const D3DPRESENT_PARAMETERS& p)
{
    // A tuple compares field by field and prints the values when they differ, which a comparison
    // of raw bytes would not.
    return std::make_tuple(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.BackBufferCount,
                           p.MultiSampleType, p.MultiSampleQuality, p.SwapEffect, p.hDeviceWindow, p.Windowed,
                           p.EnableAutoDepthStencil, p.AutoDepthStencilFormat, p.Flags, p.FullScreen_RefreshRateInHz,
                           p.PresentationInterval);
}

TEST_F(ShellTest, CreatesTheDeviceForTheWindowWithTheFixedPresentation)
{
    ScriptedShell shell;
    shell.onSetup = [](ScriptedShell& s) {
        // Destroyed before the loop starts, so the run ends without a frame and leaves the
        // creation calls to be checked.
        DestroyWindow(s.window);
        return true;
    };

    // Just a recognisable value, to be found again in the shell and in the creation record.
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x400000);
    shell.Run(instance, 640, 480, false);

    EXPECT_EQ(shell.instance, instance);
    // The record lists height before width and y before x, so 480 precedes 640. The two names are
    // null here because the expected texts are passed to Fields separately.
    const CREATESTRUCTA window = {&shell, instance, nullptr, nullptr, 480, 640, 0, 0, WS_SYSMENU, nullptr, nullptr, 0};
    EXPECT_EQ(Fields(created, createdName, createdClass), Fields(window, "Direct3D9App", "Direct3D9App"));

    EXPECT_THAT(sdkVersions, ElementsAre(31u));
    // The full log shows that the capabilities are read before the device is created and that the
    // first attempt succeeds.
    EXPECT_THAT(fake->log,
                ElementsAre("GetDeviceCaps(0, D3DDEVTYPE_HAL)",
                            "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24S8)"));
    // The Direct3D object is needed just to create the device, and its reference must be given
    // back.
    EXPECT_EQ(fake->refCount, 0u);
    ASSERT_EQ(fake->presentationParameters.size(), 1u);
    ASSERT_NE(shell.window, nullptr);
    const D3DPRESENT_PARAMETERS presentation = {
        640,
        480,
        D3DFMT_A8R8G8B8,
        1,  // one back buffer of the window's size
        D3DMULTISAMPLE_NONE,
        0,  // no multisampling
        D3DSWAPEFFECT_DISCARD,
        shell.window,  // presented into the window
        FALSE,         // full screen unless asked for a window
        TRUE,
        D3DFMT_D24S8,  // depth and stencil
        0,
        0,
        D3DPRESENT_INTERVAL_IMMEDIATE,  // no flags, the current refresh rate, no wait for the blank
    };
    EXPECT_EQ(Fields(fake->presentationParameters[0]), Fields(presentation));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellTest, WindowedFlagReachesThePresentation)
{
    ScriptedShell shell;
    shell.onSetup = [](ScriptedShell& s) {
        DestroyWindow(s.window);
        return true;
    };
    // The 640 x 480 run passes false and expects FALSE; with true here, the field cannot be a
    // constant.
    shell.Run(nullptr, 800, 600, true);
    ASSERT_EQ(fake->presentationParameters.size(), 1u);
    EXPECT_EQ(fake->presentationParameters[0].Windowed, TRUE);
}

TEST_F(ShellTest, SoftwareVertexProcessingWithoutHardwareTransform)
{
    // Clears all capability bits, among them the one for hardware transform and lighting that
    // decides how vertices are processed.
    fake->caps.DevCaps = 0;
    ScriptedShell shell;
    // The reference device type appears in both logged calls, so the argument is used for the
    // query and for the creation.
    EXPECT_TRUE(shell.InitD3D(D3DDEVTYPE_REF));
    EXPECT_THAT(fake->log,
                ElementsAre("GetDeviceCaps(0, D3DDEVTYPE_REF)",
                            "CreateDevice(0, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D24S8)"));
}

TEST_F(ShellTest, FallsBackToSixteenBitDepthWithoutABox)
{
    // The first attempt fails and the second succeeds.
    fake->createDeviceFailures = 1;
    ScriptedShell shell;
    shell.onFrame = [](ScriptedShell& s) { DestroyWindow(s.window); };

    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    EXPECT_THAT(fake->log,
                ElementsAre("GetDeviceCaps(0, D3DDEVTYPE_HAL)",
                            "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24S8)",
                            "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16)"));
    ASSERT_EQ(fake->presentationParameters.size(), 2u);
    D3DPRESENT_PARAMETERS second = fake->presentationParameters[1];
    // Puts the first attempt's depth format back into a copy, so the comparison of the whole
    // records proves that the retry changed no other field.
    second.AutoDepthStencilFormat = D3DFMT_D24S8;
    EXPECT_EQ(std::memcmp(&second, &fake->presentationParameters[0], sizeof second), 0);
    // A failed first attempt is no error as long as the second works, so the user is told nothing.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(shell.frames.size(), 1u);
    EXPECT_EQ(fake->refCount, 0u);
}

// --- start-up failures ----------------------------------------------------

enum class Failure { RegisterClass, CreateWindow, Direct3DCreate9, CreateDevice, Setup };

struct FailureCase {
    const char* name;
    Failure failure;
    // Each entry is the text and the caption with a bar between them, in the order shown.
    std::vector<std::string> boxes;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StartupFailure : public ShellFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsTheBoxesInOrderAndReturnsZero)
{
    const FailureCase& c = GetParam();
    // Each case plants one failure, and all steps before it succeed, so the boxes can be traced to
    // that step.
    switch (c.failure) {
    case Failure::RegisterClass: platform::seams::SetWindowFailures(true, false); break;
    case Failure::CreateWindow: platform::seams::SetWindowFailures(false, true); break;
    case Failure::Direct3DCreate9: direct3dFails = true; break;
    // A negative count makes both attempts fail, the 24-bit one and the 16-bit fallback.
    case Failure::CreateDevice: fake->createDeviceFailures = -1; break;
    // Nothing to plant: the script below returns false in every case, and the other cases stop
    // before they reach it.
    case Failure::Setup: break;
    }
    std::vector<ULONG> direct3dRefsAtBox;
    // Records the reference count at the moment a box opens; afterwards it would be too late to
    // tell the order of release and box.
    onBox = [&] { direct3dRefsAtBox.push_back(fake->refCount); };
    ScriptedShell shell;
    shell.onSetup = [](ScriptedShell&) { return false; };

    // Start-up failures return 0 just as a normal ending does, so the boxes are what tells them
    // apart.
    EXPECT_EQ(shell.Run(nullptr, 800, 600, true), 0);

    EXPECT_THAT(BoxTexts(), ElementsAreArray(c.boxes));
    for (const Box& box : boxes) {
        // The boxes have no owner window, so they can be shown even when there is no window yet.
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
    EXPECT_EQ(shell.setupCalls, c.failure == Failure::Setup ? 1 : 0);
    // Teardown belongs to a Setup that succeeded, so it is skipped in each of these cases, a
    // failed Setup included.
    EXPECT_EQ(shell.teardownCalls, 0);
    EXPECT_TRUE(shell.frames.empty());
    EXPECT_EQ(clockReads, 0);  // the loop never started
    if (c.failure == Failure::CreateDevice) {
        EXPECT_THAT(fake->log,
                    ElementsAre("GetDeviceCaps(0, D3DDEVTYPE_HAL)",
                                "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24S8)",
                                "CreateDevice(0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16)"));
        EXPECT_THAT(direct3dRefsAtBox, ElementsAre(0u, 0u));  // released before the first box
    }
    if (c.failure == Failure::Setup) {
        ASSERT_NE(Device(), nullptr);
        EXPECT_EQ(Device()->refCount, 1u);  // no release on this path
    }
}

// A failure inside InitD3D gives two boxes, first the step that failed and then InitD3D as a
// whole, while a failed Setup gives one. The Direct3DCreate9 box is shown with a null caption,
// listed here as (null); Windows itself then uses its default caption.
INSTANTIATE_TEST_SUITE_P(
    Shell, StartupFailure,
    ::testing::Values(FailureCase{"RegisterClass",
                                  Failure::RegisterClass,
                                  {"RegisterClass() - FAILED | Error", "InitD3D() - FAILED | Error"}},
                      FailureCase{"CreateWindow",
                                  Failure::CreateWindow,
                                  {"CreateWindow() - FAILED | Error", "InitD3D() - FAILED | Error"}},
                      FailureCase{"Direct3DCreate9",
                                  Failure::Direct3DCreate9,
                                  {"Direct3DCreate9() - FAILED | (null)", "InitD3D() - FAILED | Error"}},
                      FailureCase{"CreateDevice",
                                  Failure::CreateDevice,
                                  {"CreateDevice() - FAILED | Error", "InitD3D() - FAILED | Error"}},
                      FailureCase{"Setup", Failure::Setup, {"Setup() - FAILED | Error"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- default virtual operations --------------------------------------------

class PlainShell final : public CVarnel {};

TEST(ShellDefaults, ConstructedWithIdentityWorldAndNoWindowOrDevice)
{
    PlainShell shell;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The default constructor of the matrix type leaves its elements unset, so the shell has to
    // fill in the identity itself.
    EXPECT_EQ(std::memcmp(&shell.world, &identity, sizeof identity), 0);
    EXPECT_EQ(shell.device, nullptr);
    EXPECT_EQ(shell.window, nullptr);
}

TEST(ShellDefaults, RenderFrameClearsAndPresentsAndApplyWorldSetsTheWorld)
{
    // Declared before the shell, so it outlives the shell's pointer to it.
    platform::testing::RecordingDevice device;
    PlainShell shell;
    shell.device = &device;

    // The default frame works without a window or a Setup and draws nothing between the clear and
    // the present.
    EXPECT_TRUE(shell.RenderFrame(0.25f));
    shell.ApplyWorld();
    EXPECT_TRUE(shell.Setup());

    // The list is the complete log, so it also shows that the default Setup makes no device calls
    // and that RenderFrame leaves the world matrix to ApplyWorld.
    EXPECT_THAT(device.log, ElementsAre("Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1, 0)",
                                        "Present(null, null, null, null)",
                                        "SetTransform(D3DTS_WORLD, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"));
}

}  // namespace
}  // namespace apptest
