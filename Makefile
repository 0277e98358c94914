# A thin wrapper around CMake.
#   make run    build, then start the converter on the bundled sample in a fresh folder
#   make test   install missing test tools where possible, build, run every test
#   make sanitize   every test on a build with the address and undefined-behaviour sanitizers

BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all build run test sanitize clean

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
	cd $(BUILD) && ctest --output-on-failure

# Every test again on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@test -f build-sanitize/CMakeCache.txt || cmake -S . -B build-sanitize -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Debug -DZUBRIK_SANITIZE=ON
	cmake --build build-sanitize
	cd build-sanitize && ctest --output-on-failure

clean:
	rm -rf $(BUILD) build-sanitize
