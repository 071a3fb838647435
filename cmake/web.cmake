# WebAssembly + WebGL2 through Debian's Emscripten:
#   cmake --preset web     (CMakePresets.json: build-web/, Ninja, Release)
# Builds build-web/index.html, Direct3D9App.js and
# Direct3D9App.wasm with Resource/particle.bmp preloaded.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's JavaScript tools find Debian's Node modules (acorn) only
# through NODE_PATH; every link runs them.
set(D3D9APP_NODE_PATH /usr/share/nodejs CACHE PATH "Where Debian's Node modules are")
set(ENV{NODE_PATH} ${D3D9APP_NODE_PATH})
