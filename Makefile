# A thin wrapper around CMake.
#   make run    build the program and its message library, then start the converter on
#               the bundled sample in a fresh folder (needs only a C++20 compiler and CMake)
#   make test   install missing test tools where possible, build, run every test
#   make install    the program, message library, manual page and README under PREFIX
#                   (/usr/local unless given; DESTDIR honoured); make uninstall removes them
#   make package    the Debian package (CPack), in $(PACKAGE_BUILD)
#   make windows-installer   the Windows installer (NSIS), in $(BUILD)/windows
#   make sanitize   every test on a build with the address and undefined-behaviour sanitizers
#   make windows    the native Windows program, cross-compiled; make test-windows its suite
#   make fuzz       the fuzz targets, FUZZ_SECONDS each
#   make bench      build Release in $(BENCH_BUILD), run the benchmarks: one file (1 and 10
#                   meshes, the national size), the batch, the small files, the micro
#                   benchmarks, then a summary table (BENCH_ARGS="--sizes 1 --pairs 3" for
#                   the one-file part alone; bench/README.md lists the options)
#   make aarch64    the program for 64-bit ARM Linux, cross-compiled; make test-aarch64 its
#                   suite under qemu-user and its outputs against this build's;
#                   make package-aarch64 its Debian package (arm64), checked by lintian
#   make bench-wine one first-level mesh through the Windows build under wine (its command
#                   line and its window) beside the POSIX command line (bench/wine_bench.sh)

BUILD ?= build
BENCH_BUILD ?= build-release
BENCH_ARGS ?=
# The sanitized suite runs its tests side by side (each is slow under the sanitizers).
SANITIZE_JOBS ?= 6
CMAKE_ARGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all build program run test sanitize bench bench-wine clean windows test-windows \
  install uninstall package windows-installer

all: build

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)" $(CMAKE_ARGS)
	cmake --build $(BUILD)

# Only what running needs: the program and its message library.
program:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)" $(CMAKE_ARGS)
	cmake --build $(BUILD) --target zubrik01 zubrik01msg

# The run's settings store names the built message library, so reports show its texts;
# error records of these runs land there too, not in the user's own store.
RUN_SETTINGS := $(CURDIR)/$(BUILD)/run-settings

run: program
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
	@if command -v $(MINGW_CXX) >/dev/null 2>&1 && command -v makensis >/dev/null 2>&1; then \
	  $(MAKE) windows-installer; \
	else echo "no makensis (Debian package nsis): the Windows installer test will skip"; fi
	cd $(BUILD) && ctest --output-on-failure

# Every test again on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@test -f build-sanitize/CMakeCache.txt || cmake -S . -B build-sanitize -G "$(GENERATOR)" \
	  -DCMAKE_BUILD_TYPE=Debug -DZUBRIK_SANITIZE=ON
	cmake --build build-sanitize
	cd build-sanitize && ctest --output-on-failure -j$(SANITIZE_JOBS)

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
	rm -rf $(BUILD) build-sanitize $(BENCH_BUILD) $(INSTALL_BUILD) $(PACKAGE_BUILD) $(AARCH64_PACKAGE_BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=...]: a build tree of its own configured for
# PREFIX (GNUInstallDirs: /usr gives /etc/xdg and the multiarch lib folder), without the
# tests and benchmarks; its install_manifest.txt is what make uninstall removes, then the
# folders that install_folders.txt says the install made, those left empty (give it the
# same DESTDIR).
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-install
INSTALL_CONFIG := -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DBUILD_TESTING=OFF -DZUBRIK_BUILD_BENCH=OFF

install:
	@if test -f $(INSTALL_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(INSTALL_BUILD) $(INSTALL_CONFIG) $(CMAKE_ARGS) >/dev/null; \
	else \
	  cmake -S . -B $(INSTALL_BUILD) -G "$(GENERATOR)" $(INSTALL_CONFIG) $(CMAKE_ARGS); \
	fi
	cmake --build $(INSTALL_BUILD)
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(CURDIR)/$(INSTALL_BUILD)/install_manifest.txt \
	  -DFOLDERS=$(CURDIR)/$(INSTALL_BUILD)/install_folders.txt -P cmake/Uninstall.cmake

# make package: zubrik01_<version>_amd64.deb in $(PACKAGE_BUILD), for the /usr prefix, with
# the distribution's hardening flags.
PACKAGE_BUILD ?= build-package
PACKAGE_CONFIG := -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DZUBRIK_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" -DCMAKE_SHARED_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now"

package:
	@if test -f $(PACKAGE_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(PACKAGE_BUILD) $(PACKAGE_CONFIG) >/dev/null; \
	else \
	  cmake -S . -B $(PACKAGE_BUILD) -G "$(GENERATOR)" $(PACKAGE_CONFIG); \
	fi
	cmake --build $(PACKAGE_BUILD)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

# make windows-installer: Zubrik01-<version>-setup.exe in $(WINDOWS_BUILD) (makensis, from
# Debian's nsis package).
windows-installer: windows
	cmake --build $(WINDOWS_BUILD) --target windows_installer

# make fuzz   build the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
#             in build-fuzz and run each for FUZZ_SECONDS on a scratch copy of its seed
#             corpus (with its dictionary fuzz/<target>.dict), so fuzz/corpus stays as
#             committed, in a UTF-8 locale (the pipe window's answers are read in it); findings and logs stay in the scratch folder build-fuzz/fuzz-run/<target>.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := line_reader_fuzz record_decoder_fuzz answer_field_fuzz coordinate_picture_fuzz \
  terminal_keys_fuzz pipe_answers_fuzz settings_store_fuzz binary128_rounding_fuzz

.PHONY: fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DCMAKE_CXX_COMPILER=clang++ -DZUBRIK_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_targets
	@found=0; \
	for target in $(FUZZ_TARGETS); do \
	  scratch="$(FUZZ_BUILD)/fuzz-run/$$target"; \
	  rm -rf "$$scratch"; mkdir -p "$$scratch/corpus"; \
	  cp fuzz/corpus/$$target/* "$$scratch/corpus/"; \
	  dict=""; if [ -f "fuzz/$$target.dict" ]; then dict="-dict=fuzz/$$target.dict"; fi; \
	  echo "== $$target, $(FUZZ_SECONDS) s"; \
	  if LC_ALL=C.UTF-8 "$(FUZZ_BUILD)/fuzz/$$target" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$dict \
	       -artifact_prefix="$$scratch/" "$$scratch/corpus" > "$$scratch/fuzz.log" 2>&1; then \
	    grep -E '^#[0-9]+[[:space:]]+DONE' "$$scratch/fuzz.log" | tail -n 1; \
	  else \
	    found=1; \
	    grep -E 'ERROR|SUMMARY|^(line reader|record decoder|answer field|coordinate picture|terminal keys|pipe answers|settings store):|^artifact_prefix|Test unit written' "$$scratch/fuzz.log"; \
	  fi; \
	  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$$scratch/fuzz.log"; \
	done; \
	if [ $$found -ne 0 ]; then echo "fuzz: a target found something; see $(FUZZ_BUILD)/fuzz-run"; exit 1; fi

bench:
	@if test -f $(BENCH_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null; \
	else \
	  cmake -S . -B $(BENCH_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF; \
	fi
	cmake --build $(BENCH_BUILD) --target bench_tools
	$(BENCH_BUILD)/bench/zubrik_bench --tools $(BENCH_BUILD)/bench --program $(BENCH_BUILD)/zubrik01 \
	  --work $(BENCH_BUILD)/bench-work $(BENCH_ARGS)

# WINE_BENCH_ARGS="ROUNDS WINDOW_ROUNDS CPUS" (default "5 2 13,14").
WINE_BENCH_ARGS ?=
bench-wine: windows
	@if test -f $(BENCH_BUILD)/CMakeCache.txt; then \
	  cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null; \
	else \
	  cmake -S . -B $(BENCH_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF; \
	fi
	cmake --build $(BENCH_BUILD) --target zubrik01 mesh_file_generator
	bench/wine_bench.sh $(BENCH_BUILD) $(WINDOWS_BUILD) $(WINE_BENCH_ARGS)

# make aarch64   the POSIX program for 64-bit ARM Linux, cross-compiled, with its tests, in
#                $(AARCH64_BUILD) (cmake/aarch64-linux-gnu.cmake)
# make test-aarch64   under qemu-user: the unit tests, the command line's and pipe
#                window's end-to-end tables and the arithmetic table; then the cross build's
#                outputs against this build's, byte for byte (tests/platforms/compare_builds.sh)
AARCH64_BUILD := $(BUILD)/aarch64
AARCH64_JOBS ?= 8
# The end-to-end tests that run the program as a script would; the others watch it with
# tools (strace, tmux, signals to its processes) that see the emulator instead.
AARCH64_END_TO_END := ^(CommandLine|PipeWindow|MissingCodePageConverter)\.|^[A-Za-z]+/(SampleThroughTheCommandLine|ItemCountFromTheFile|RefusedBeforeAnyOutput|ReadAsItsEquivalent|AnyLetterCase|NameAsItIs|BatchWithFailures|ReplaceRefuses|RefusedBeforeAnythingIsConverted|UsageErrors)\.|^arithmetic_table

.PHONY: aarch64 test-aarch64
aarch64:
	@test -f $(AARCH64_BUILD)/CMakeCache.txt || cmake -S . -B $(AARCH64_BUILD) -G "$(GENERATOR)" \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(AARCH64_BUILD) -j$(AARCH64_JOBS)

test-aarch64: build aarch64
	cd $(AARCH64_BUILD) && ctest --output-on-failure -j$(AARCH64_JOBS) -L unit
	cd $(AARCH64_BUILD) && ctest --output-on-failure -j$(AARCH64_JOBS) -R '$(AARCH64_END_TO_END)'
	tests/platforms/compare_builds.sh $(CURDIR)/$(BUILD) $(CURDIR)/$(AARCH64_BUILD) qemu-aarch64

# make package-aarch64: zubrik01_<version>_arm64.deb in $(AARCH64_PACKAGE_BUILD), cross-built
# for the /usr prefix with the hardening flags as make package builds its own; the C++
# runtime is linked in, so the package depends on libc6 alone. lintian checks it.
AARCH64_PACKAGE_BUILD ?= build-package-aarch64
AARCH64_LINK_FLAGS := -static-libstdc++ -static-libgcc -Wl,-z,relro -Wl,-z,now
AARCH64_PACKAGE_CONFIG := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/aarch64-linux-gnu \
  -DBUILD_TESTING=OFF -DZUBRIK_BUILD_BENCH=OFF -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="$(AARCH64_LINK_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(AARCH64_LINK_FLAGS)"

.PHONY: package-aarch64
package-aarch64:
	@test -f $(AARCH64_PACKAGE_BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(AARCH64_PACKAGE_BUILD) -G "$(GENERATOR)" $(AARCH64_PACKAGE_CONFIG)
	cmake --build $(AARCH64_PACKAGE_BUILD) -j$(AARCH64_JOBS)
	cd $(AARCH64_PACKAGE_BUILD) && cpack -G DEB
	@if command -v lintian >/dev/null 2>&1; then \
	  lintian --fail-on error,warning $(AARCH64_PACKAGE_BUILD)/zubrik01_*_arm64.deb && \
	  echo "lintian: nothing to say about $$(ls $(AARCH64_PACKAGE_BUILD)/zubrik01_*_arm64.deb)"; \
	else echo "no lintian (Debian package lintian): the arm64 package is not checked"; fi
