# A thin wrapper around CMake.
#   make run    build, then start the converter on the bundled sample in a fresh folder
#   make test   install missing test tools where possible, build, run every test
#   make bench  build Release in $(BENCH_BUILD), run the conversion benchmark and the
#               micro benchmarks (BENCH_ARGS="--sizes 1 --pairs 7" to change what runs)

BUILD ?= build
BENCH_BUILD ?= build-release
BENCH_ARGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all build run test bench clean

all: build

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)"
	cmake --build $(BUILD)

run: build
	@folder="run/$$(date +%Y%m%d-%H%M%S)-$$$$"; mkdir -p "$$folder"; \
	cp samples/L03_62M_47.txt "$$folder/"; \
	echo "In $$folder: answer L03_62M_47 for the file name and 15 for the item count."; \
	cd "$$folder" && exec "$(CURDIR)/$(BUILD)/zubrik01"

test:
	tools/install-test-tools
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure

bench:
	@if test -f $(BENCH_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null; \
	else \
	  cmake -S . -B $(BENCH_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF; \
	fi
	cmake --build $(BENCH_BUILD) --target bench_tools
	$(BENCH_BUILD)/bench/zubrik_bench --tools $(BENCH_BUILD)/bench --program $(BENCH_BUILD)/zubrik01 \
	  --work $(BENCH_BUILD)/bench-work $(BENCH_ARGS)
	@if test -x $(BENCH_BUILD)/bench/micro_bench; then \
	  $(BENCH_BUILD)/bench/micro_bench; \
	else \
	  echo "micro benchmarks skipped: Google Benchmark (libbenchmark-dev) is not installed"; \
	fi

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
