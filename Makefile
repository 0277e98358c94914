# A thin wrapper around CMake.
#   make run    build, then start the converter on the bundled sample in a fresh folder
#   make test   install missing test tools where possible, build, run every test

BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all build run test clean windows test-windows

all: build

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)"
	cmake --build $(BUILD)

# The run's settings store names the built message library, so reports show its texts;
# error records of these runs land there too, not in the user's own store.
RUN_SETTINGS := $(CURDIR)/$(BUILD)/run-settings

run: build
	@mkdir -p "$(RUN_SETTINGS)/zubrik01"; \
	printf '[MessageLibrary]\nFolder = "%s"\n' "$(CURDIR)/$(BUILD)/msglib" > "$(RUN_SETTINGS)/zubrik01/settings.ini"; \
	folder="run/$$(date +%Y%m%d-%H%M%S)-$$$$"; mkdir -p "$$folder"; \
	cp samples/L03_62M_47.txt "$$folder/"; \
	echo "In $$folder: answer L03_62M_47 for the file name and 15 for the item count."; \
	cd "$$folder" && XDG_CONFIG_HOME="$(RUN_SETTINGS)" exec "$(CURDIR)/$(BUILD)/zubrik01"

test:
	tools/install-test-tools
	$(MAKE) build
	@if command -v $(MINGW_CXX) >/dev/null 2>&1; then $(MAKE) windows; \
	else echo "no $(MINGW_CXX): the Windows suite will skip"; fi
	cd $(BUILD) && ctest --output-on-failure

# The native Windows program, cross-compiled with mingw-w64: Zubrik01.exe (static) and
# zubrik01msg.dll, with the Windows tests and their helpers, in $(BUILD)/windows.
MINGW_CXX := x86_64-w64-mingw32-g++-posix
WINDOWS_BUILD := $(BUILD)/windows

windows:
	@test -f $(WINDOWS_BUILD)/CMakeCache.txt || cmake -S . -B $(WINDOWS_BUILD) -G "$(GENERATOR)" \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD)

# Only the Windows suite: the cross-built program under wine in Xvfb.
test-windows: build windows
	cd $(BUILD) && ctest --output-on-failure -R windows_suite

clean:
	rm -rf $(BUILD)
